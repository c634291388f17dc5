/*
 * Draws text-mode character cells as pixels through the graphics row writer, in colours matched to
 * the sixteen text colours. SaveTextColours reads those colours from the BIOS, MapTextColours
 * finds the nearest DAC entry for each, and DrawTextCell looks its two colours up in that map. The
 * save must therefore come before the mapping, and the mapping before cells are drawn in matched
 * colours.
 */
#include "viewer/display/text_cells.h"

#include <algorithm>
#include <cstdlib>

#include "platform/video/video_bios.h"
#include "viewer/display/graphics.h"

namespace viewer {

TextCellState textCells;

namespace {

platform::video::Registers Call(uint16_t ax, uint16_t bx = 0, uint8_t* block = nullptr) {
  platform::video::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.block = block;
  platform::video::Int10(r);
  return r;
}

// Eight pixels of one glyph row: set bits in fg, the others in bg.
void PatternRow(uint16_t x, uint16_t y, uint8_t pattern, uint8_t fg, uint8_t bg) {
  uint8_t pixels[8];
  for (int i = 0; i < 8; ++i) pixels[i] = (pattern & (0x80 >> i)) ? fg : bg;
  graphics.writeRow(x, y, 8, pixels);
}

}  // namespace

void SaveTextColours() {
  uint8_t registers[17] = {};
  // The BIOS fills 17 bytes, sixteen palette registers and the overscan. Each register names a DAC
  // entry, so colour i is read through registers[i], not at i.
  Call(0x1009, 0, registers);
  for (int i = 0; i < 16; ++i) {
    platform::video::Registers r = Call(0x1015, registers[i]);
    textCells.savedColours[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(r.dx >> 8);      // DH red
    textCells.savedColours[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(r.cx >> 8);  // CH green
    textCells.savedColours[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(r.cx);       // CL blue
  }
  textCells.coloursSaved = true;
}

// entries may be at most 256: the BIOS writes three bytes for each into the block.
void MapTextColours(int entries) {
  std::array<uint8_t, 768> dac{};
  platform::video::Registers r;
  r.ax = 0x1017;
  r.bx = 0;
  r.cx = static_cast<uint16_t>(entries);
  r.block = dac.data();
  platform::video::Int10(r);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* c = &textCells.savedColours[static_cast<size_t>(3 * i)];
    int best = 0, bestDistance = 1 << 30;
    for (int j = 0; j < entries; ++j) {
      const uint8_t* p = &dac[static_cast<size_t>(3 * j)];
      // The largest channel difference counts: (10,20,30) against (12,20,25) gives 5. On a tie the
      // lower index stays.
      const int distance = std::max({std::abs(c[0] - p[0]), std::abs(c[1] - p[1]), std::abs(c[2] - p[2])});
      if (distance < bestDistance) {
        bestDistance = distance;
        best = j;
      }
    }
    textCells.textColourMap[static_cast<size_t>(i)] = static_cast<uint8_t>(best);
  }
  textCells.coloursSaved = false;
}

void LoadRomFont() { textCells.romFont = platform::video::FontAddress(6); }

void DrawTextCell(uint16_t x, uint16_t y, uint16_t cell) {
  if (!textCells.romFont) LoadRomFont();
  const uint8_t c = static_cast<uint8_t>(cell);
  // Cell 1F41h is character 41h with foreground 15 on background 1.
  const uint8_t fg = textCells.textColourMap[(cell >> 8) & 0x0F];
  const uint8_t bg = textCells.textColourMap[(cell >> 12) & 0x0F];
  const uint8_t* g = textCells.romFont + 16 * c;
  const int h = graphics.cellHeight;
  if (h <= 16) {
    for (int r = 0; r < 16; ++r) PatternRow(x, static_cast<uint16_t>(y + r), g[r], fg, bg);
    return;
  }
  // Taller cells: a row of margin above, the rest below; box-drawing
  // characters are stretched so lines and shades join the neighbouring cells.
  const bool box = c >= 0xB0 && c <= 0xDF;
  PatternRow(x, y, box ? g[1] : 0, fg, bg);
  for (int r = 0; r < 16; ++r) PatternRow(x, static_cast<uint16_t>(y + 1 + r), g[r], fg, bg);
  for (int i = 17; i < h; ++i) PatternRow(x, static_cast<uint16_t>(y + i), box ? g[(i % 2 == 0) ? 15 : 14] : 0, fg, bg);
}

}  // namespace viewer
