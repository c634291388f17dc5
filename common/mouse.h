// The mouse driver calls of the common library.
#pragma once

#include <array>
#include <cstdint>

namespace common {

extern int16_t mouseX, mouseY;  // position of the last MouseRead

bool MousePresent();
void MouseSoftReset();
void MouseShow();
void MouseHide();
void MouseRange(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax);
uint8_t MouseRead();  // button bits: 0 left, 1 right, 2 middle
void MouseMoveTo(int16_t x, int16_t y);
void MouseSpeed(int16_t mickeysX, int16_t mickeysY);
void MouseShape(int16_t hotX, int16_t hotY, const std::array<uint16_t, 32>& masks);
void MouseHideInside(int16_t left, int16_t top, int16_t right, int16_t bottom);

}  // namespace common
