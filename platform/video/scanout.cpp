// Scan-out in two steps: first every pixel's value as the card's memory holds
// it (a text or planar colour 0..15, a DAC index, or 24-bit RGB of a direct
// colour mode), with the mouse pointer applied to those values as the driver
// would; then the values go through the attribute registers and the DAC.
#include "platform/video/scanout.h"

#include <cstddef>

#include "platform/input/mouse.h"
#include "platform/video/card.h"
#include "platform/video/colour_widen.h"
#include "platform/video/text_screen.h"
#include "platform/video/video_bios.h"

namespace platform::video {
namespace {

constexpr int kPointerSize = 16;

void TextValues(std::vector<uint32_t>& values, const input::MousePointer& pointer, bool drawPointer) {
  const int rows = BiosRowsMinusOne() + 1;
  const int cellHeight = rows == kTextRowsMaximum ? 8 : 16;
  const uint8_t* font = cellHeight == 8 ? Font8x8() : Font8x16();
  // The driver's text pointer works on cells of 8x8 of its coordinates.
  const bool pointerShown = drawPointer && pointer.visible;
  const int pointerColumn = pointer.x / 8, pointerRow = pointer.y / 8;
  const TextCells& cells = TextMemory();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint16_t cell = cells[static_cast<size_t>(row * kTextColumns + column)];
      uint8_t attribute = static_cast<uint8_t>(cell >> 8);
      if (pointerShown && column == pointerColumn && row == pointerRow) attribute ^= 0x77;
      const uint8_t* glyph = font + (cell & 0xFF) * cellHeight;
      // Blinking characters are shown steady; bit 7 is not part of the background.
      const uint32_t foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
      for (int line = 0; line < cellHeight; ++line) {
        uint32_t* out = &values[static_cast<size_t>((row * cellHeight + line) * 640 + column * 8)];
        for (int bit = 0; bit < 8; ++bit) out[bit] = (glyph[line] & (0x80 >> bit)) ? foreground : background;
      }
    }
  }
}

void PlanarValues(std::vector<uint32_t>& values, const ModeState& mode) {
  for (int y = 0; y < mode.height; ++y) {
    for (int x = 0; x < mode.width; x += 8) {
      const uint32_t offset = static_cast<uint32_t>(y) * mode.lineBytes + static_cast<uint32_t>(x / 8);
      uint8_t planes[4];
      for (int plane = 0; plane < 4; ++plane) planes[plane] = PlaneByte(plane, offset);
      for (int bit = 0; bit < 8 && x + bit < mode.width; ++bit) {
        uint32_t value = 0;
        for (int plane = 0; plane < 4; ++plane) value |= ((planes[plane] >> (7 - bit)) & 1u) << plane;
        values[static_cast<size_t>(y) * mode.width + static_cast<size_t>(x + bit)] = value;
      }
    }
  }
}

// A 24-bit RGB value as its red, green and blue bytes.
void PutRgb(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 16);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value);
}

// A packed pixel's value: the DAC index of an 8-bit mode, else 24-bit RGB.
uint32_t PackedValue(const uint8_t* p, uint8_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return p[0];
    case 15:
    case 16: {
      uint8_t rgb[3];
      HicolorRgb(p[0] | p[1] << 8, bitsPerPixel == 16, rgb);
      return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
    default: return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
}

void PackedValues(std::vector<uint32_t>& values, const ModeState& mode) {
  const uint8_t* memory = VideoMemory();
  const uint32_t bytesPerPixel = (mode.bitsPerPixel + 7u) / 8u;
  for (int y = 0; y < mode.height; ++y) {
    const uint8_t* line = memory + static_cast<size_t>(y) * mode.lineBytes;
    uint32_t* out = &values[static_cast<size_t>(y) * mode.width];
    for (int x = 0; x < mode.width; ++x)
      out[x] = PackedValue(line + static_cast<size_t>(x) * bytesPerPixel, mode.bitsPerPixel);
  }
}

// A direct-colour mode without a pointer to draw: straight to RGB, with no
// frame of values between (the first picture of a large mode comes sooner).
void DirectColours(Frame& frame, const ModeState& mode) {
  const uint8_t* memory = VideoMemory();
  const uint32_t bytesPerPixel = (mode.bitsPerPixel + 7u) / 8u;
  frame.width = mode.width;
  frame.height = mode.height;
  frame.rgb.resize(static_cast<size_t>(mode.width) * mode.height * 3);
  uint8_t* out = frame.rgb.data();
  for (int y = 0; y < mode.height; ++y) {
    const uint8_t* line = memory + static_cast<size_t>(y) * mode.lineBytes;
    for (int x = 0; x < mode.width; ++x, out += 3) {
      PutRgb(out, PackedValue(line + static_cast<size_t>(x) * bytesPerPixel, mode.bitsPerPixel));
    }
  }
}

// The driver's graphics pointer: the screen mask ANDs, the cursor mask XORs.
void GraphicsPointer(std::vector<uint32_t>& values, const ModeState& mode, const input::MousePointer& pointer) {
  uint32_t allBits = 0xFFFFFF;
  if (mode.model == MemoryModel::kPlanar) allBits = 0x0F;
  if (mode.bitsPerPixel == 8) allBits = 0xFF;
  // In 320-pixel modes the driver counts 640 across.
  const int x = (mode.width == 320 ? pointer.x / 2 : pointer.x) - pointer.hotX;
  const int y = pointer.y - pointer.hotY;
  for (int row = 0; row < kPointerSize; ++row) {
    if (y + row < 0 || y + row >= mode.height) continue;
    const uint16_t screenMask = pointer.masks[static_cast<size_t>(row)];
    const uint16_t cursorMask = pointer.masks[static_cast<size_t>(kPointerSize + row)];
    for (int column = 0; column < kPointerSize; ++column) {
      if (x + column < 0 || x + column >= mode.width) continue;
      uint32_t& value = values[static_cast<size_t>(y + row) * mode.width + static_cast<size_t>(x + column)];
      const uint16_t bit = static_cast<uint16_t>(0x8000 >> column);
      if (!(screenMask & bit)) value = 0;
      if (cursorMask & bit) value ^= allBits;
    }
  }
}

}  // namespace

void Scanout(Frame& frame, bool drawPointer) {
  const ModeState& mode = CurrentMode();
  const input::MousePointer pointer = input::CurrentPointer();
  if (mode.model == MemoryModel::kPacked && mode.bitsPerPixel != 8 && !(drawPointer && pointer.visible))
    return DirectColours(frame, mode);
  std::vector<uint32_t> values(static_cast<size_t>(mode.width) * mode.height, 0);
  if (mode.model == MemoryModel::kText) {
    TextValues(values, pointer, drawPointer);
  } else {
    if (mode.model == MemoryModel::kPlanar)
      PlanarValues(values, mode);
    else
      PackedValues(values, mode);
    if (drawPointer && pointer.visible) GraphicsPointer(values, mode, pointer);
  }

  frame.width = mode.width;
  frame.height = mode.height;
  frame.rgb.resize(values.size() * 3);
  const auto& dac = Dac();
  const auto& palette = AttributePalette();
  const bool indexed = mode.model != MemoryModel::kPacked || mode.bitsPerPixel == 8;
  const bool throughAttributes = mode.model != MemoryModel::kPacked;
  for (size_t i = 0; i < values.size(); ++i) {
    uint8_t* out = &frame.rgb[3 * i];
    const uint32_t value = values[i];
    if (indexed) {
      const Rgb6& colour = dac[throughAttributes ? palette[value & 0x0F] & 0x3F : value & 0xFF];
      out[0] = Widen6(colour.r);
      out[1] = Widen6(colour.g);
      out[2] = Widen6(colour.b);
    } else {
      PutRgb(out, value);
    }
  }
}

}  // namespace platform::video
