// The card's narrow colour fields as a display shows them in 8 bits: the
// field's top bits repeat below it, so 0 stays 0 and the largest value
// becomes 255. A 6-bit DAC value or 16-bit green widens as (v << 2) | (v >> 4),
// a 5-bit hicolor field as (v << 3) | (v >> 2).
#pragma once

#include <cstdint>

namespace platform::video {

inline uint8_t Widen6(uint32_t v) {
  v &= 0x3F;
  return static_cast<uint8_t>(v << 2 | v >> 4);
}
inline uint8_t Widen5(uint32_t v) {
  v &= 0x1F;
  return static_cast<uint8_t>(v << 3 | v >> 2);
}

// A hicolor pixel's word (5-5-5 for 15 bits per pixel, 5-6-5 for 16) as
// 8-bit red, green and blue.
inline void HicolorRgb(uint32_t word, bool sixBitGreen, uint8_t rgb[3]) {
  rgb[0] = Widen5(word >> (sixBitGreen ? 11 : 10));
  rgb[1] = sixBitGreen ? Widen6(word >> 5) : Widen5(word >> 5);
  rgb[2] = Widen5(word);
}

}  // namespace platform::video
