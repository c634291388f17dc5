// Text, frames and windows of the interface, drawn through the interface set
// in the viewer's 8x12 font. Texts never draw a character that does not fit
// on the screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

// Characters 8 pixels apart, each glyph row as a pattern; background untouched.
void DrawText(int x, int y, uint8_t colour, std::string_view text);
// The text at (x+1, y+1) in shadow, then at (x, y) in colour.
void DrawTextShadow(int x, int y, uint8_t colour, uint8_t shadow, std::string_view text);
// Ends at x (starts at x - 8 * length).
void DrawTextRight(int x, int y, uint8_t colour, std::string_view text);
// Centred on x (starts at x - 4 * length).
void DrawTextCentred(int x, int y, uint8_t colour, std::string_view text);
void DrawTextCentredShadow(int x, int y, uint8_t colour, uint8_t shadow, std::string_view text);

// The 4-pixel bevelled frame on the rectangle's edge: a raised outer edge
// around a sunken inner one, in the levels of ramp (16, 32, 48 or 64).
void DrawFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t ramp);
// A 4-pixel separator joining two frame sides, across and down.
void DrawHBar(uint16_t x1, uint16_t y, uint16_t x2, uint8_t ramp);
void DrawVBar(uint16_t x, uint16_t y1, uint16_t y2, uint8_t ramp);
// The inside of a frame of w x h at (x, y) in colour 0.
void ClearInside(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
void OpenWindow(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t ramp);
void CloseWindow(uint16_t x, uint16_t y, uint16_t w, uint16_t h);

// The logo, 64 pixels wide, bottom-up: its first row at (x, y), the next at
// y - 1.
void DrawLogo(uint16_t x, uint16_t y);

}  // namespace viewer
