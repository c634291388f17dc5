// Texts, frames and windows of the interface, all through the interface set
// installed. Frame parts are listed as lines and single pixels in the frame
// colours; a part whose length comes out at 0 or less (a frame too small for
// it) is left out rather than drawn as a 16-bit wrap-around.
#include "viewer/display/ui_drawing.h"

#include "viewer/display/graphics.h"
#include "viewer/display/ui_font.h"
#include "viewer/display/ui_logo.h"
#include "viewer/display/ui_prims.h"

namespace viewer {
namespace {

// Equals the width of the pattern that patternRow8 draws, so DrawText needs one call for each
// glyph row.
constexpr int kGlyphWidth = 8;

void HLine(int x, int y, int length, uint8_t colour) {
  // The test must come before the casts: a length of -2 would turn into 65534.
  if (length > 0)
    uiPrims.hLine(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(length), colour);
}

void VLine(int x, int y, int length, uint8_t colour) {
  if (length > 0)
    uiPrims.vLine(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(length), colour);
}

void Pixel(int x, int y, uint8_t colour) {
  uiPrims.putPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
}

int TextWidth(std::string_view text) { return kGlyphWidth * static_cast<int>(text.size()); }

}  // namespace

// Clipping is by whole characters, and colour is passed on as a final palette index, not as a ramp
// level.
void DrawText(int x, int y, uint8_t colour, std::string_view text) {
  if (y < 0 || y + kUiFontHeight > graphics.screenHeight) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = x + kGlyphWidth * static_cast<int>(i);
    // Later characters may still fit: at x = -4 the first is skipped and the second is drawn at 4.
    if (left < 0) continue;
    // Positions only grow, so once one character passes the right edge the rest would too.
    if (left + kGlyphWidth > graphics.screenWidth) break;
    // The cast keeps codes from 128 up from becoming negative indices where char is signed; code
    // 65 starts at byte 780.
    const uint8_t* glyph = &uiFont[static_cast<uint8_t>(text[i]) * kUiFontHeight];
    for (int row = 0; row < kUiFontHeight; ++row)
      uiPrims.patternRow8(static_cast<uint16_t>(left), static_cast<uint16_t>(y + row), glyph[row], colour);
  }
  uiPrims.finishDrawing();
}

void DrawTextShadow(int x, int y, uint8_t colour, uint8_t shadow, std::string_view text) {
  // The shadow goes first so that the text covers it where the two overlap.
  DrawText(x + 1, y + 1, shadow, text);
  DrawText(x, y, colour, text);
}

void DrawTextRight(int x, int y, uint8_t colour, std::string_view text) { DrawText(x - TextWidth(text), y, colour, text); }

void DrawTextCentred(int x, int y, uint8_t colour, std::string_view text) {
  DrawText(x - TextWidth(text) / 2, y, colour, text);
}

void DrawTextCentredShadow(int x, int y, uint8_t colour, uint8_t shadow, std::string_view text) {
  DrawTextShadow(x - TextWidth(text) / 2, y, colour, shadow, text);
}

// Both corners are inclusive, so w and h are one less than the size in pixels. With x1 = 0 and x2
// = 99, the outer lines run from 1 to 98 and the inner ones from 4 to 95, leaving the corners at
// 0, 99, 3 and 96 to the single pixels.
void DrawFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t ramp) {
  const int w = x2 - x1, h = y2 - y1;
  auto f = [ramp](uint8_t level) { return RampColour(ramp, level); };
  HLine(x1 + 1, y1, w - 1, f(12));
  HLine(x1 + 1, y1 + 1, w - 1, f(9));
  HLine(x1 + 1, y1 + 2, w - 1, f(9));
  HLine(x1 + 4, y1 + 3, w - 7, f(6));
  HLine(x1 + 1, y2, w - 1, f(6));
  HLine(x1 + 1, y2 - 1, w - 1, f(9));
  HLine(x1 + 1, y2 - 2, w - 1, f(9));
  HLine(x1 + 4, y2 - 3, w - 7, f(12));
  VLine(x1, y1 + 1, h - 1, f(12));
  VLine(x1 + 1, y1 + 3, h - 5, f(9));
  VLine(x1 + 2, y1 + 3, h - 5, f(9));
  VLine(x1 + 3, y1 + 4, h - 7, f(6));
  VLine(x2, y1 + 1, h - 1, f(6));
  VLine(x2 - 1, y1 + 3, h - 5, f(9));
  VLine(x2 - 2, y1 + 3, h - 5, f(9));
  VLine(x2 - 3, y1 + 4, h - 7, f(12));
  // Corners where two light edges meet get 15, two dark ones 3, and a light and a dark one the
  // middle level 9.
  Pixel(x1, y1, f(15));
  Pixel(x2 - 3, y2 - 3, f(15));
  Pixel(x2, y2, f(3));
  Pixel(x1 + 3, y1 + 3, f(3));
  Pixel(x1, y2, f(9));
  Pixel(x2, y1, f(9));
  Pixel(x1 + 3, y2 - 3, f(9));
  Pixel(x2 - 3, y1 + 3, f(9));
  uiPrims.finishDrawing();
}

// Draw it after DrawFrame: the middle rows run from x1 + 3 to x2 - 3, over the frame's inner edge
// lines, so that bar and frame join without a seam.
void DrawHBar(uint16_t x1, uint16_t y, uint16_t x2, uint8_t ramp) {
  const int w = x2 - x1;
  auto f = [ramp](uint8_t level) { return RampColour(ramp, level); };
  HLine(x1 + 4, y, w - 7, f(12));
  HLine(x1 + 3, y + 1, w - 5, f(9));
  HLine(x1 + 3, y + 2, w - 5, f(9));
  HLine(x1 + 4, y + 3, w - 7, f(6));
  Pixel(x1 + 3, y, f(9));
  Pixel(x2 - 3, y, f(15));
  Pixel(x1 + 3, y + 3, f(3));
  Pixel(x2 - 3, y + 3, f(9));
  uiPrims.finishDrawing();
}

// The same join turned upright: the middle columns replace the inner edge pixels at y1 + 3 and y2
// - 3.
void DrawVBar(uint16_t x, uint16_t y1, uint16_t y2, uint8_t ramp) {
  const int h = y2 - y1;
  auto f = [ramp](uint8_t level) { return RampColour(ramp, level); };
  VLine(x, y1 + 4, h - 7, f(12));
  VLine(x + 1, y1 + 3, h - 5, f(9));
  VLine(x + 2, y1 + 3, h - 5, f(9));
  VLine(x + 3, y1 + 4, h - 7, f(6));
  Pixel(x, y1 + 3, f(9));
  Pixel(x, y2 - 3, f(15));
  Pixel(x + 3, y1 + 3, f(3));
  Pixel(x + 3, y2 - 3, f(9));
  uiPrims.finishDrawing();
}

void ClearInside(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  // The frame takes 4 pixels on each side; at 8 or less nothing is left inside, and the
  // subtraction would give zero or wrap.
  if (w > 8 && h > 8)
    uiPrims.fillBox(static_cast<uint16_t>(x + 4), static_cast<uint16_t>(y + 4), static_cast<uint16_t>(w - 8),
                    static_cast<uint16_t>(h - 8), 0);
  uiPrims.finishDrawing();
}

void OpenWindow(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t ramp) {
  ClearInside(x, y, w, h);
  // Turns a size into an inclusive corner: x = 0 and w = 100 give x2 = 99.
  DrawFrame(x, y, static_cast<uint16_t>(x + w - 1), static_cast<uint16_t>(y + h - 1), ramp);
}

// Blanks the frame as well as the inside; what the window covered is not restored, so the caller
// must redraw it.
void CloseWindow(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  uiPrims.fillBox(x, y, w, h, 0);
  uiPrims.finishDrawing();
}

void DrawLogo(uint16_t x, uint16_t y) {
  const int pixels = kUiLogoWidth * uiLogoRows;
  int at = 0;
  // Both limits are needed: one stops at the end of the code, the other once the picture is full,
  // even in the middle of a run.
  for (int i = 0; i < uiLogoBytes && at < pixels; ++i) {
    const uint8_t code = uiLogo[i];
    const uint8_t colour = code & 0x0F;
    int count = code >> 4;
    if (count == 0) {
      count = 1;
    } else if (count == 1) {
      // A long run whose count byte is missing ends the logo. Otherwise 1Ah 04h gives 20 pixels of
      // colour 10, while 3Ah alone gives 3.
      if (++i == uiLogoBytes) break;
      count = uiLogo[i] + 16;
    }
    for (; count > 0 && at < pixels; --count, ++at) {
      // Rows above the top of the screen are left out.
      const int row = y - at / kUiLogoWidth;
      // Pixel 70 lands in column 6, one row above y.
      if (row >= 0) Pixel(x + at % kUiLogoWidth, row, colour);
    }
  }
  uiPrims.finishDrawing();
}

}  // namespace viewer
