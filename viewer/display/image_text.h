// Drawing over an image in whatever pixel format the mode on screen has: bit
// patterns, text in the viewer's 8x12 font, the cross-hair of image maps and
// background spans. Colours are pixel values of the mode (up to three bytes,
// lowest byte first), as the colour stage chooses them for each image.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

// The pixels of an 8-bit pattern whose bits are 1 (bit 7 at x) in colour;
// pixels of 0 bits are left as they are. Chosen by the mode's colour class.
void ImagePatternRow(uint16_t x, uint16_t y, uint8_t bits, uint32_t colour);

// Clears the text's 12 rows to pixel value 0 and draws it in drawColour;
// only characters that fit entirely on the screen are drawn (and cleared).
void ImageText(int32_t x, int32_t y, std::string_view text);
// The same with every glyph row inverted: black on drawColour.
void ImageTextInverse(int32_t x, int32_t y, std::string_view text);
// Starts at x - 4 * length (or 0 when that is negative).
void ImageTextCentred(int32_t x, int32_t y, std::string_view text);
// Starts at x - 8 * length (or 0).
void ImageTextRight(int32_t x, int32_t y, std::string_view text);

// The 15x15 cross centred on (x, y) in markColour (useMark) or backColour,
// clipped to the screen.
void DrawCrossHair(int32_t x, int32_t y, bool useMark);
// n pixels from (x, y) in backColour, as 8-pixel patterns.
void FillBackgroundSpan(uint16_t x, uint16_t y, uint16_t n);

}  // namespace viewer
