// The library's start values from the BIOS and the setup utility's text
// screen routines.
#include "common/screen.h"

#include <gtest/gtest.h>

#include "platform/video/text_screen.h"

namespace {

using platform::video::TextScreenCells;

uint16_t CellAt(int column, int row) {
  return TextScreenCells()[static_cast<size_t>((row - 1) * platform::video::kTextColumns + column - 1)];
}

TEST(CommonScreen, InitCommonReadsTheBios) {
  platform::video::InitTextScreen();
  // The colour the text screen was left in: the first cell of the last line.
  TextScreenCells()[24 * 80] = 0x1E00 | 'x';
  common::InitCommon();
  const common::ScreenValues& v = common::screenValues;
  EXPECT_EQ(v.columnsMinusOne, platform::video::BiosColumns() - 1);
  EXPECT_EQ(v.rowsMinusOne, 24);
  EXPECT_EQ(v.windowLeft, 0);
  EXPECT_EQ(v.windowTop, 0);
  EXPECT_EQ(v.windowRight, 79);
  EXPECT_EQ(v.windowBottom, 24);
  EXPECT_EQ(v.textAttribute, 0x1E);
}

TEST(CommonScreen, WriteAtAndTheCursor) {
  platform::video::InitTextScreen();
  TextScreenCells()[24 * 80] = 0x1700;
  common::InitCommon();
  TextScreenCells()[5] = 0x4F41;
  common::ClearWindow();
  EXPECT_EQ(CellAt(6, 1), 0x1720);
  EXPECT_EQ(common::WhereX(), 1);
  EXPECT_EQ(common::WhereY(), 1);

  common::WriteAt(3, 2, "AB", 0x4E);
  EXPECT_EQ(CellAt(3, 2), 0x4E41);
  EXPECT_EQ(CellAt(4, 2), 0x4E42);
  common::WriteAt(0, 0, "C", 0x07);  // goes on after the text
  EXPECT_EQ(CellAt(5, 2), 0x0743);
  common::WriteAt(10, 0, "D", 0x07);  // on the cursor's row
  EXPECT_EQ(CellAt(10, 2), 0x0744);

  common::GotoXY(7, 4);
  EXPECT_EQ(common::WhereX(), 7);
  EXPECT_EQ(common::WhereY(), 4);
}

}  // namespace
