#include "platform/video/text_screen.h"

#include <cstddef>

#include "platform/host.h"

namespace platform::video {
namespace {

constexpr uint16_t kBlankCell = 0x0720;  // blank, light grey on black

struct TextScreenState {
  TextCells cells{};
  int column = 0;
  int row = 0;
};
TextScreenState screen;

uint16_t& Cell(int column, int row) { return screen.cells[static_cast<size_t>(row * kTextColumns + column)]; }

}  // namespace

void InitTextScreen() {
  screen = TextScreenState{};
  screen.cells.fill(kBlankCell);
}

TextCells& TextScreenCells() { return screen.cells; }

void SetCursor(int column, int row) {
  if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) return;
  screen.column = column;
  screen.row = row;
}

void GetCursor(int& column, int& row) {
  column = screen.column;
  row = screen.row;
}

void WriteCharAttr(uint8_t character, uint8_t attribute, int count) {
  int position = screen.row * kTextColumns + screen.column;
  for (int i = 0; i < count && position < kTextColumns * kTextRows; ++i, ++position)
    screen.cells[static_cast<size_t>(position)] = static_cast<uint16_t>(character | attribute << 8);
  ScreenChanged();
}

void ScrollUp(int lines, uint8_t attribute) {
  const uint16_t blank = static_cast<uint16_t>(' ' | attribute << 8);
  if (lines <= 0 || lines >= kTextRows) {
    screen.cells.fill(blank);
  } else {
    for (int row = 0; row < kTextRows; ++row)
      for (int column = 0; column < kTextColumns; ++column)
        Cell(column, row) = row + lines < kTextRows ? Cell(column, row + lines) : blank;
  }
  ScreenChanged();
}

void Teletype(uint8_t character) {
  switch (character) {
    case '\r':
      screen.column = 0;
      return;
    case '\n':
      break;
    case '\b':
      if (screen.column > 0) --screen.column;
      return;
    case '\a':
      return;
    default:
      // Teletype output keeps the attribute the cell already has.
      Cell(screen.column, screen.row) =
          static_cast<uint16_t>((Cell(screen.column, screen.row) & 0xFF00) | character);
      if (++screen.column < kTextColumns) {
        ScreenChanged();
        return;
      }
      screen.column = 0;
      break;
  }
  if (++screen.row == kTextRows) {
    screen.row = kTextRows - 1;
    ScrollUp(1, static_cast<uint8_t>(Cell(0, kTextRows - 1) >> 8));
  }
  ScreenChanged();
}

int BiosColumns() { return kTextColumns; }
int BiosRowsMinusOne() { return kTextRows - 1; }

}  // namespace platform::video
