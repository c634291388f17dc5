// Fields of file headers in either byte order, read from bytes in memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace viewer {

inline uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LittleEndian32(const uint8_t* p) {
  return LittleEndian16(p) | static_cast<uint32_t>(LittleEndian16(p + 2)) << 16;
}
// Eight bytes at once, for the bit readers.
inline uint64_t LittleEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}
inline uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(BigEndian16(p)) << 16 | BigEndian16(p + 2);
}

}  // namespace viewer
