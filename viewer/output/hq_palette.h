// 256 colours for hicolor and truecolor images: the fixed 3-3-2 colour cube
// with a 2 x 2 ordered dither, or the image's own palette and colour map read
// from its companion file "<name>.256". The cube and the map also serve the
// JPEG decoder's classes 3 and 11.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

inline constexpr uint32_t kHqMapBytes = 32768;
inline constexpr uint32_t kHqCompanionBytes = 768 + 1022;

// Fills the display palette with the cube (6-bit values), sets displayColours
// to 256 and the interface colours to 255, 255, 0. Declared with the other
// palettes in display_palette.h as well.
void Palette332();

// Reads "<name>.256" next to the image (name is the image's DOS path): its
// palette becomes the display palette (6-bit) and its decision tree fills the
// colour map, indexed by R5 * 1024 + G5 * 32 + B5. False, with no map, when
// the file is missing, not exactly kHqCompanionBytes long, unreadable, holds a
// tree that leaves its 511 nodes or loops, or memory is short. Sets
// output.hqPaletteReady on success.
bool BuildHqPalette(const std::string& imageName);
// The colour map while one exists (from BuildHqPalette to FreeHqMap), else null.
const uint8_t* HqMap();
// Frees the map (EndOutput, and the next build).
void FreeHqMap();

// Converters of output mode 3 (and 11 without a map).
void TrueTo332();
void HicolorTo332();
// Converters of output mode 11 with a map.
void TrueToHq();
void HicolorToHq();

}  // namespace viewer
