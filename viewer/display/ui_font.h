// The viewer's own text font: 256 glyphs of 8x12 pixels in code page 437
// order, one byte per row, top row first, bit 7 the leftmost pixel. Glyph
// 02h is a small multiplication cross (as in 640x480).
#pragma once

#include <cstdint>

namespace viewer {

inline constexpr int kUiFontHeight = 12;
extern const uint8_t uiFont[256 * kUiFontHeight];

}  // namespace viewer
