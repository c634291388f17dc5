// The 16-colour interface set: 640x480 in four planes, 80 bytes a row, the
// whole screen in bank 0. Everything goes through the graphics controller in
// write mode 2: the bit mask picks the pixels of a byte, a read loads the
// latches (so the other pixels keep their colour) and the write of the colour
// sets the picked pixels in all four planes. Each routine leaves write mode 0
// and bit mask FFh behind, the state the mouse driver and the other writers
// expect; nothing interrupts a routine on this machine.
#include "viewer/display/ui_prim_sets.h"

#include "platform/ports.h"
#include "platform/video/card.h"
#include "viewer/display/graphics_controller.h"

namespace viewer {
namespace {

constexpr uint32_t kRowBytes = 80;

uint16_t ByteOf(uint16_t x, uint16_t y) { return static_cast<uint16_t>(y * kRowBytes + x / 8u); }

void BeginWrites() {
  gc::Write(gc::kMode, 2);
  gc::Write(gc::kRotate, 0);
}

void FinishDrawing() {
  gc::Write(gc::kMode, 0);
  gc::Write(gc::kBitMask, 0xFF);
}

void SetMask(uint8_t mask) { gc::Write(gc::kBitMask, mask); }

void MaskedWrite(uint16_t offset, uint8_t colour) {
  platform::video::PlanarRead(offset);
  platform::video::PlanarWrite(offset, colour);
}

// A column of rows bytes from offset down, in the mask set.
void Column(uint16_t offset, uint16_t rows, uint8_t colour) {
  for (uint16_t i = 0; i < rows; ++i, offset = static_cast<uint16_t>(offset + kRowBytes)) MaskedWrite(offset, colour);
}

uint8_t GetPixel(uint16_t x, uint16_t y) {
  const uint16_t offset = ByteOf(x, y);
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  uint8_t colour = 0;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    gc::Write(gc::kReadMap, plane);
    if (platform::video::PlanarRead(offset) & bit) colour = static_cast<uint8_t>(colour | 1 << plane);
  }
  gc::Write(gc::kReadMap, 0);
  return colour;
}

void ReadSpan(uint16_t x, uint16_t y, uint16_t count, uint8_t* buffer) {
  for (uint16_t i = 0; i < count; ++i) buffer[i] = GetPixel(static_cast<uint16_t>(x + i), y);
}

void PutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  BeginWrites();
  SetMask(static_cast<uint8_t>(0x80 >> (x & 7)));
  MaskedWrite(ByteOf(x, y), colour);
  FinishDrawing();
}

void PatternRow8(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour) {
  if (bits == 0) return;
  const uint16_t masks = static_cast<uint16_t>((bits << 8) >> (x & 7));
  const uint16_t offset = ByteOf(x, y);
  BeginWrites();
  SetMask(static_cast<uint8_t>(masks >> 8));
  MaskedWrite(offset, colour);
  if (static_cast<uint8_t>(masks) != 0) {
    SetMask(static_cast<uint8_t>(masks));
    MaskedWrite(static_cast<uint16_t>(offset + 1), colour);
  }
  FinishDrawing();
}

void PatternRow16(uint16_t x, uint16_t y, uint16_t bits, uint8_t colour) {
  PatternRow8(x, y, static_cast<uint8_t>(bits >> 8), colour);
  PatternRow8(static_cast<uint16_t>(x + 8), y, static_cast<uint8_t>(bits), colour);
}

void VLine(uint16_t x, uint16_t y, uint16_t length, uint8_t colour) {
  BeginWrites();
  SetMask(static_cast<uint8_t>(0x80 >> (x & 7)));
  Column(ByteOf(x, y), length, colour);
  FinishDrawing();
}

// A row span as a first byte (FFh >> x mod 8), whole bytes and a last byte
// (FF00h >> the pixels left); within one byte the two masks meet. Each part
// goes down all rows with its mask set once.
void FillBox(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint8_t colour) {
  if (width == 0 || height == 0) return;
  const uint32_t lead = x & 7u;
  uint16_t offset = ByteOf(x, y);
  BeginWrites();
  if (lead + width <= 8) {
    SetMask(static_cast<uint8_t>((0xFFu >> lead) & (0xFF00u >> (lead + width))));
    Column(offset, height, colour);
    FinishDrawing();
    return;
  }
  SetMask(static_cast<uint8_t>(0xFFu >> lead));
  Column(offset++, height, colour);
  const uint32_t rest = width - (8 - lead);
  SetMask(0xFF);
  for (uint32_t i = 0; i < rest / 8; ++i) Column(offset++, height, colour);
  if (rest % 8 != 0) {
    SetMask(static_cast<uint8_t>(0xFF00u >> (rest % 8)));
    Column(offset, height, colour);
  }
  FinishDrawing();
}

void HLine(uint16_t x, uint16_t y, uint16_t length, uint8_t colour) { FillBox(x, y, length, 1, colour); }

}  // namespace

const UiPrims planarUiPrims = {GetPixel, PutPixel, ReadSpan, PatternRow8, PatternRow16,
                               VLine,    HLine,    FillBox,  FinishDrawing};

}  // namespace viewer
