// The software pointer is 16x16 pixels drawn over one-byte pixels with the
// interface set: the outline in colour 0 where the screen mask is clear, the
// body in colour 15. Near the right edge only the columns on the screen are
// drawn, saved and given back; rows below the screen are left out.
#include "viewer/display/pointer.h"

#include <algorithm>

#include "common/mouse.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/output/output_codes.h"

namespace viewer {

PointerState pointer;

const std::array<uint16_t, 32> pointerShape = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x04FF, 0x0C7F, 0x3C3F,
    0x3C1F, 0x1C0F, 0x0C1F, 0x043F, 0x00FF, 0x07FF, 0x0FFF, 0x3FFF,
    0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xF200, 0xC300, 0x0380,
    0x83C0, 0xC3E0, 0xE3C0, 0xF300, 0xF800, 0xF000, 0xC000, 0x0000};

namespace {

constexpr int kSize = 16;
// Driver coordinates per screen pixel of the software pointer.
constexpr int kScale = 8;

bool SoftwarePointer() { return UiPrims256(); }

void Erase() {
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
  if (x < 0 || y < 0 || x >= graphics.screenWidth) return;
  // Only over one-byte pixels (the interface's own format): in the other
  // formats of image modes colours 0 and 15 are no black and white.
  const uint16_t colourClass = graphics.currentMode.colourClass;
  if (colourClass != kClass256Other && colourClass != kClass256) return;
  const int columns = std::min(graphics.screenWidth - x, kSize);
  const auto keep = static_cast<uint16_t>(0xFFFF << (kSize - columns));
  pointer.savedColumns = static_cast<uint8_t>(columns);
  for (int i = 0; i < kSize; ++i) {
    const int row = y + i;
    if (row >= graphics.screenHeight) break;
    const auto px = static_cast<uint16_t>(x), py = static_cast<uint16_t>(row);
    uiPrims.readSpan(px, py, static_cast<uint16_t>(columns), &pointer.saved[static_cast<size_t>(kSize * i)]);
    const uint16_t screenMask = pointerShape[static_cast<size_t>(i)];
    const uint16_t cursorMask = pointerShape[static_cast<size_t>(kSize + i)];
    uiPrims.patternRow16(px, py, static_cast<uint16_t>((~screenMask ^ cursorMask) & keep), 0);
    uiPrims.patternRow16(px, py, static_cast<uint16_t>(cursorMask & keep), 15);
  }
  uiPrims.finishDrawing();
  pointer.drawnX = x;
  pointer.drawnY = y;
}

bool Avoided(int16_t x, int16_t y) {
  const auto& a = pointer.avoid;
  return pointer.avoidActive && x >= a[0] && x <= a[2] && y >= a[1] && y <= a[3];
}

int16_t ToDriver(int16_t v) { return SoftwarePointer() ? static_cast<int16_t>(v * kScale) : v; }

}  // namespace

void PointerReset() {
  common::MouseSoftReset();
  pointer.hideCount = 1;
  pointer.drawnX = pointer.drawnY = -1;
  pointer.avoidActive = false;
  pointer.avoid = {-1, -1, -1, -1};
  if (SoftwarePointer()) {
    // A ratio of 1 mickey per 8 driver coordinates both ways: one mickey
    // moves the pointer by one screen pixel.
    common::MouseSpeed(1, 1);
  } else {
    common::MouseShape(-1, -1, pointerShape);
  }
}

void PointerShow() {
  if (!SoftwarePointer()) {
    common::MouseShow();
    return;
  }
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

void PointerMoveTo(int16_t x, int16_t y) { common::MouseMoveTo(ToDriver(x), ToDriver(y)); }

void PointerRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  common::MouseRange(ToDriver(x1), ToDriver(y1), ToDriver(x2), ToDriver(y2));
}

uint8_t PointerRead() {
  const uint8_t buttons = common::MouseRead();
  const int scale = SoftwarePointer() ? kScale : 1;
  pointer.x = static_cast<int16_t>(common::mouseX / scale);
  pointer.y = static_cast<int16_t>(common::mouseY / scale);
  return buttons;
}

void PointerAvoid(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!SoftwarePointer()) {
    common::MouseHideInside(x1, y1, x2, y2);
    return;
  }
  // Signed, so that a rectangle near the top or left edge starts above or
  // left of the screen; whether it is active is a flag of its own.
  pointer.avoid = {static_cast<int16_t>(int{x1} - (kSize - 1)), static_cast<int16_t>(int{y1} - (kSize - 1)), x2, y2};
  pointer.avoidActive = true;
  PointerUpdate();
}

void PointerAllow() {
  if (!SoftwarePointer()) {
    common::MouseShow();
    return;
  }
  pointer.avoidActive = false;
  pointer.avoid = {-1, -1, -1, -1};
  PointerUpdate();
}

void PointerUpdate() {
  if (!SoftwarePointer()) return;
  if (pointer.hideCount > 0) {
    Erase();
    return;
  }
  PointerRead();
  const int16_t x = pointer.x, y = pointer.y;
  if (pointer.drawnX < 0 || x != pointer.drawnX || y != pointer.drawnY) {
    Erase();
    if (!Avoided(x, y)) Draw(x, y);
  } else if (Avoided(x, y)) {
    Erase();
  }
}

}  // namespace viewer
