// The keys of the image view, the slideshow timer and the display callbacks
// while an image loads.
#include "viewer/display/image_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/timer.h"
#include "platform/memory/ems.h"
#include "platform/memory/xms.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

namespace scan = common::scan;
// Builds the code ViewKey expects for a key without a character. The sum is an int, hence the cast
// back to 16 bits.
constexpr uint16_t Ext(uint8_t code) { return static_cast<uint16_t>(common::kExtendedKey + code); }

std::vector<std::vector<uint8_t>> screenRows;  // one host row per screen row, 1 byte a pixel
void FakeWrite(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  // The row number is checked first because the next check already indexes screenRows with it.
  ASSERT_LT(y, screenRows.size());
  ASSERT_LE(size_t{x} + count, screenRows[y].size());
  std::copy(source, source + count, screenRows[y].begin() + x);
}
// Clearing is ignored, so screen pixels outside the image keep the 0 that Open gave them.
void FakeClear(uint16_t, uint16_t, uint16_t) {}

// Every test starts with default options, the mouse switched off and a store in extended memory
// alone. Open then sets up a host screen and an image window of one byte a pixel. Keys are either
// passed straight to ViewKey or queued with PutKey, where a waiting key also interrupts a repaint.
class View : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  void SetUp() override {
    options = OptionVariables{};
    options.PAN_MOUSE = false;
    options.USE_MOUSE = false;
    run = RunState{};
    graphics = GraphicsState{};
    graphics.writeRow = FakeWrite;
    graphics.clearRow = FakeClear;
    platform::memory::InitXms(4000);
    platform::memory::InitEms(0);
    ReserveStore();
  }
  void TearDown() override {
    FreeWindowRow();
    ReleaseStore();
  }
  void Open(uint16_t width, uint16_t height, uint16_t viewWidth, uint16_t viewHeight) {
    graphics.screenWidth = viewWidth;
    graphics.screenHeight = viewHeight;
    graphics.visibleWidth = std::min(width, viewWidth);
    // The host rows must exist before anything paints, as FakeWrite rejects rows beyond this
    // vector. The screen is as large as the view even when the image is smaller.
    screenRows.assign(viewHeight, std::vector<uint8_t>(viewWidth, 0));
    OpenImageWindow(width, height, 1, viewWidth, viewHeight, 0, 0);
  }
};

TEST_F(View, PanKeysMoveTheWindow) {
  struct Case {
    uint16_t startX, startY;
    uint16_t key;
    uint16_t panX, panY;
  } cases[] = {
      {100, 100, Ext(scan::kHome), 0, 100},
      {100, 100, Ext(scan::kEnd), 360, 100},
      {100, 100, Ext(scan::kPgUp), 100, 0},
      {100, 100, Ext(scan::kPgDn), 100, 520},
      {100, 100, Ext(scan::kCtrlPgUp), 0, 0},
      {100, 100, Ext(scan::kCtrlPgDn), 360, 520},
      {100, 100, Ext(scan::kLeft), 84, 100},
      {5, 5, Ext(scan::kLeft), 0, 5},
      {350, 100, Ext(scan::kRight), 360, 100},
      {100, 100, Ext(scan::kDown), 100, 108},
      {100, 3, Ext(scan::kUp), 100, 0},
      {100, 100, Ext(scan::kDown) | common::kShiftBit, 100, 108},
      {100, 100, 'Q', 100, 100},
  };
  // 25 percent of 64 is 16 columns, so Left goes from 100 to 84. From 5 it is held at 0, and Right
  // from 350 is held at 360 instead of reaching 366.
  options.PAN_STEP_X = -25;  // a quarter of 64 columns
  options.PAN_STEP_Y = 8;
  // Sizes chosen for the pan range: 424 - 64 = 360 across and 568 - 48 = 520 down, the values End
  // and PgDn must reach.
  Open(424, 568, 64, 48);
  for (const auto& c : cases) {
    imageWindow.panX = c.startX;
    imageWindow.panY = c.startY;
    ViewKey(c.key);
    EXPECT_EQ(imageWindow.panX, c.panX) << std::hex << c.key;
    EXPECT_EQ(imageWindow.panY, c.panY) << std::hex << c.key;
    // No key is waiting in the queue, so the repaint a move starts is finished before ViewKey
    // returns.
    EXPECT_FALSE(imageWindow.redrawPending);
  }
}

TEST_F(View, CrossHairKeysMoveTheCross) {
  Open(100, 50, 64, 48);
  // Both values lie outside the 100 x 50 image. EnterCrossHair brings them to the nearest pixel
  // inside it, 99 and 0.
  imageWindow.crossX = 200;  // clamped on entry
  imageWindow.crossY = -3;
  EnterCrossHair();
  EXPECT_EQ(imageWindow.crossX, 99);
  EXPECT_EQ(imageWindow.crossY, 0);
  struct Case {
    uint16_t key;
    int16_t x, y;
  } cases[] = {{Ext(scan::kHome), 0, 0},  {Ext(scan::kRight), 10, 0},   {Ext(scan::kDown), 10, 10},
               {Ext(scan::kPgDn), 10, 49}, {Ext(scan::kDown), 10, 49},  {Ext(scan::kEnd), 99, 49},
               {Ext(scan::kRight), 99, 49}, {Ext(scan::kCtrlPgUp), 0, 0}, {Ext(scan::kLeft), 0, 0}};
  // The cases form one sequence, each starting where the last one left the cross, so their order
  // matters. Steps are 10 pixels, and a step at an edge leaves the cross there.
  for (const auto& c : cases) {
    ViewKey(c.key);
    EXPECT_EQ(imageWindow.crossX, c.x) << std::hex << c.key;
    EXPECT_EQ(imageWindow.crossY, c.y) << std::hex << c.key;
    // The image is wider than the view and could pan, but in this mode the keys move the cross and
    // the window stays put.
    EXPECT_EQ(imageWindow.panX, 0);
  }
}

TEST_F(View, PanDuringARepaintWaitsUnlessImmediate) {
  for (bool immediate : {false, true}) {
    options.PAN_IMMEDIATELY = immediate;
    Open(200, 200, 64, 48);
    // These four fields imitate a repaint that stopped at row 20, without having to time a real
    // interruption.
    imageWindow.redrawPending = true;  // a repaint was interrupted
    imageWindow.redrawResume = true;
    imageWindow.redrawScreenRow = 20;
    imageWindow.redrawStoreRow = 20;
    platform::input::PutKey({0x13, 'r', 0});  // keeps the repaint from finishing
    ViewKey(Ext(scan::kRight));
    EXPECT_EQ(imageWindow.panX, immediate ? 8 : 0);
    // With PAN_IMMEDIATELY the move is taken at once and painting starts over at row 0, where the
    // queued key stops it. Without it the key does not move the window and the old repaint keeps
    // its place at row 20.
    EXPECT_EQ(imageWindow.redrawStoreRow, immediate ? 0 : 20) << immediate;  // restarted at the top, or not
    common::FlushKeys();
    ViewKey(Ext(scan::kHome));  // no move at x = 0 for the first; the repaint finishes
    EXPECT_FALSE(imageWindow.redrawPending);
  }
}

TEST_F(View, MouseMotionCutsARepaintAndPans) {
  options.PAN_MOUSE = true;
  options.USE_MOUSE = true;
  options.PAN_IMMEDIATELY = true;
  Open(200, 200, 64, 48);
  std::vector<uint8_t> row(200);
  for (uint16_t y = 0; y < 200; ++y) {
    // Each stored row holds its own number, so a screen byte tells which image row is displayed.
    std::fill(row.begin(), row.end(), static_cast<uint8_t>(y));
    StoreRow(y, row.data());
  }
  // Eight mouse units make one pan pixel: 80 / 8 = 10 and 16 / 8 = 2.
  common::MouseMoveTo(80, 16);  // pan position (10, 2)
  Redraw();
  EXPECT_TRUE(imageWindow.redrawPending);  // gave way at the first row
  EXPECT_EQ(screenRows[0][0], 0);
  // MousePan takes up the new position, after which no motion is outstanding and the repaint runs
  // to the end. Screen row 0 then shows image row 2, and row 47 shows row 49.
  MousePan();
  EXPECT_EQ(imageWindow.panX, 10);
  EXPECT_EQ(imageWindow.panY, 2);
  EXPECT_FALSE(imageWindow.redrawPending);
  EXPECT_EQ(screenRows[0][0], 2);
  EXPECT_EQ(screenRows[47][63], 49);
  common::MouseMoveTo(10000, 10000);  // held to the pan range
  MousePan();
  // The limits are 200 - 64 = 136 and 200 - 48 = 152.
  EXPECT_EQ(imageWindow.panX, 136);
  EXPECT_EQ(imageWindow.panY, 152);
}

TEST_F(View, AltXAndRefresh) {
  Open(64, 48, 64, 48);
  ViewKey(Ext(0x2D));
  EXPECT_TRUE(run.stopRequested);
  ViewKey('M');
  EXPECT_TRUE(options.MAGNIFYING_GLASS);
  // The same key switches the glass on and off, and it still works after a stop has been
  // requested.
  ViewKey('M');
  EXPECT_FALSE(options.MAGNIFYING_GLASS);
}

// A clock the test sets: the BIOS tick count follows it.
uint64_t fakeNs = 0;
uint64_t FakeNow() { return fakeNs; }

TEST_F(View, SlideshowDeadlineIsNeverZeroAndWraps) {
  // The host is global, so it is saved here and put back at the end. The loop uses EXPECT and not
  // ASSERT so that a failed case still reaches that last line.
  const platform::Host saved = platform::CurrentHost();
  platform::Host host = saved;
  host.nowNs = FakeNow;
  platform::InstallHost(host);
  // The clock is set to 0 before InitTimer, so the timer starts from the same zero that setTick
  // counts from.
  fakeNs = 0;
  platform::input::InitTimer();
  auto setTick = [](uint32_t tick) {
    // A BIOS tick is 65536 timer clocks. The division rounds up and another 1000 ns are added, so
    // the time lies just after the tick begins and not just before it. The 64-bit product holds
    // for ticks up to about 281000, well above those used here.
    fakeNs = (uint64_t{tick} * 65536 * 1000000000ull + platform::input::kPitHz - 1) / platform::input::kPitHz + 1000;
  };
  struct Case {
    // The delay counts 18 ticks a second, and the sum is kept in 16 bits: 100 + 180 = 280, while
    // 65500 + 180 = 65680 wraps to 144. The slide is due from the deadline up to 2047 ticks past
    // it. At tick 65535 the distance from 144 is 65391, which counts as not yet.
    uint8_t delay;
    uint32_t startTick;
    uint16_t deadline;
    uint32_t probeTick;
    bool next;
  } cases[] = {
      {10, 100, 280, 279, false},
      {10, 100, 280, 280, true},
      {10, 100, 280, 280 + 2047, true},
      {10, 100, 280, 280 + 2048, false},
      {1, 65518, 1, 65518, false},        // the sum wraps to 0: 1 instead
      {10, 65500, 144, 65535, false},     // far above a wrapped deadline: not yet
      {10, 65500, 144, 65536 + 144, true},
  };
  for (const auto& c : cases) {
    // An earlier case that came due left a key in the queue, which would make KeyAvailable true
    // here.
    common::FlushKeys();
    run.slideshowDelay = c.delay;
    ResetSlideshow();
    setTick(c.startTick);
    // The first call after a reset sets the deadline from the current tick. The call after the
    // probe time compares with it and queues a key when the slide is due.
    SlideshowTick();
    EXPECT_EQ(imageWindow.slideshowDeadline, c.deadline) << c.startTick;
    setTick(c.probeTick);
    SlideshowTick();
    EXPECT_EQ(common::KeyAvailable(), c.next) << c.probeTick;
  }
  common::FlushKeys();
  platform::InstallHost(saved);
}

TEST_F(View, ShowRowsStopsOnEscAndAltXAndOutlines) {
  struct Case {
    uint16_t key;
    bool stops, stopRequested;
  } cases[] = {{27, true, false}, {Ext(0x2D), true, true}, {'A', false, false}, {0, false, false}};
  std::vector<uint8_t> rows(8 * 32);
  for (const auto& c : cases) {
    // The Alt+X case sets this flag, so it is cleared before each case.
    run.stopRequested = false;
    options.VIEW_WHILE_LOADING = true;
    interfaceColours.drawColour = 9;
    Open(32, 20, 64, 48);
    output.shownHeight = 20;
    for (int i = 0; i < 8; ++i) {
      std::fill(rows.begin() + i * 32, rows.begin() + (i + 1) * 32, static_cast<uint8_t>(i + 1));
      output.rowBuffers[static_cast<size_t>(i)] = rows.data() + i * 32;
    }
    StartShowRows();
    // Key 0 matches none of these three lines, so that case runs with an empty queue.
    if (c.key == 27) platform::input::PutKey({1, 27, 0});
    if (c.key == 'A') platform::input::PutKey({0x1E, 'a', 0});
    if (c.key == Ext(0x2D)) platform::input::PutKey({0x2D, 0, platform::input::kShiftAlt});
    // The argument is the last buffer index, so 7 shows eight rows. The stop key is acted on with
    // that group already painted, which is why RowsShown is 8 even when the result is false.
    EXPECT_EQ(ShowRowsInOrder(7), !c.stops) << c.key;
    EXPECT_EQ(run.stopRequested, c.stopRequested);
    EXPECT_EQ(RowsShown(), 8);
    EXPECT_EQ(screenRows[7][5], 8);
    if (!c.stops) {
      // The second group brings the count to 16. The third has room for just 4 of its 8 rows
      // before shownHeight, and false then means the image is complete.
      EXPECT_TRUE(ShowRowsInOrder(7));
      EXPECT_FALSE(ShowRowsInOrder(7));  // the twentieth row ends it
      EXPECT_EQ(RowsShown(), 20);
      // The ordinary key was taken from the queue although it stopped nothing.
      EXPECT_FALSE(common::KeyAvailable());
      continue;
    }
    // The rows not yet loaded are 8 to 19. Their frame runs along rows 8 and 19 and down columns 0
    // and 31, in the colour given.
    OutlineRest(interfaceColours.drawColour);
    EXPECT_EQ(screenRows[8][0], 9);
    EXPECT_EQ(screenRows[8][31], 9);
    EXPECT_EQ(screenRows[8][1], 0);  // untouched inside
    EXPECT_EQ(screenRows[19][15], 9);
    // The outline went into the store too.
    Redraw();
    EXPECT_EQ(screenRows[10][1], 0);
    EXPECT_EQ(screenRows[10][31], 9);
    EXPECT_EQ(screenRows[3][4], 4);
  }
}

TEST_F(View, ShowRowsByNumberPlacesRowsAndRunsToTheEnd) {
  options.VIEW_WHILE_LOADING = true;
  Open(16, 16, 64, 48);
  output.shownHeight = 16;
  std::vector<uint8_t> rows(8 * 16);
  StartShowRows();
  for (int group = 0; group < 2; ++group) {
    for (int i = 0; i < 8; ++i) {
      // Interlaced order: rows 0, 2, 4 ... then 1, 3, 5 ...
      const uint16_t row = static_cast<uint16_t>(2 * i + group);
      output.rowNumbers[static_cast<size_t>(i)] = row;
      std::fill(rows.begin() + i * 16, rows.begin() + (i + 1) * 16, static_cast<uint8_t>(row + 1));
      output.rowBuffers[static_cast<size_t>(i)] = rows.data() + i * 16;
    }
    // Both calls return true, even the second, which completes the image. ShowRowsInOrder answers
    // false at that point.
    EXPECT_TRUE(ShowRowsByNumber(7));
  }
  for (uint16_t y = 0; y < 16; ++y) EXPECT_EQ(screenRows[y][3], y + 1);
}

}  // namespace
}  // namespace viewer
