// Library start values read from the BIOS: text columns and rows, the text
// window and the current text colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

struct ScreenValues {
  int columnsMinusOne = 79;
  int rowsMinusOne = 24;
  int windowLeft = 0, windowTop = 0, windowRight = 79, windowBottom = 24;
  uint8_t textAttribute = 0x07;
};
extern ScreenValues screenValues;

// The common library's initialisation: screen values and timer set-up.
void InitCommon();

// Text screen routines of the setup utility, through the video BIOS.
// Columns and rows are 1-based.
void ClearWindow();  // the window in the start attribute, cursor to 1, 1
void GotoXY(int column, int row);
int WhereX();
int WhereY();
// Writes the text from (column, row) on, one character after the other; a
// column or row of 0 means the cursor's.
void WriteAt(int column, int row, std::string_view text, uint8_t attribute);

}  // namespace common
