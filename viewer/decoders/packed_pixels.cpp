/*
 * Expands a row of 1-, 2- or 4-bit pixels to one byte each, looking up all the pixels of a packed
 * byte at once.
 */
#include "viewer/decoders/packed_pixels.h"

#include <cstring>

namespace viewer {

namespace {

constexpr PackedSpread MakePackedSpread() {
  PackedSpread s{};
  for (uint32_t v = 0; v < 256; ++v) {
    // The leftmost pixel goes to the lowest byte, which little-endian memory puts first: 4-bit
    // 0xA3 becomes 0x030A, stored 0A 03.
    for (uint32_t k = 0; k < 8; ++k) s.depth1[v] |= uint64_t{(v >> (7 - k)) & 1} << (8 * k);
    for (uint32_t k = 0; k < 4; ++k) s.depth2[v] |= ((v >> (6 - 2 * k)) & 3) << (8 * k);
    s.depth4[v] = static_cast<uint16_t>((v >> 4) | (v & 15) << 8);
  }
  return s;
}

// Running backwards lets packed equal destination: byte k's pixels start at k * kPerByte, so lower
// bytes are still unread and intact.
template <class Entry>
void Spread(const std::array<Entry, 256>& table, const uint8_t* packed, uint8_t* destination, uint32_t width) {
  constexpr uint32_t kPerByte = sizeof(Entry);
  uint32_t k = width / kPerByte;
  // A partly used last byte first, then the whole ones back to the first.
  if (const uint32_t rest = width - k * kPerByte) {
    // With width 13 at 1 bit, packed[1] supplies only 5 pixels, so nothing past width is written.
    const Entry pixels = table[packed[k]];
    std::memcpy(destination + k * kPerByte, &pixels, rest);
  }
  while (k-- > 0) {
    const Entry pixels = table[packed[k]];
    std::memcpy(destination + k * kPerByte, &pixels, kPerByte);
  }
}

}  // namespace

const PackedSpread kPackedSpread = MakePackedSpread();

void UnpackPixels(const uint8_t* packed, uint8_t* destination, uint32_t width, uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: Spread(kPackedSpread.depth1, packed, destination, width); break;
    case 2: Spread(kPackedSpread.depth2, packed, destination, width); break;
    case 4: Spread(kPackedSpread.depth4, packed, destination, width); break;
    // Any other depth leaves destination untouched.
    default: break;
  }
}

}  // namespace viewer
