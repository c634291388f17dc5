// The interface's pointer: in the 256-colour interface its own, drawn through
// the interface set where the mouse is, clipped at the right and bottom edges,
// and the screen under it given back exactly; in the 16-colour interface the
// driver's, every call going to it. Which one follows the set installed.
#include "viewer/display/pointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/mouse.h"
#include "platform/input/mouse.h"
#include "platform/video/card.h"
#include "support/test_support.h"
#include "support/ui_screen.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"

namespace viewer {
namespace {

namespace video = platform::video;
namespace ts = testing_support;

// What the routines were asked to do, for the tests that follow the calls.
std::vector<uint16_t> rowsWritten;  // the count of each row given back
int spansRead = 0, patternsDrawn = 0;

void RecordWriteRow(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  rowsWritten.push_back(count);
  WriteRow8(x, y, count, source);
}

class PointerTest : public ::testing::Test {
 protected:
  ts::TempDir dir;
  ts::VirtualPc pc{"C=" + dir.path()};
  std::vector<uint8_t> before;

  void SetUp() override {
    ts::SetUiScreen(true);
    options.INTERFACE_256_COLORS = true;
    for (uint32_t i = 0; i < 640 * 480; ++i) video::VideoMemory()[i] = static_cast<uint8_t>(100 + i % 7);
    // Past the last line too: nothing may be drawn there.
    std::fill(video::VideoMemory() + 640 * 480, video::VideoMemory() + 640 * 500, uint8_t{77});
    before.assign(video::VideoMemory(), video::VideoMemory() + 640 * 500);
    PointerReset();
    PointerRange(0, 0, 639, 479);
    rowsWritten.clear();
  }
  static uint8_t Pixel(uint32_t x, uint32_t y) { return video::VideoMemory()[y * 640 + x]; }
  bool ScreenAsBefore() const { return std::equal(before.begin(), before.end(), video::VideoMemory()); }
  // The pointer's pixel at column c of row i, drawn over what was there.
  int Shape(int c, int i, uint8_t under) const {
    const auto bit = static_cast<uint16_t>(0x8000 >> c);
    if (pointerShape[static_cast<size_t>(16 + i)] & bit) return 15;
    if (~pointerShape[static_cast<size_t>(i)] & bit) return 0;
    return under;
  }
};

TEST_F(PointerTest, DrawnAtTheMouseAndErasedExactly) {
  PointerMoveTo(200, 100);
  PointerShow();
  EXPECT_EQ(pointer.drawnX, 200);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 16; ++c)
      ASSERT_EQ(Pixel(200 + c, 100 + i), Shape(c, i, before[(100u + i) * 640 + 200 + c])) << c << "," << i;
  PointerHide();
  EXPECT_EQ(pointer.drawnX, -1);
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, AtTheRightEdgeOnlyItsLeftmostTenColumns) {
  graphics.writeRow = RecordWriteRow;
  PointerMoveTo(630, 100);
  PointerShow();
  EXPECT_EQ(pointer.savedColumns, 10);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 10; ++c)
      ASSERT_EQ(Pixel(630 + c, 100 + i), Shape(c, i, before[(100u + i) * 640 + 630 + c])) << c << "," << i;
    // The line below starts right after column 639: untouched.
    EXPECT_EQ(Pixel(0, 101 + i), before[(101u + i) * 640]) << i;
  }
  PointerHide();
  EXPECT_EQ(rowsWritten, std::vector<uint16_t>(16, 10));
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, RowsBelowTheScreenAreNotDrawn) {
  graphics.writeRow = RecordWriteRow;
  PointerMoveTo(300, 470);
  PointerShow();
  EXPECT_EQ(Pixel(300, 470), 15);
  EXPECT_TRUE(std::equal(before.begin() + 640 * 480, before.end(), video::VideoMemory() + 640 * 480));
  PointerHide();
  EXPECT_EQ(rowsWritten.size(), 10u);
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, DrawnThroughTheInterfaceSet) {
  spansRead = patternsDrawn = 0;
  uiPrims.readSpan = [](uint16_t x, uint16_t y, uint16_t count, uint8_t* buffer) {
    ++spansRead;
    for (uint16_t i = 0; i < count; ++i) buffer[i] = Pixel(x + i, y);
  };
  uiPrims.patternRow16 = [](uint16_t, uint16_t, uint16_t, uint8_t) { ++patternsDrawn; };
  PointerMoveTo(200, 100);
  PointerShow();
  EXPECT_EQ(spansRead, 16);
  EXPECT_EQ(patternsDrawn, 32);
  EXPECT_TRUE(ScreenAsBefore());  // nothing else drew
  SelectUiPrims(true);
}

TEST_F(PointerTest, OneMickeyIsOneScreenPixel) {
  PointerMoveTo(100, 100);
  platform::input::MouseMotion(2, 3);
  PointerRead();
  EXPECT_EQ(pointer.x, 102);
  EXPECT_EQ(pointer.y, 103);
  EXPECT_EQ(common::mouseX, 102 * 8);
}

struct AvoidCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  int16_t mouseX, mouseY;
  bool drawn;
};

TEST_F(PointerTest, AvoidedRectangleHidesItWhenTheSquaresOverlap) {
  const AvoidCase cases[] = {
      {"TenPixelsRight", 210, 105, 300, 200, 200, 100, false},
      {"FarAway", 300, 300, 400, 400, 200, 100, true},
      // x1 - 15 = -1 is a rectangle from the left edge, not "none".
      {"FromColumn14", 14, 14, 100, 100, 5, 5, false},
      {"NearTheTop", 100, 3, 200, 50, 95, 0, false},
      {"NearTheLeftBesideIt", 5, 200, 100, 300, 0, 0, true},
  };
  for (const AvoidCase& c : cases) {
    SCOPED_TRACE(c.name);
    PointerAllow();
    PointerMoveTo(c.mouseX, c.mouseY);
    PointerShow();
    ASSERT_EQ(pointer.drawnX, c.mouseX);
    PointerAvoid(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(pointer.drawnX, c.drawn ? c.mouseX : -1);
    if (!c.drawn) {
      PointerAllow();
      EXPECT_EQ(pointer.drawnX, c.mouseX);
    }
    PointerHide();
    EXPECT_TRUE(ScreenAsBefore());
  }
}

// The 16-colour interface: the driver draws, in screen coordinates, with the
// interface's shape; the option alone does not choose the software pointer.
TEST_F(PointerTest, SixteenColourInterfaceUsesTheDriver) {
  SelectUiPrims(false);
  PointerReset();
  auto driverPointer = [] { return platform::input::CurrentPointer(); };
  EXPECT_EQ(driverPointer().hotX, -1);
  EXPECT_EQ(driverPointer().hotY, -1);
  EXPECT_EQ(driverPointer().masks, pointerShape);
  PointerRange(0, 0, 638, 478);
  PointerMoveTo(100, 50);
  EXPECT_EQ(PointerRead(), 0);
  EXPECT_EQ(pointer.x, 100);
  EXPECT_EQ(pointer.y, 50);
  PointerMoveTo(1000, 1000);
  PointerRead();
  EXPECT_EQ(pointer.x, 638);
  EXPECT_EQ(pointer.y, 478);
  EXPECT_FALSE(driverPointer().visible);
  PointerShow();
  EXPECT_TRUE(driverPointer().visible);
  PointerAvoid(600, 400, 639, 479);
  EXPECT_TRUE(driverPointer().hideRegionActive);
  EXPECT_FALSE(driverPointer().visible);
  PointerAllow();
  EXPECT_FALSE(driverPointer().hideRegionActive);
  EXPECT_TRUE(driverPointer().visible);
  PointerUpdate();
  PointerHide();
  EXPECT_FALSE(driverPointer().visible);
  EXPECT_EQ(pointer.drawnX, -1);
  EXPECT_TRUE(ScreenAsBefore());  // nothing drawn by the viewer
}

TEST_F(PointerTest, TheSetInstalledChoosesTheSoftwarePointer) {
  options.INTERFACE_256_COLORS = false;
  PointerReset();
  PointerRange(0, 0, 639, 479);
  PointerMoveTo(200, 100);
  PointerShow();
  EXPECT_EQ(pointer.drawnX, 200);
  EXPECT_FALSE(platform::input::CurrentPointer().visible);
  PointerHide();
  EXPECT_TRUE(ScreenAsBefore());
}

}  // namespace
}  // namespace viewer
