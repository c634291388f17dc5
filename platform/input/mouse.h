// The mouse driver (interrupt 33h): buttons, position in driver coordinates,
// range, mickey ratio, show/hide, hide region and pointer shape. Hosts report
// relative motion in mickeys, so moving is never stopped at a window edge.
#pragma once

#include <array>
#include <cstdint>

namespace platform::input {

inline constexpr uint8_t kButtonLeft = 0x01;
inline constexpr uint8_t kButtonRight = 0x02;
inline constexpr uint8_t kButtonMiddle = 0x04;

// installed false: no driver (the interrupt vector is 0000:0000).
void InitMouse(bool installed);

bool MouseInstalled();
// Function 0: resets the driver; returns whether it answered.
bool MouseReset();
void MouseSoftReset();                   // 21h
void MouseShow();                        // 1
void MouseHide();                        // 2
uint8_t MouseRead(int16_t& x, int16_t& y);  // 3
void MouseMoveTo(int16_t x, int16_t y);  // 4
void MouseRangeX(int16_t minimum, int16_t maximum);  // 7
void MouseRangeY(int16_t minimum, int16_t maximum);  // 8
void MouseSpeed(int16_t mickeysX, int16_t mickeysY);  // 0Fh, mickeys per 8 pixels
void MouseShape(int16_t hotX, int16_t hotY, const std::array<uint16_t, 32>& masks);  // 9
void MouseHideInside(int16_t left, int16_t top, int16_t right, int16_t bottom);  // 10h

// Host side.
void MouseMotion(int32_t mickeysX, int32_t mickeysY);
void MouseButtons(uint8_t buttons);
void MouseSetPosition(int16_t x, int16_t y);
// The right end of the range the program set (a host's measure of how many
// driver units a screen pixel is).
int16_t MouseRangeRight();
// The mickey ratio the program set (mickeys per 8 pixels, each axis).
void MouseRatio(int16_t& mickeysX, int16_t& mickeysY);

// What a host needs to draw the pointer.
struct MousePointer {
  bool visible = false;
  int16_t x = 0, y = 0;
  int16_t hotX = 0, hotY = 0;
  std::array<uint16_t, 32> masks{};
  bool hideRegionActive = false;
  int16_t hideLeft = 0, hideTop = 0, hideRight = 0, hideBottom = 0;
};
MousePointer CurrentPointer();

}  // namespace platform::input
