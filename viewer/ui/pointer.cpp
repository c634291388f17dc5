// The driver works in coordinates eight times finer than the screen; the
// pointer is 16x16 pixels drawn over one-byte pixels: the outline in colour 0
// where the screen mask is clear, the body in colour 15.
#include "viewer/ui/pointer.h"

#include <algorithm>

#include "common/mouse.h"
#include "platform/video/card.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_text.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/option_variables.h"

namespace viewer {

// Shows the mouse pointer in one of two ways, chosen anew at each call by INTERFACE_256_COLORS:
// the mouse driver draws it, or this code paints it over pixels it has saved. In the second way
// the calls that show, hide, avoid or allow only change the shared state and leave the screen to
// PointerUpdate, which erases, moves or draws. Whatever draws beneath a painted pointer must hide
// it first, or the next erase puts old pixels back over the new ones.
PointerState pointer;

// Sixteen rows of the screen mask, then sixteen of the cursor mask, the leftmost pixel in the
// highest bit.
const std::array<uint16_t, 32> pointerShape = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x04FF, 0x0C7F, 0x3C3F,
    0x3C1F, 0x1C0F, 0x0C1F, 0x043F, 0x00FF, 0x07FF, 0x0FFF, 0x3FFF,
    0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xF200, 0xC300, 0x0380,
    0x83C0, 0xC3E0, 0xE3C0, 0xF300, 0xF800, 0xF000, 0xC000, 0x0000};

namespace {

constexpr int kSize = 16;

bool SoftwarePointer() { return options.INTERFACE_256_COLORS; }

uint8_t ReadByte(uint32_t offset) {
  // The upper bits pick a 64 KB bank and the low 16 the place in it: offset 0x19005 is byte 0x9005
  // of bank 1. Choosing the bank for each byte lets a row cross a bank boundary.
  SelectBank(static_cast<uint8_t>(offset >> 16));
  return platform::video::PackedWindow()[static_cast<uint16_t>(offset)];
}

void PatternRow16(uint16_t x, uint16_t y, uint16_t bits, uint32_t colour) {
  ImagePatternRow(x, y, static_cast<uint8_t>(bits >> 8), colour);
  // An empty right half is skipped, so a pointer clipped to 8 columns or fewer starts no pattern
  // beyond the screen's edge.
  if (static_cast<uint8_t>(bits) != 0) ImagePatternRow(static_cast<uint16_t>(x + 8), y, static_cast<uint8_t>(bits), colour);
}

void Erase() {
  // A negative drawnX means nothing is painted, so erasing twice does no harm.
  if (pointer.drawnX < 0) return;
  for (int i = 0; i < kSize; ++i) {
    const int y = pointer.drawnY + i;
    if (y >= graphics.screenHeight) break;
    graphics.writeRow(static_cast<uint16_t>(pointer.drawnX), static_cast<uint16_t>(y), pointer.savedColumns,
                      &pointer.saved[static_cast<size_t>(kSize * i)]);
  }
  pointer.drawnX = pointer.drawnY = -1;
}

void Draw(int16_t x, int16_t y) {
  if (x < 0 || y < 0) return;
  // Only over one-byte pixels (the interface's own format): in the other
  // formats of image modes colours 0 and 15 are no black and white.
  const uint16_t colourClass = graphics.currentMode.colourClass;
  if (colourClass != 2 && colourClass != 3) return;
  // Near the right edge only the columns on the screen are drawn and saved.
  const int columns = std::clamp(graphics.screenWidth - x, 0, kSize);
  // One bit per visible column from the left: with 5 columns left, 0xFFFF << 11 cut to 16 bits
  // gives 0xF800.
  const uint16_t keep = columns >= kSize ? 0xFFFF : static_cast<uint16_t>(0xFFFF << (kSize - columns));
  pointer.savedColumns = static_cast<uint8_t>(columns);
  for (int i = 0; i < kSize; ++i) {
    const int row = y + i;
    if (row >= graphics.screenHeight) break;
    const uint32_t offset = uint32_t(row) * graphics.currentMode.lineBytes + uint32_t(x);
    // The background must be saved before the two patterns of this row cover it.
    for (int c = 0; c < columns; ++c) pointer.saved[static_cast<size_t>(kSize * i + c)] = ReadByte(offset + uint32_t(c));
    const uint16_t screenMask = pointerShape[static_cast<size_t>(i)];
    const uint16_t cursorMask = pointerShape[static_cast<size_t>(kSize + i)];
    PatternRow16(static_cast<uint16_t>(x), static_cast<uint16_t>(row),
                 static_cast<uint16_t>((~screenMask ^ cursorMask) & keep), 0);
    PatternRow16(static_cast<uint16_t>(x), static_cast<uint16_t>(row), static_cast<uint16_t>(cursorMask & keep), 15);
  }
  pointer.drawnX = x;
  pointer.drawnY = y;
}

bool Avoided(int16_t x, int16_t y) {
  const auto& a = pointer.avoid;
  return a[0] != -1 && x >= a[0] && x <= a[2] && y >= a[1] && y <= a[3];
}

}  // namespace

void PointerReset() {
  common::MouseSoftReset();
  // Starts hidden; a single PointerShow brings the count to 0.
  pointer.hideCount = 1;
  pointer.drawnX = pointer.drawnY = -1;
  pointer.avoid = {-1, -1, -1, -1};
  if (SoftwarePointer()) {
    common::MouseSpeed(8, 8);
  } else {
    common::MouseShape(-1, -1, pointerShape);
  }
}

void PointerShow() {
  if (!SoftwarePointer()) {
    common::MouseShow();
    return;
  }
  // Hides nest, each needing its own show, but surplus shows do not count below 0.
  if (pointer.hideCount > 0) --pointer.hideCount;
  PointerUpdate();
}

void PointerHide() {
  if (!SoftwarePointer()) {
    common::MouseHide();
    return;
  }
  ++pointer.hideCount;
  PointerUpdate();
}

void PointerMoveTo(int16_t x, int16_t y) {
  common::MouseMoveTo(static_cast<int16_t>(x * 8), static_cast<int16_t>(y * 8));
}

void PointerRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  common::MouseRange(static_cast<int16_t>(x1 * 8), static_cast<int16_t>(y1 * 8), static_cast<int16_t>(x2 * 8),
                     static_cast<int16_t>(y2 * 8));
}

uint8_t PointerRead() { return common::MouseRead(); }

void PointerAvoid(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!SoftwarePointer()) {
    common::MouseHideInside(x1, y1, x2, y2);
    return;
  }
  // The position is the pointer's top left corner, so the area grows by 15 to the left and
  // upwards: for x1 = 100, a pointer at 85 already covers column 100.
  pointer.avoid = {static_cast<int16_t>(x1 - 15), static_cast<int16_t>(y1 - 15), x2, y2};
  PointerUpdate();
}

void PointerAllow() {
  if (!SoftwarePointer()) {
    common::MouseShow();
    return;
  }
  pointer.avoid = {-1, -1, -1, -1};
  PointerUpdate();
}

void PointerUpdate() {
  if (!SoftwarePointer()) return;
  if (pointer.hideCount > 0) {
    Erase();
    return;
  }
  common::MouseRead();
  const int16_t x = static_cast<int16_t>(common::mouseX / 8), y = static_cast<int16_t>(common::mouseY / 8);
  if (pointer.drawnX < 0 || x != pointer.drawnX || y != pointer.drawnY) {
    // Erased before drawing, since Draw would otherwise save the old pointer's pixels as
    // background where the two overlap.
    Erase();
    if (!Avoided(x, y)) Draw(x, y);
  } else if (Avoided(x, y)) {
    Erase();
  }
}

}  // namespace viewer
