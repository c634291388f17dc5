// The captured text screen redrawn in a graphics mode: the text colours mapped
// to the nearest palette entries and each cell drawn with the BIOS 8x16 font,
// stretched over taller cells.
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

struct TextCellState {
  std::array<uint8_t, 48> savedColours{};  // 16 x (r, g, b), 6-bit
  bool coloursSaved = false;
  std::array<uint8_t, 16> textColourMap{};
  const uint8_t* romFont = nullptr;
};
extern TextCellState textCells;

// In text mode: the 16 text colours as the attribute registers select them.
void SaveTextColours();
// In the graphics mode: each text colour's nearest palette entry among the
// first `entries` (largest component difference; the first wins ties).
void MapTextColours(int entries);
void LoadRomFont();
// One text-screen word (character low, attribute high) at (x, y), cellHeight
// rows high, in the 16-colour or 8-bit pixel format of the mode on screen.
void DrawTextCell(uint16_t x, uint16_t y, uint16_t cell);

}  // namespace viewer
