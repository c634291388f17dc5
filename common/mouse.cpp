// The mouse driver calls of the common library.
#include "common/mouse.h"

#include "platform/input/mouse.h"

namespace common {

// Position of the last MouseRead, shared with the interface's pointer code.
int16_t mouseX = 0, mouseY = 0;

bool MousePresent() {
  // An empty interrupt vector means no driver: calling it would crash.
  if (!platform::input::MouseInstalled()) return false;
  return platform::input::MouseReset();
}

void MouseSoftReset() { platform::input::MouseSoftReset(); }
void MouseShow() { platform::input::MouseShow(); }
void MouseHide() { platform::input::MouseHide(); }

void MouseRange(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax) {
  platform::input::MouseRangeX(xMin, xMax);
  platform::input::MouseRangeY(yMin, yMax);
}

uint8_t MouseRead() {
  // Without a driver no button is ever down.
  if (!platform::input::MouseInstalled()) return 0;
  return platform::input::MouseRead(mouseX, mouseY);
}

void MouseMoveTo(int16_t x, int16_t y) { platform::input::MouseMoveTo(x, y); }
void MouseSpeed(int16_t mickeysX, int16_t mickeysY) { platform::input::MouseSpeed(mickeysX, mickeysY); }

void MouseShape(int16_t hotX, int16_t hotY, const std::array<uint16_t, 32>& masks) {
  platform::input::MouseShape(hotX, hotY, masks);
}

void MouseHideInside(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  platform::input::MouseHideInside(left, top, right, bottom);
}

}  // namespace common
