// Input while an image is shown: keys, and mouse buttons bound to keys.
#pragma once

#include <cstdint>

namespace viewer {

// The key code of a waiting key or a bound mouse button, or 0 for nothing;
// Shift counts only for keys the view has a Shift action for.
uint16_t ReadViewInput();
// The key a button alone is bound to (left, right or middle); 0 for none or
// for several buttons at once.
uint16_t BoundKey(uint8_t buttons, uint16_t left, uint16_t right, uint16_t middle);
// True when a key is waiting or (with the mouse in use) a button is down.
bool ViewInputWaiting();

}  // namespace viewer
