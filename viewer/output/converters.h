// The pixel converters of the output stage other than the 256-colour
// reductions (hq_palette.h). Each converts the eight rowBuffers of the group
// in place from the source layout of imageInfo.colourCode into the display's
// pixels; BeginOutput installs one as output.convertRows. Rows are
// imageInfo.width pixels (after ReduceColumns when scaling).
#pragma once

#include <cstdint>

namespace viewer {

// Grey of a source pixel: (16 B + 72 G + 40 R) div 128, a 15-bit word with
// its 5-bit components times 8.
uint8_t GreyOfTrue(uint8_t blue, uint8_t green, uint8_t red);
uint8_t GreyOfHicolor(uint16_t word);

void KeepPixels();
// Palette and 15-bit sources on a truecolor display (rows grow, so they run
// from the last pixel to the first).
void PaletteToBgr();
void PaletteToRgb();
void HicolorToBgr();
void HicolorToRgb();
void TrueToBgr();
void TrueToRgb();
// Hicolor displays.
void Hicolor15To16();
void TrueToHicolor15();
void TrueToHicolor16();
void TrueToHicolor15Dither();
void TrueToHicolor16Dither();
// Grey displays.
void HicolorToGrey256();
void TrueToGrey256();
void HicolorToGrey16();
void TrueToGrey16();
void PaletteToGrey16();
// Previews in 16 greys: one row per group at one eighth, two rows per group
// at one quarter. A last group of columns narrower than 8 (or 4) averages only
// the pixels the row has.
void PaletteToPreview8();
void HicolorToPreview8();
void TrueToPreview8();
void PaletteToPreview4();
void HicolorToPreview4();
void TrueToPreview4();
// Row-placed previews for decoders that place their own rows (interlaced
// GIF): every one of the eight buffers is reduced, by 8 or by 4.
void PaletteToPlacedPreview8();
void PaletteToPlacedPreview4();

}  // namespace viewer
