// Patterns are written pixel by pixel through the 64 KB window: a pixel's
// bytes may lie on both sides of a bank end in the 3-byte format, so every
// byte finds its own bank. The 16-colour format goes through the graphics
// controller in write mode 2, one bit of the mask per pixel.
#include "viewer/display/image_text.h"

#include <algorithm>

#include "platform/ports.h"
#include "platform/video/card.h"
#include "viewer/display/graphics.h"
#include "viewer/display/graphics_controller.h"
#include "viewer/display/ui_font.h"
#include "viewer/output/display_palette.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {


uint32_t LineOffset(uint16_t y) { return uint32_t{y} * graphics.currentMode.lineBytes; }

// One byte of video memory at a linear offset, its bank selected first.
void PutByte(uint32_t offset, uint8_t value) {
  SelectBank(static_cast<uint8_t>(offset >> 16));
  platform::video::PackedWindow()[static_cast<uint16_t>(offset)] = value;
}

void PatternPacked(uint16_t x, uint16_t y, uint8_t bits, uint32_t colour, uint32_t pixelBytes, uint32_t colourBytes) {
  uint32_t offset = LineOffset(y) + uint32_t{x} * pixelBytes;
  for (int i = 0; i < 8; ++i, offset += pixelBytes) {
    if ((bits & (0x80 >> i)) == 0) continue;
    for (uint32_t b = 0; b < colourBytes; ++b) PutByte(offset + b, static_cast<uint8_t>(colour >> (8 * b)));
  }
}

void PatternPlanar(uint16_t x, uint16_t y, uint8_t bits, uint32_t colour) {
  uint32_t offset = LineOffset(y) + x / 8u;
  SelectBank(static_cast<uint8_t>(offset >> 16));
  gc::Write(gc::kMode, 2);
  gc::Write(gc::kRotate, 0);
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  for (int i = 0; i < 8; ++i) {
    if (bits & (0x80 >> i)) {
      gc::Write(gc::kBitMask, mask);
      platform::video::PlanarRead(static_cast<uint16_t>(offset));
      platform::video::PlanarWrite(static_cast<uint16_t>(offset), static_cast<uint8_t>(colour));
    }
    mask = static_cast<uint8_t>(mask >> 1);
    if (mask == 0) {
      mask = 0x80;
      if (static_cast<uint16_t>(++offset) == 0) SelectBank(static_cast<uint8_t>(offset >> 16));
    }
  }
  gc::Write(gc::kBitMask, 0xFF);
  gc::Write(gc::kMode, 0);
}

// Pixels x0 .. x0 + n - 1 of row y in colour: full patterns while more than
// eight remain, then the leading bits of a last one.
void ColourSpan(int32_t x0, int32_t y, int32_t n, uint32_t colour) {
  for (int32_t x = x0; n > 0; x += 8, n -= 8) {
    const uint8_t bits = n >= 8 ? 0xFF : static_cast<uint8_t>(0xFF00 >> n);
    ImagePatternRow(static_cast<uint16_t>(x), static_cast<uint16_t>(y), bits, colour);
  }
}

void DrawText(int32_t x, int32_t y, std::string_view text, uint8_t invert) {
  if (x < 0 || y < 0) return;
  const int32_t fitting = std::clamp<int32_t>((graphics.screenWidth - x) / 8, 0, static_cast<int32_t>(text.size()));
  if (fitting == 0) return;
  const int32_t rows = std::min<int32_t>(kUiFontHeight, graphics.screenHeight - y);
  for (int32_t r = 0; r < rows; ++r)
    graphics.clearRow(static_cast<uint16_t>(x), static_cast<uint16_t>(y + r), static_cast<uint16_t>(8 * fitting));
  const uint32_t colour = interfaceColours.drawColour;
  for (int32_t i = 0; i < fitting; ++i) {
    const uint8_t* glyph = &uiFont[static_cast<uint8_t>(text[static_cast<size_t>(i)]) * kUiFontHeight];
    for (int32_t r = 0; r < rows; ++r)
      ImagePatternRow(static_cast<uint16_t>(x + 8 * i), static_cast<uint16_t>(y + r),
                      static_cast<uint8_t>(glyph[r] ^ invert), colour);
  }
}

}  // namespace

void ImagePatternRow(uint16_t x, uint16_t y, uint8_t bits, uint32_t colour) {
  switch (graphics.currentMode.colourClass) {
    case 0:
    case 1:
      PatternPlanar(x, y, bits, colour);
      break;
    case 2:
    case 3:
      PatternPacked(x, y, bits, colour, 1, 1);
      break;
    case 4:
    case 5:
      PatternPacked(x, y, bits, colour, 2, 2);
      break;
    default:
      // The fourth byte of a 4-byte pixel is left as it is.
      PatternPacked(x, y, bits, colour, graphics.fourBytePixels ? 4 : 3, 3);
      break;
  }
}

void ImageText(int32_t x, int32_t y, std::string_view text) { DrawText(x, y, text, 0x00); }
void ImageTextInverse(int32_t x, int32_t y, std::string_view text) { DrawText(x, y, text, 0xFF); }

void ImageTextCentred(int32_t x, int32_t y, std::string_view text) {
  ImageText(std::max<int32_t>(0, x - 4 * static_cast<int32_t>(text.size())), y, text);
}

void ImageTextRight(int32_t x, int32_t y, std::string_view text) {
  ImageText(std::max<int32_t>(0, x - 8 * static_cast<int32_t>(text.size())), y, text);
}

void DrawCrossHair(int32_t x, int32_t y, bool useMark) {
  const uint32_t colour = useMark ? interfaceColours.markColour : interfaceColours.backColour;
  const int32_t width = graphics.screenWidth, height = graphics.screenHeight;
  if (y >= 0 && y < height) {
    const int32_t from = std::max(x - 7, 0), to = std::min(x + 7, width - 1);
    if (from <= to) ColourSpan(from, y, to - from + 1, colour);
  }
  if (x >= 0 && x < width) {
    for (int32_t row = std::max(y - 7, 0); row <= std::min(y + 7, height - 1); ++row)
      ImagePatternRow(static_cast<uint16_t>(x), static_cast<uint16_t>(row), 0x80, colour);
  }
}

void FillBackgroundSpan(uint16_t x, uint16_t y, uint16_t n) { ColourSpan(x, y, n, interfaceColours.backColour); }

}  // namespace viewer
