// The mouse driver. The host reports motion in mickeys; the driver turns it
// into a position with the mickey ratio (mickeys per 8 pixels), keeping the
// remainders so slow motion is not lost, and holds it inside the range. The
// pointer is visible while the show counter is 0 (it starts at -1, hidden).
#include "platform/input/mouse.h"

#include <algorithm>

#include "platform/host.h"

namespace platform::input {
namespace {

// The range and ratio a reset sets, as the driver gives them for a 640x200
// screen.
constexpr int16_t kDefaultMaxX = 639;
constexpr int16_t kDefaultMaxY = 199;
constexpr int16_t kDefaultMickeysX = 8;
constexpr int16_t kDefaultMickeysY = 16;

// The driver's own arrow pointer (bit 15 is the leftmost pixel). The screen
// mask clears the arrow and a one-pixel outline around it.
constexpr std::array<uint16_t, 16> kArrow = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                             0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000, 0x0000};

constexpr std::array<uint16_t, 32> DefaultMasks() {
  std::array<uint16_t, 32> masks{};
  for (size_t row = 0; row < 16; ++row) {
    uint16_t outline = 0;
    for (size_t near = (row == 0 ? 0 : row - 1); near <= std::min<size_t>(row + 1, 15); ++near)
      outline |= static_cast<uint16_t>(kArrow[near] | (kArrow[near] << 1) | (kArrow[near] >> 1));
    masks[row] = static_cast<uint16_t>(~outline);
    masks[16 + row] = kArrow[row];
  }
  return masks;
}

struct MouseState {
  bool installed = false;
  int16_t x = 0, y = 0;
  int32_t remainderX = 0, remainderY = 0;  // mickeys x 8 not yet a whole pixel
  int16_t minX = 0, maxX = kDefaultMaxX, minY = 0, maxY = kDefaultMaxY;
  int16_t mickeysX = kDefaultMickeysX, mickeysY = kDefaultMickeysY;
  uint8_t buttons = 0;
  int showCounter = -1;
  int16_t hotX = 0, hotY = 0;
  std::array<uint16_t, 32> masks = DefaultMasks();
  bool hideRegionActive = false;
  int16_t hideLeft = 0, hideTop = 0, hideRight = 0, hideBottom = 0;
};
MouseState mouse;

int16_t Clamp(int32_t value, int16_t minimum, int16_t maximum) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, minimum, maximum));
}

void ResetDriver() {
  bool installed = mouse.installed;
  uint8_t buttons = mouse.buttons;  // the buttons stay as the hand holds them
  mouse = MouseState{};
  mouse.installed = installed;
  mouse.buttons = buttons;
  mouse.x = static_cast<int16_t>((mouse.minX + mouse.maxX + 1) / 2);
  mouse.y = static_cast<int16_t>((mouse.minY + mouse.maxY + 1) / 2);
}

// Whole pixels of the accumulated motion; the rest stays in the remainder.
int32_t TakePixels(int32_t& remainder, int32_t mickeys, int16_t ratio) {
  remainder += mickeys * 8;
  int32_t pixels = remainder / ratio;
  remainder -= pixels * ratio;
  return pixels;
}

}  // namespace

void InitMouse(bool installed) {
  mouse = MouseState{};
  mouse.installed = installed;
  ResetDriver();
}

bool MouseInstalled() { return mouse.installed; }

bool MouseReset() {
  if (!mouse.installed) return false;
  ResetDriver();
  return true;
}

void MouseSoftReset() {
  if (mouse.installed) ResetDriver();
}

void MouseShow() {
  if (!mouse.installed) return;
  if (mouse.showCounter < 0) ++mouse.showCounter;
  mouse.hideRegionActive = false;
}

void MouseHide() {
  if (mouse.installed) --mouse.showCounter;
}

uint8_t MouseRead(int16_t& x, int16_t& y) {
  PollInput();
  if (!mouse.installed) {
    x = y = 0;
    return 0;
  }
  x = mouse.x;
  y = mouse.y;
  return mouse.buttons;
}

void MouseMoveTo(int16_t x, int16_t y) {
  if (!mouse.installed) return;
  mouse.x = Clamp(x, mouse.minX, mouse.maxX);
  mouse.y = Clamp(y, mouse.minY, mouse.maxY);
}

void MouseRangeX(int16_t minimum, int16_t maximum) {
  if (!mouse.installed) return;
  mouse.minX = std::min(minimum, maximum);
  mouse.maxX = std::max(minimum, maximum);
  mouse.x = Clamp(mouse.x, mouse.minX, mouse.maxX);
}

void MouseRangeY(int16_t minimum, int16_t maximum) {
  if (!mouse.installed) return;
  mouse.minY = std::min(minimum, maximum);
  mouse.maxY = std::max(minimum, maximum);
  mouse.y = Clamp(mouse.y, mouse.minY, mouse.maxY);
}

void MouseSpeed(int16_t mickeysX, int16_t mickeysY) {
  if (!mouse.installed) return;
  // A ratio below 1 would mean infinite speed; the driver keeps 1.
  mouse.mickeysX = std::max<int16_t>(1, mickeysX);
  mouse.mickeysY = std::max<int16_t>(1, mickeysY);
  mouse.remainderX = mouse.remainderY = 0;
}

void MouseShape(int16_t hotX, int16_t hotY, const std::array<uint16_t, 32>& masks) {
  if (!mouse.installed) return;
  mouse.hotX = hotX;
  mouse.hotY = hotY;
  mouse.masks = masks;
}

void MouseHideInside(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!mouse.installed) return;
  mouse.hideRegionActive = true;
  mouse.hideLeft = std::min(left, right);
  mouse.hideRight = std::max(left, right);
  mouse.hideTop = std::min(top, bottom);
  mouse.hideBottom = std::max(top, bottom);
}

void MouseMotion(int32_t mickeysX, int32_t mickeysY) {
  if (!mouse.installed) return;
  mouse.x = Clamp(mouse.x + TakePixels(mouse.remainderX, mickeysX, mouse.mickeysX), mouse.minX, mouse.maxX);
  mouse.y = Clamp(mouse.y + TakePixels(mouse.remainderY, mickeysY, mouse.mickeysY), mouse.minY, mouse.maxY);
}

void MouseButtons(uint8_t buttons) { mouse.buttons = buttons & (kButtonLeft | kButtonRight | kButtonMiddle); }

void MouseSetPosition(int16_t x, int16_t y) {
  mouse.remainderX = mouse.remainderY = 0;
  MouseMoveTo(x, y);
}

int16_t MouseRangeRight() { return mouse.maxX; }

void MouseRatio(int16_t& mickeysX, int16_t& mickeysY) {
  mickeysX = mouse.mickeysX;
  mickeysY = mouse.mickeysY;
}

MousePointer CurrentPointer() {
  MousePointer pointer;
  pointer.visible = mouse.installed && mouse.showCounter == 0;
  // Inside the hide region the driver does not draw its pointer.
  if (mouse.hideRegionActive && mouse.x >= mouse.hideLeft && mouse.x <= mouse.hideRight && mouse.y >= mouse.hideTop &&
      mouse.y <= mouse.hideBottom)
    pointer.visible = false;
  pointer.x = mouse.x;
  pointer.y = mouse.y;
  pointer.hotX = mouse.hotX;
  pointer.hotY = mouse.hotY;
  pointer.masks = mouse.masks;
  pointer.hideRegionActive = mouse.hideRegionActive;
  pointer.hideLeft = mouse.hideLeft;
  pointer.hideTop = mouse.hideTop;
  pointer.hideRight = mouse.hideRight;
  pointer.hideBottom = mouse.hideBottom;
  return pointer;
}

}  // namespace platform::input
