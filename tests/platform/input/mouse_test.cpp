/*
 * Checks the mouse driver's state as a program sees it: position, range, motion ratio, buttons,
 * pointer visibility and shape. Tests play both sides, feeding MouseMotion, MouseMoveTo and
 * MouseButtons as a host would and reading back through MouseRead and CurrentPointer.
 * InitMouse(true) in the fixture gives each test a fresh driver, with the pointer hidden at (320,
 * 100).
 */
#include "platform/input/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"

namespace platform::input {
namespace {

int polls = 0;
void CountPoll() { ++polls; }

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    polls = 0;
    Host host;
    host.pollInput = CountPoll;
    InstallHost(host);
    InitMouse(true);
  }
  void TearDown() override { InstallHost(Host{}); }
  static void ExpectAt(int16_t x, int16_t y) {
    int16_t atX = 0, atY = 0;
    MouseRead(atX, atY);
    EXPECT_EQ(atX, x);
    EXPECT_EQ(atY, y);
  }
};

// Stands outside the fixture because that one installs a mouse. Coordinates start at 1 to show
// that MouseRead overwrites x even without one.
TEST(MouseAbsent, DoesNotAnswer) {
  InitMouse(false);
  EXPECT_FALSE(MouseInstalled());
  EXPECT_FALSE(MouseReset());
  MouseButtons(kButtonLeft);
  MouseShow();
  int16_t x = 1, y = 1;
  EXPECT_EQ(MouseRead(x, y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(CurrentPointer().visible);
}

TEST_F(Mouse, ResetGivesTheDriversDefaults) {
  MouseRangeX(0, 100);
  MouseSpeed(1, 1);
  MouseShow();
  EXPECT_TRUE(MouseReset());
  ExpectAt(320, 100);  // the centre of 640x200
  EXPECT_FALSE(CurrentPointer().visible);
  MouseMotion(8, 16);  // 8 and 16 mickeys per 8 pixels
  ExpectAt(328, 108);
  MouseMotion(10000, 10000);
  ExpectAt(639, 199);
  EXPECT_GT(polls, 0);
}

struct MotionCase {
  const char* name;
  int16_t mickeysX, mickeysY;  // per 8 pixels
  std::vector<std::pair<int32_t, int32_t>> motions;
  int16_t dx, dy;
};

class MouseMotionRatio : public Mouse, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(MouseMotionRatio, MickeysBecomePixels) {
  const MotionCase& c = GetParam();
  MouseRangeX(0, 10000);
  MouseRangeY(0, 10000);
  // The ranges must be widened first, or this position would be clamped to the default 639 and
  // 199. The middle leaves room for motion both ways.
  MouseMoveTo(5000, 5000);
  MouseSpeed(c.mickeysX, c.mickeysY);
  for (auto [x, y] : c.motions) MouseMotion(x, y);
  ExpectAt(static_cast<int16_t>(5000 + c.dx), static_cast<int16_t>(5000 + c.dy));
}

// Pixels are mickeys * 8 / ratio, and the remainder is carried to the next motion. At ratio 16 one
// mickey is half a pixel, so three single steps make 1.5 and move the pointer by 1. At ratio 64, 7
// mickeys move nothing and one more completes the pixel. A ratio of 0 counts as 1, which also
// avoids a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Ratios, MouseMotionRatio,
    ::testing::Values(MotionCase{"Default", 8, 16, {{5, 5}}, 5, 2},
                      MotionCase{"RemaindersAddUp", 8, 16, {{1, 1}, {1, 1}, {1, 1}}, 3, 1},
                      MotionCase{"BackAndForthCancels", 8, 16, {{0, 1}, {0, -1}, {0, 1}}, 0, 0},
                      MotionCase{"Negative", 8, 16, {{-3, -32}}, -3, -16},
                      MotionCase{"OneMickeyPerPixel", 8, 8, {{13, -7}}, 13, -7},
                      MotionCase{"FastRatio", 1, 2, {{3, 3}}, 24, 12},
                      MotionCase{"SlowRatio", 64, 64, {{7, 9}, {1, 0}}, 1, 1},
                      MotionCase{"ZeroRatioIsOne", 0, 0, {{1, 1}}, 8, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mouse, PositionStaysInsideTheRange) {
  MouseRangeX(100, 10);  // given the wrong way round
  MouseRangeY(20, 30);
  ExpectAt(100, 30);  // the old position clamped
  MouseMotion(-10000, -10000);
  ExpectAt(10, 20);
  MouseMoveTo(500, 25);
  ExpectAt(100, 25);
  MouseSetPosition(-5, 1000);
  ExpectAt(10, 30);
}

TEST_F(Mouse, ButtonsAsTheHostHoldsThem) {
  int16_t x = 0, y = 0;
  MouseButtons(kButtonLeft | kButtonMiddle);
  EXPECT_EQ(MouseRead(x, y), kButtonLeft | kButtonMiddle);
  MouseButtons(0);
  EXPECT_EQ(MouseRead(x, y), 0);
}

struct ShowCase {
  const char* calls;  // S show, H hide
  bool visible;
};

class MouseShowHide : public Mouse, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(MouseShowHide, VisibleWhenTheCounterIsZero) {
  // The conditional picks one of the two functions, and the trailing parentheses call it.
  for (const char* c = GetParam().calls; *c; ++c) (*c == 'S' ? MouseShow : MouseHide)();
  EXPECT_EQ(CurrentPointer().visible, GetParam().visible);
}

// The counter starts at -1 and Show never lifts it above 0. After "SS" it is 0, so a single Hide
// is enough to hide the pointer. "SHH" brings it to -2, and two Shows are needed to see it again.
INSTANTIATE_TEST_SUITE_P(Counter, MouseShowHide,
                         ::testing::Values(ShowCase{"", false}, ShowCase{"S", true}, ShowCase{"SS", true},
                                           ShowCase{"SSH", false}, ShowCase{"SHH", false}, ShowCase{"SHHS", false},
                                           ShowCase{"SHHSS", true}, ShowCase{"H", false}, ShowCase{"HSS", true}));

TEST_F(Mouse, HideRegionHidesThePointerUntilTheNextShow) {
  MouseShow();
  MouseHideInside(330, 110, 300, 90);  // corners in any order
  MousePointer pointer = CurrentPointer();
  EXPECT_TRUE(pointer.hideRegionActive);
  EXPECT_EQ(pointer.hideLeft, 300);
  EXPECT_EQ(pointer.hideBottom, 110);
  EXPECT_FALSE(pointer.visible);  // (320, 100) is inside
  MouseMoveTo(0, 0);
  EXPECT_TRUE(CurrentPointer().visible);
  // Moving back inside first proves that it is the Show that drops the region, not the pointer
  // having left it.
  MouseMoveTo(320, 100);
  MouseShow();
  EXPECT_FALSE(CurrentPointer().hideRegionActive);
  EXPECT_TRUE(CurrentPointer().visible);
}

TEST_F(Mouse, ShapeIsKeptForTheHost) {
  std::array<uint16_t, 32> masks{};
  for (size_t i = 0; i < masks.size(); ++i) masks[i] = static_cast<uint16_t>(i * 0x101);
  MouseShape(7, 3, masks);
  MousePointer pointer = CurrentPointer();
  EXPECT_EQ(pointer.hotX, 7);
  EXPECT_EQ(pointer.hotY, 3);
  EXPECT_EQ(pointer.masks, masks);
  EXPECT_EQ(pointer.x, 320);
}

// The first 16 words are ANDed with the screen and the last 16 XORed onto it, the top bit being
// the leftmost pixel. A bit set in both would invert the background, so no row may have one. The
// cleared corner bit makes the tip black, and 0x4000 puts a white pixel one column in on the
// second row.
TEST_F(Mouse, DefaultShapeIsAnOutlinedArrow) {
  MousePointer pointer = CurrentPointer();
  for (size_t row = 0; row < 16; ++row) EXPECT_EQ(pointer.masks[row] & pointer.masks[16 + row], 0) << row;
  EXPECT_EQ(pointer.masks[16 + 1], 0x4000);
  EXPECT_EQ(pointer.masks[0] & 0x8000, 0);
}

}  // namespace
}  // namespace platform::input
