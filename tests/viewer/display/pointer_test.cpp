// The interface's own pointer over one-byte pixels: drawn where the mouse is,
// clipped at the right edge, and the screen under it given back exactly.
#include "viewer/display/pointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/video/card.h"
#include "platform/video/video_bios.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/option_variables.h"

namespace viewer {
namespace {

namespace video = platform::video;

class PointerTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  std::vector<uint8_t> before;

  void SetUp() override {
    video::Registers r;
    r.ax = 0x4F02;
    r.bx = 0x101;  // 640x480, 256 colours
    video::Int10(r);
    InitDriver();
    driver.bankSwitch = [](uint8_t bank) { video::SetBank(bank); };
    SwitchBank(0);
    graphics.currentMode.lineBytes = 640;
    graphics.currentMode.colourClass = 3;
    graphics.screenWidth = 640;
    graphics.screenHeight = 480;
    graphics.writeRow = WriteRow8;
    graphics.clearRow = ClearRow8;
    options.INTERFACE_256_COLORS = true;
    for (uint32_t i = 0; i < 640 * 480; ++i) video::VideoMemory()[i] = static_cast<uint8_t>(100 + i % 7);
    before.assign(video::VideoMemory(), video::VideoMemory() + 640 * 480);
    PointerReset();
    PointerRange(0, 0, 639, 479);
  }
  static uint8_t Pixel(uint32_t x, uint32_t y) { return video::VideoMemory()[y * 640 + x]; }
  bool ScreenAsBefore() const { return std::equal(before.begin(), before.end(), video::VideoMemory()); }
};

TEST_F(PointerTest, DrawnAtTheMouseAndErasedExactly) {
  PointerMoveTo(200, 100);
  PointerShow();
  EXPECT_EQ(pointer.drawnX, 200);
  EXPECT_EQ(Pixel(200, 100), 15);  // the tip
  EXPECT_EQ(Pixel(201, 101), 15);
  EXPECT_EQ(Pixel(202, 101), 0);   // the outline beside it
  PointerHide();
  EXPECT_EQ(pointer.drawnX, -1);
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, AtTheRightEdgeOnlyTheColumnsOnTheScreen) {
  PointerMoveTo(630, 100);
  PointerShow();
  EXPECT_EQ(pointer.savedColumns, 10);
  EXPECT_EQ(Pixel(630, 100), 15);
  // The line after 100 starts right after column 639: untouched.
  for (uint32_t y = 100; y < 116; ++y) EXPECT_EQ(Pixel(0, y + 1), before[(y + 1) * 640]) << y;
  PointerHide();
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, AvoidedRectangleHidesIt) {
  PointerMoveTo(200, 100);
  PointerShow();
  // The 16x16 square overlaps a rectangle that starts 10 pixels to the right.
  PointerAvoid(210, 105, 300, 200);
  EXPECT_EQ(pointer.drawnX, -1);
  EXPECT_TRUE(ScreenAsBefore());
  PointerAllow();
  EXPECT_EQ(pointer.drawnX, 200);
}

}  // namespace
}  // namespace viewer
