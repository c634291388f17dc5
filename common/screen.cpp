// The library's start values from the BIOS data area and the text screen.
#include "common/screen.h"

#include "common/sound.h"
#include "platform/video/text_screen.h"

namespace common {

ScreenValues screenValues;

void InitCommon() {
  using namespace platform::video;
  ScreenValues values;
  values.columnsMinusOne = BiosColumns() - 1;
  const int rows = BiosRowsMinusOne();
  // Old BIOSes leave the row count at 0 or at rubbish: 25 lines then.
  values.rowsMinusOne = rows < 24 || rows >= 96 ? 24 : rows;
  values.windowRight = values.columnsMinusOne;
  values.windowBottom = values.rowsMinusOne;
  // The colour the text screen was left in: the first cell of the last line.
  const size_t lastLine = static_cast<size_t>(values.rowsMinusOne) * static_cast<size_t>(values.columnsMinusOne + 1);
  const TextCells& cells = TextScreenCells();
  if (lastLine < cells.size()) values.textAttribute = static_cast<uint8_t>(cells[lastLine] >> 8);
  screenValues = values;
  InitTimer();
}

void ClearWindow() {
  using namespace platform::video;
  const ScreenValues& v = screenValues;
  for (int row = v.windowTop; row <= v.windowBottom; ++row) {
    SetCursor(v.windowLeft, row);
    WriteCharAttr(' ', v.textAttribute, v.windowRight - v.windowLeft + 1);
  }
  SetCursor(v.windowLeft, v.windowTop);
}

void GotoXY(int column, int row) { platform::video::SetCursor(column - 1, row - 1); }

int WhereX() {
  int column = 0, row = 0;
  platform::video::GetCursor(column, row);
  return column + 1;
}

int WhereY() {
  int column = 0, row = 0;
  platform::video::GetCursor(column, row);
  return row + 1;
}

void WriteAt(int column, int row, std::string_view text, uint8_t attribute) {
  if (column == 0) column = WhereX();
  if (row == 0) row = WhereY();
  for (char c : text) {
    GotoXY(column++, row);
    platform::video::WriteCharAttr(static_cast<uint8_t>(c), attribute, 1);
  }
  // The cursor stands after the text, where the next write goes on.
  GotoXY(column, row);
}

}  // namespace common
