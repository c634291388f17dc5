// The interface logo as run-length code (tools/make_ui_logo.py writes it):
// each byte a grey level 0-15 in its low 4 bits and a count c in its high 4
// bits (c = 0: one pixel; c = 1: the next byte + 16 pixels; else c pixels).
// Runs go on across rows of 64 pixels, the bottom row first.
#pragma once

#include <cstdint>

namespace viewer {

inline constexpr int kUiLogoWidth = 64;
extern const uint16_t uiLogoRows;
extern const uint16_t uiLogoBytes;
extern const uint8_t uiLogo[];

}  // namespace viewer
