// The interface set: nine drawing routines for the 640x480 interface modes,
// one variant for the 16-colour planar mode (through the graphics
// controller) and one for the 256-colour banked mode (a bank switch exactly
// when the window address wraps, also inside a run, a line or a pattern);
// the colour roles the screens draw with, and the interface palette.
#pragma once

#include <cstdint>

namespace viewer {

struct UiPrims {
  uint8_t (*getPixel)(uint16_t x, uint16_t y);
  void (*putPixel)(uint16_t x, uint16_t y, uint8_t colour);
  // count one-byte pixels of the screen row into buffer.
  void (*readSpan)(uint16_t x, uint16_t y, uint16_t count, uint8_t* buffer);
  // The pixels of the 1 bits in colour (bit 7, resp. bit 15, at x); 0 bits
  // leave the screen as it is.
  void (*patternRow8)(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour);
  void (*patternRow16)(uint16_t x, uint16_t y, uint16_t bits, uint8_t colour);
  void (*vLine)(uint16_t x, uint16_t y, uint16_t length, uint8_t colour);
  void (*hLine)(uint16_t x, uint16_t y, uint16_t length, uint8_t colour);
  void (*fillBox)(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint8_t colour);
  // The adapter back in its normal write state.
  void (*finishDrawing)();
};
extern UiPrims uiPrims;

// Palette indices of the interface's colour roles.
struct UiColours {
  uint8_t listName, listInfo, taggedBack, markerName, markerInfo, markerBar;
  uint8_t labelText, pathText, pathShadow, hotLetter, switchValue, optionOn, optionOff;
  uint8_t modeLine, memoryLine, hintLine;
};
extern UiColours uiColours;

// Installs the routine set and the colour roles of the 256-colour (use256)
// or the 16-colour interface.
void SelectUiPrims(bool use256);
// Whether the routines installed are the 256-colour ones.
bool UiPrims256();
// The frame colour of a ramp base (16, 32, 48, 64) and a level (3 .. 15):
// base + level in the 256-colour interface, the grey level in the other.
uint8_t RampColour(uint8_t ramp, uint8_t level);

// The 256-colour interface palette over the 16 greys: four 16-step ramps and
// eight fixed colours, 88 entries in use (6-bit values, into the display
// palette the graphics module loads).
void SetUiPalette();

}  // namespace viewer
