// The card's mode table and the palettes a mode set loads.
#pragma once

#include <array>
#include <cstdint>

#include "platform/video/card.h"

namespace platform::video {

// Mode numbers of the card's own modes past the VESA standard numbers.
inline constexpr uint16_t kMode1600x1200x4 = 0x120;
inline constexpr uint16_t kMode640x480x32 = 0x128;

// nullptr when the card has no mode of that number.
const ModeState* FindCardMode(uint16_t number);

// The attribute controller's registers 0..15 after a mode set.
std::array<uint8_t, 16> DefaultAttributePalette();
// The DAC after a mode set: eightBit for the 256-colour and direct-colour
// modes, otherwise the 64 colours of the EGA palette (then the rest as for
// 256 colours).
std::array<Rgb6, 256> DefaultDac(bool eightBit);

}  // namespace platform::video
