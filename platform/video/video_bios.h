// The video BIOS services (interrupt 10h) the programs call.
#pragma once

#include <cstdint>

namespace platform::video {

// AH = 00h: sets a standard mode and clears the screen. A mode the card does
// not have changes nothing.
void BiosSetMode(uint8_t mode);
// AH = 0Fh: the current mode.
uint8_t BiosGetMode();

}  // namespace platform::video
