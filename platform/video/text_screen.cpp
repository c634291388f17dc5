// The BIOS text services work on the card's text memory; this module keeps
// only what the BIOS data area holds for them: the cursor and the row count.
#include "platform/video/text_screen.h"

#include <cstddef>

#include "platform/host.h"
#include "platform/video/card.h"

namespace platform::video {
namespace {

// Applies cursor moves, character output and scrolling straight to the card's text memory, with
// one shared state for cursor and row count. The cursor stays inside the current rows: SetCursor
// refuses other positions, SetTextRows pulls the row up, and Teletype scrolls at the bottom.
// Functions that change cells report it with ScreenChanged, except InitTextScreen.
constexpr uint16_t kBlankCell = 0x0720;  // blank, light grey on black

struct TextScreenState {
  int column = 0;
  int row = 0;
  int rows = kTextRows;
};
TextScreenState screen;

uint16_t& Cell(int column, int row) { return TextMemory()[static_cast<size_t>(row * kTextColumns + column)]; }

}  // namespace

void InitTextScreen() {
  screen = TextScreenState{};
  TextMemory().fill(kBlankCell);
}

TextCells& TextScreenCells() { return TextMemory(); }

// Any value but 50 gives 25 rows. The cells stay as they are; a cursor on row 40 moves to row 24
// when the screen shrinks to 25.
void SetTextRows(int rows) {
  screen.rows = rows == kTextRowsMaximum ? kTextRowsMaximum : kTextRows;
  if (screen.row >= screen.rows) screen.row = screen.rows - 1;
}

// A position off the screen leaves the cursor where it was. Teletype's test for the last row
// relies on the row staying below screen.rows.
void SetCursor(int column, int row) {
  if (column < 0 || column >= kTextColumns || row < 0 || row >= screen.rows) return;
  screen.column = column;
  screen.row = row;
}

void GetCursor(int& column, int& row) {
  column = screen.column;
  row = screen.row;
}

// The run continues on the next row but stops at the end of the screen without scrolling: at
// column 78 of row 24, a count of 5 writes two cells.
void WriteCharAttr(uint8_t character, uint8_t attribute, int count) {
  int position = screen.row * kTextColumns + screen.column;
  const int end = screen.rows * kTextColumns;
  for (int i = 0; i < count && position < end; ++i, ++position)
    TextMemory()[static_cast<size_t>(position)] = static_cast<uint16_t>(character | attribute << 8);
  ScreenChanged();
}

void ScrollUp(int lines, uint8_t attribute) {
  const uint16_t blank = static_cast<uint16_t>(' ' | attribute << 8);
  const int rows = screen.rows;
  if (lines <= 0 || lines >= rows) {
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < kTextColumns; ++column) Cell(column, row) = blank;
  } else {
    // Rows are copied from the top down, so each source row is read before it is overwritten.
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < kTextColumns; ++column)
        Cell(column, row) = row + lines < rows ? Cell(column, row + lines) : blank;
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
  // A line feed keeps its column, while a full row arrives here with column 0. The new bottom row
  // takes its attribute from the first cell of the old one, read before the scroll moves it.
  if (++screen.row == screen.rows) {
    screen.row = screen.rows - 1;
    ScrollUp(1, static_cast<uint8_t>(Cell(0, screen.rows - 1) >> 8));
  }
  ScreenChanged();
}

int BiosColumns() { return kTextColumns; }
int BiosRowsMinusOne() { return screen.rows - 1; }

}  // namespace platform::video
