// Text cells redrawn in a graphics mode: colours through the colour map, the
// BIOS font, and taller cells stretched for box-drawing characters.
#include "viewer/display/text_cells.h"

#include <gtest/gtest.h>

#include "platform/video/card.h"
#include "platform/video/video_bios.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {

class TextCells : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  void SetUp() override {
    platform::video::Registers r;
    r.ax = 0x4F02;
    r.bx = 0x101;  // 640x480, 256 colours: one bank holds the first 102 lines
    platform::video::Int10(r);
    InitDriver();
    graphics = GraphicsState{};
    graphics.currentMode.lineBytes = 640;
    graphics.writeRow = WriteRow8;
    graphics.cellHeight = 19;
    for (int i = 0; i < 16; ++i) textCells.textColourMap[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
    LoadRomFont();
  }
  // The rows of the cell at (0, 0) that hold any foreground pixel.
  static std::vector<int> ForegroundRows(uint8_t fg) {
    std::vector<int> rows;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 8; ++x)
        if (platform::video::VideoMemory()[y * 640 + x] == fg) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
};

TEST_F(TextCells, FullBlockFillsATallCell) {
  DrawTextCell(0, 0, 0x1FDB);  // white on blue, full block
  std::vector<int> all(19);
  for (int i = 0; i < 19; ++i) all[static_cast<size_t>(i)] = i;
  EXPECT_EQ(ForegroundRows(115), all);
}

TEST_F(TextCells, LettersKeepTheirMarginsInATallCell) {
  DrawTextCell(0, 0, 0x1F48);  // 'H'
  const std::vector<int> rows = ForegroundRows(115);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 1);
  EXPECT_LE(rows.back(), 16);
  // Everything else is the background colour.
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t pixel = platform::video::VideoMemory()[y * 640 + x];
      EXPECT_TRUE(pixel == 115 || pixel == 101) << x << "," << y;
    }
}

TEST_F(TextCells, ColoursMapToTheNearestEntry) {
  SaveTextColours();
  auto& dac = platform::video::Dac();
  for (auto& entry : dac) entry = {63, 63, 63};
  dac[9] = {0, 0, 0};
  dac[4] = {0, 0, 40};  // nearest to the text blue (0, 0, 42)
  MapTextColours(256);
  EXPECT_EQ(textCells.textColourMap[0], 9);
  EXPECT_EQ(textCells.textColourMap[1], 4);
  EXPECT_EQ(textCells.textColourMap[15], 0);  // white: the first of the equal entries
}

}  // namespace
}  // namespace viewer
