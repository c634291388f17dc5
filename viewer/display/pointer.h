// The mouse pointer of the interface. In the 256-colour interface the viewer
// draws it itself from the main loop (the driver's own pointer cannot draw in
// banked modes) through the interface set, in a driver coordinate space eight
// times finer than the screen; in the 16-colour interface every call goes to
// the driver, in screen pixels. Which one is used follows the interface set
// installed (SelectUiPrims).
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

struct PointerState {
  int16_t drawnX = -1, drawnY = -1;  // -1: not drawn
  int16_t hideCount = 1;
  // The rectangle the pointer keeps out of: x1 - 15, y1 - 15, x2, y2 (its
  // 16x16 square overlapping it counts as inside), while avoidActive.
  bool avoidActive = false;
  std::array<int16_t, 4> avoid{-1, -1, -1, -1};
  std::array<uint8_t, 256> saved{};  // the screen under the pointer, 16 bytes a row
  uint8_t savedColumns = 16;         // the bytes of each row given back
  int16_t x = 0, y = 0;              // screen position of the last PointerRead
};
extern PointerState pointer;

// Screen-mask words, then cursor-mask words; bit 15 the leftmost pixel.
extern const std::array<uint16_t, 32> pointerShape;

void PointerReset();
void PointerShow();
void PointerHide();
void PointerMoveTo(int16_t x, int16_t y);
void PointerRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The buttons; the position in screen pixels goes to pointer.x and pointer.y.
uint8_t PointerRead();
void PointerAvoid(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void PointerAllow();
// Hidden: erased. Moved or not drawn: drawn at the mouse unless inside the
// avoided rectangle. Resting inside it: erased.
void PointerUpdate();

}  // namespace viewer
