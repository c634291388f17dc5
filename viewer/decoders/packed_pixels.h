// Packed pixels of 1, 2 or 4 bits, most significant bits first, spread to one
// palette index per byte.
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

// A packed byte's pixels, one per byte, the first pixel in the lowest byte
// (so a little-endian store of an entry writes them in order).
struct PackedSpread {
  std::array<uint64_t, 256> depth1;  // eight pixels
  std::array<uint32_t, 256> depth2;  // four pixels
  std::array<uint16_t, 256> depth4;  // two pixels
};
extern const PackedSpread kPackedSpread;

// Spreads the first width pixels of packed into one byte each at
// destination, which may be packed itself (in place): the bytes are taken
// from the last one back, and pixel i comes from byte i * bits / 8, which is
// never behind i.
void UnpackPixels(const uint8_t* packed, uint8_t* destination, uint32_t width, uint32_t bitsPerPixel);
inline void UnpackPixelsInPlace(uint8_t* row, uint32_t width, uint32_t bitsPerPixel) {
  UnpackPixels(row, row, width, bitsPerPixel);
}

}  // namespace viewer
