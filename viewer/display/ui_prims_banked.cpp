// The 256-colour interface set. A pixel lies at y * lineBytes + x of video
// memory: the upper 16 bits are its bank, the lower its address in the
// window. A walk over video memory selects its first bank only when it
// differs from the current one, and goes to the next bank the moment the
// window address wraps from FFFFh to 0, wherever that falls in a run, a line
// or a pattern. Runs inside a bank are block stores. Nothing interrupts a
// routine on this machine, so none has to hold interrupts off.
#include "viewer/display/ui_prim_sets.h"

#include <algorithm>
#include <cstring>

#include "platform/video/card.h"
#include "viewer/display/graphics.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {

uint32_t OffsetOf(uint16_t x, uint16_t y) { return uint32_t{y} * graphics.currentMode.lineBytes + x; }

// A position in video memory: the window address in the bank selected.
struct Walk {
  uint16_t address;
  uint8_t* window;

  explicit Walk(uint32_t offset) {
    SelectBank(static_cast<uint8_t>(offset >> 16));
    address = static_cast<uint16_t>(offset);
    window = platform::video::PackedWindow();
  }
  void Step(uint16_t bytes) {
    const uint16_t before = address;
    address = static_cast<uint16_t>(address + bytes);
    if (address < before) {
      SwitchBank(static_cast<uint8_t>(driver.currentBank + 1));
      window = platform::video::PackedWindow();
    }
  }
  // count bytes of colour from here, one block store for each bank's part.
  void Run(uint32_t count, uint8_t colour) {
    for (;;) {
      const uint32_t part = std::min<uint32_t>(count, 0x10000u - address);
      std::memset(window + address, colour, part);
      count -= part;
      if (count == 0) return;
      Step(static_cast<uint16_t>(part));  // exactly to the bank's end: the next bank
    }
  }
};

uint8_t GetPixel(uint16_t x, uint16_t y) {
  const Walk at(OffsetOf(x, y));
  return at.window[at.address];
}

void PutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  const Walk at(OffsetOf(x, y));
  at.window[at.address] = colour;
}

void ReadSpan(uint16_t x, uint16_t y, uint16_t count, uint8_t* buffer) {
  if (count == 0) return;
  Walk at(OffsetOf(x, y));
  for (uint16_t i = 0;; ++i) {
    buffer[i] = at.window[at.address];
    if (i + 1 == count) return;
    at.Step(1);
  }
}

// The pixels of the 1 bits of a pattern of width bits (the highest at x).
void Pattern(uint16_t x, uint16_t y, uint16_t bits, int width, uint8_t colour) {
  if (bits == 0) return;
  Walk at(OffsetOf(x, y));
  for (int i = width - 1;; --i) {
    if (bits >> i & 1) at.window[at.address] = colour;
    // Stop after the last 1 bit: nothing is left to draw in a next bank.
    if ((bits & ((1u << i) - 1)) == 0) return;
    at.Step(1);
  }
}

void PatternRow8(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour) { Pattern(x, y, bits, 8, colour); }
void PatternRow16(uint16_t x, uint16_t y, uint16_t bits, uint8_t colour) { Pattern(x, y, bits, 16, colour); }

void VLine(uint16_t x, uint16_t y, uint16_t length, uint8_t colour) {
  if (length == 0) return;
  Walk at(OffsetOf(x, y));
  for (uint16_t i = 0;; ++i) {
    at.window[at.address] = colour;
    if (i + 1 == length) return;
    at.Step(graphics.currentMode.lineBytes);
  }
}

void HLine(uint16_t x, uint16_t y, uint16_t length, uint8_t colour) {
  if (length == 0) return;
  Walk(OffsetOf(x, y)).Run(length, colour);
}

void FillBox(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint8_t colour) {
  for (uint32_t row = 0; row < height; ++row) HLine(x, static_cast<uint16_t>(y + row), width, colour);
}

void FinishDrawing() {}

}  // namespace

const UiPrims bankedUiPrims = {GetPixel, PutPixel, ReadSpan, PatternRow8, PatternRow16,
                               VLine,    HLine,    FillBox,  FinishDrawing};

}  // namespace viewer
