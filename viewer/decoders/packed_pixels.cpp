// In-place spreading runs from the last pixel back: pixel i comes from packed
// byte i * bits / 8, which is never behind i, so every packed byte is read
// before a spread pixel overwrites it.
#include "viewer/decoders/packed_pixels.h"

namespace viewer {

namespace {

template <uint32_t kBits>
void Spread(uint8_t* row, uint32_t width) {
  constexpr uint32_t kPerByte = 8 / kBits;
  constexpr uint8_t kMask = (1u << kBits) - 1;
  uint32_t i = width;
  // The pixels of a partly used last byte one at a time, then whole bytes.
  while (i % kPerByte != 0) {
    --i;
    row[i] = static_cast<uint8_t>((row[i / kPerByte] >> (8 - kBits - (i % kPerByte) * kBits)) & kMask);
  }
  while (i > 0) {
    i -= kPerByte;
    const uint8_t packed = row[i / kPerByte];
    for (uint32_t k = kPerByte; k-- > 0;)
      row[i + k] = static_cast<uint8_t>((packed >> (8 - kBits - k * kBits)) & kMask);
  }
}

}  // namespace

void UnpackPixelsInPlace(uint8_t* row, uint32_t width, uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: Spread<1>(row, width); break;
    case 2: Spread<2>(row, width); break;
    case 4: Spread<4>(row, width); break;
    default: break;
  }
}

}  // namespace viewer
