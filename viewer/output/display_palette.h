// The display palette and the colours in which the interface draws over an
// image. The palette is imageInfo.palette: decoders fill it with 8-bit values,
// the output stage turns it into the display's 6-bit palette.
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

struct InterfaceColours {
  uint32_t drawColour = 0;  // text over the image; 0 means "choose again"
  uint32_t markColour = 0;
  uint32_t backColour = 0;
};
extern InterfaceColours interfaceColours;

// Grey of a palette entry: (30 r + 59 g + 11 b) div 100.
uint8_t GreyOf(int index);
extern std::array<uint8_t, 256> greyOfIndex;

void MakeGreyPalette();
void MakeGreyIndex();
void Grey16Palette();
void GreyRampPalette();
void Palette332();
void PaletteTo6Bit();
void ChooseTextColours();
// ChooseTextColours unless interface colours are chosen already.
void EnsureTextColours();
// Loads the palette into the card (identity attribute registers, then
// displayColours DAC registers) when the display has a palette.
void LoadDisplayPalette();

}  // namespace viewer
