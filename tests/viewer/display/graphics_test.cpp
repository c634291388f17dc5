// The graphics module: start mode, auto resolution, the nearest 256-colour
// mode, and the order of the driver calls when a mode is set.
#include "viewer/display/graphics.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/video/card.h"
#include "support/test_support.h"
#include "viewer/decoders/image_info.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

// SetTable supplies the remaining mode fields, so a test lists just what tells its modes apart. A
// row's place in the list is the mode index that the tests expect back.
struct M {
  uint16_t width, height, colourClass;
};

// Starts from a fresh configuration, whose last index the pre-increment turns into 0 for the first
// row. Row n gets biosBx 0x100 + n, so the driver calls in a log show which mode they were for.
// The line length equals the width, which suits one byte per pixel; tests of truecolor modes
// overwrite it afterwards.
void SetTable(std::initializer_list<M> modes) {
  videoConfiguration = VideoConfiguration{};
  for (const M& m : modes) {
    VideoMode& mode = videoConfiguration.videoModeTable[static_cast<size_t>(++videoConfiguration.lastModeIndex)];
    mode.width = m.width;
    mode.height = m.height;
    mode.colourClass = m.colourClass;
    mode.lineBytes = static_cast<uint16_t>(m.width);
    mode.biosAx = 0x4F02;
    mode.biosBx = static_cast<uint16_t>(0x100 + videoConfiguration.lastModeIndex);
  }
}

class Graphics : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  // The mode, image and driver state are globals shared by the tests, so a test must not start
  // with the placement or image left by the one before.
  void SetUp() override {
    InitDriver();
    graphics = GraphicsState{};
    imageInfo = ImageInfo{};
  }
};

struct InitialCase {
  int height;
  uint8_t colours;
  std::initializer_list<M> table;
  int expected;
};

TEST_F(Graphics, InitialModeTakesTheWantedHeightOrTheNextAbove) {
  const InitialCase cases[] = {
      {480, 3, {{640, 400, 3}, {800, 600, 3}, {1024, 768, 3}}, 1},
      {480, 3, {{640, 400, 3}, {640, 350, 3}}, 0},
      {480, 3, {{640, 480, 1}, {640, 480, 3}, {800, 480, 3}}, 1},
      {200, 1, {{640, 480, 3}, {320, 200, 1}}, 1},
      // A class without modes falls to the next lower one, 256 greys to 16.
      {600, 6, {{640, 480, 1}, {800, 600, 5}}, 1},
      {480, 2, {{640, 480, 3}, {640, 480, 1}}, 1},
      {480, 1, {{640, 480, 3}}, 0},
  };
  for (const auto& c : cases) {
    SetTable(c.table);
    options.DEFAULT_MODE_HEIGHT = static_cast<int16_t>(c.height);
    options.DEFAULT_MODE_COLORS = c.colours;
    InitialMode();
    EXPECT_EQ(run.defaultModeIndex, c.expected) << c.height << " " << int(c.colours);
    EXPECT_EQ(run.currentModeIndex, c.expected);
  }
}

TEST_F(Graphics, AutoModeTakesTheBestCoveringMode) {
  SetTable({{640, 480, 6}, {800, 600, 5}, {800, 600, 6}});
  AutoMode(700, 500, 0x78);
  EXPECT_EQ(run.currentModeIndex, 2);
  AutoMode(2000, 2000, 0x78);  // nothing covers: the largest of the highest class
  EXPECT_EQ(run.currentModeIndex, 2);
  AutoMode(600, 400, 0x78);  // equal classes: the smaller covering mode
  EXPECT_EQ(run.currentModeIndex, 0);
  // Index 1 differs from the 0 left by the previous call, so the last check can tell a fallback to
  // the default from an unchanged mode.
  run.defaultModeIndex = 1;
  AutoMode(600, 400, 0x02);  // no mode allowed: the default mode
  EXPECT_EQ(run.currentModeIndex, 1);
}

TEST_F(Graphics, Nearest256Mode) {
  SetTable({{800, 600, 5}, {640, 480, 3}, {800, 600, 3}});
  uint16_t index = 0;
  // The index is both input and output: it names the mode to match and receives the one found, so
  // it is set back to 0 before each call. The result, 3, is the colour class of the mode found.
  EXPECT_EQ(Nearest256Mode(index), 3);
  EXPECT_EQ(index, 2);
  SetTable({{800, 600, 5}, {640, 480, 3}, {1024, 768, 3}});
  index = 0;
  Nearest256Mode(index);
  // A mode that covers 800x600 is preferred: 1024x768 is chosen although 640x480 differs by fewer
  // pixels. The smaller mode is taken only in the last table, where nothing covers.
  EXPECT_EQ(index, 2);
  SetTable({{800, 600, 5}, {640, 480, 3}});
  index = 0;
  Nearest256Mode(index);
  EXPECT_EQ(index, 1);
}

TEST_F(Graphics, ModeForImageChoosesTheOutputMode) {
  SetTable({{640, 480, 1}, {640, 480, 3}, {640, 480, 6}});
  struct Case {
    int mode;
    uint16_t colourCode;
    bool grey, forceGrey, hiquality;
    int expectedMode, expectedOutput;
  } cases[] = {
      {0, 280, false, false, true, 0, 8},  {0, 280, false, true, true, 0, 7},  {1, 256, false, false, true, 1, 11},
      {1, 256, false, false, false, 1, 3}, {2, 280, false, false, true, 2, 5}, {2, 16, false, false, true, 1, 11},
      {2, 280, false, true, true, 1, 2},
  };
  // ModeForImage may move the current mode, as from 2 to 1 for colour code 16, so each case sets
  // it anew. The image is never grey by itself here; grey output comes from FORCE_GREY alone.
  for (const auto& c : cases) {
    run.currentModeIndex = static_cast<uint16_t>(c.mode);
    imageInfo.colourCode = c.colourCode;
    imageInfo.isGrey = c.grey;
    options.FORCE_GREY = c.forceGrey;
    options.HIQUALITY_256_COLORS = c.hiquality;
    ModeForImage();
    EXPECT_EQ(run.currentModeIndex, c.expectedMode) << c.mode << " " << c.colourCode;
    EXPECT_EQ(imageInfo.outputMode, c.expectedOutput) << c.mode << " " << c.colourCode;
  }
}

// The scaling is asked for only when the image must fit and fitting is
// allowed; the placement follows the size given, imageInfo stays as it is.
std::vector<std::pair<int, int>> fitted;
void RecordFit(uint16_t width, uint16_t height) { fitted.emplace_back(width, height); }

TEST_F(Graphics, FittingAndPlacementFollowTheirArguments) {
  SetTable({{640, 480, 3}});
  options.FIT_TO_SCREEN = true;
  graphicsHooks.fitImage = RecordFit;
  imageInfo.width = 1000;
  imageInfo.height = 800;
  imageInfo.colourCode = 256;
  fitted.clear();
  // kNever wins over FIT_TO_SCREEN, even though 1000x800 exceeds the 640x480 mode. The default
  // argument then asks for a fit to exactly the mode's size.
  ModeForImage(Fitting::kNever);
  EXPECT_TRUE(fitted.empty());
  ModeForImage();
  EXPECT_EQ(fitted, (std::vector<std::pair<int, int>>{{640, 480}}));
  graphicsHooks.fitImage = nullptr;
  // The size passed in is centred, not the image's own: (640 - 600) / 2 = 20 and (480 - 400) / 2 =
  // 40. SelectMode afterwards goes back to the 1000 pixels of imageInfo, which fill the width from
  // column 0.
  SelectModeFor(0, false, 600, 400);
  EXPECT_EQ(graphics.imageLeft, 20);
  EXPECT_EQ(graphics.imageTop, 40);
  EXPECT_EQ(graphics.visibleWidth, 600);
  EXPECT_EQ(imageInfo.width, 1000);
  SelectMode(0, false);
  EXPECT_EQ(graphics.imageLeft, 0);
  EXPECT_EQ(graphics.visibleWidth, 640);
}

// A driver that records its calls.
std::string calls;
// Passes the bank on to the card after logging it, so that bank switching still takes effect while
// the calls are recorded.
void RecordBank(uint8_t bank) {
  calls += "B" + std::to_string(bank) + " ";
  platform::video::SetBank(bank);
}
// Returns the line length it was given, so the table's value stays in force.
uint16_t RecordEnter(uint16_t ax, uint16_t bx, uint16_t lineBytes) {
  calls += "E" + std::to_string(ax) + "," + std::to_string(bx) + " ";
  return static_cast<uint16_t>(lineBytes + 0);
}
void RecordLeave(uint16_t ax, uint16_t bx) { calls += "L" + std::to_string(ax) + "," + std::to_string(bx) + " "; }
void RecordInfo(uint16_t, uint16_t, uint8_t* block) {
  calls += "I ";
  // Reports 8 reserved bits, which makes a truecolor pixel four bytes long.
  block[0x25] = 8;
}

TEST_F(Graphics, SetVideoModeCallsTheDriverInOrder) {
  SetTable({{640, 480, 3}, {640, 480, 6}});
  videoConfiguration.videoModeTable[1].lineBytes = 2560;
  uint8_t block[256 + 16] = {};
  driver.bankSwitch = RecordBank;
  driver.enterMode = RecordEnter;
  driver.leaveMode = RecordLeave;
  driver.modeInfo = RecordInfo;
  driver.modeInfoBlock = block;
  calls.clear();
  SelectMode(0, true);
  // No mode was active, so there is no leave call. 20226 is 0x4F02 and 256 is 0x100, the numbers
  // SetTable gave mode 0.
  EXPECT_EQ(calls, "E20226,256 I B0 ");
  calls.clear();
  SelectMode(0, true);  // the same mode: only cleared, banks passing by
  EXPECT_EQ(calls.find_first_of("EL"), std::string::npos) << calls;
  calls.clear();
  SelectMode(1, true);
  // Bank 0 is selected before the old mode is left, and again once the new one has been entered
  // and queried.
  EXPECT_EQ(calls, "B0 L20226,256 E20226,257 I B0 ");
  EXPECT_TRUE(graphics.fourBytePixels);  // the reserved field of 8 bits
  EXPECT_EQ(graphics.currentMode.modeFlags & kFlag4Bytes, kFlag4Bytes);
  calls.clear();
  // Without this flag, selecting the active mode again would skip the leave and enter calls, as
  // the second SelectMode above shows.
  videoConfiguration.videoModeTable[1].modeFlags = kFlagReset;
  SelectMode(1, true);  // R: set again through the BIOS and the driver
  EXPECT_EQ(calls, "B0 L20226,257 E20226,257 I B0 ");
  calls.clear();
  LeaveGraphicsMode();
  EXPECT_EQ(calls, "B0 L20226,257 ");
  EXPECT_EQ(run.activeBiosMode, (BiosMode{0, 0}));
}

TEST_F(Graphics, TruecolorPixelSizeWithoutModeInformation) {
  SetTable({{640, 480, 6}, {640, 480, 6}});
  videoConfiguration.videoModeTable[0].lineBytes = 2560;
  videoConfiguration.videoModeTable[1].lineBytes = 1920;
  // With no information call, the pixel size has to follow from the line length: 2560 / 640 is 4
  // bytes, 1920 / 640 is 3. The row writer must agree with it.
  driver.modeInfo = nullptr;
  imageInfo.outputMode = 5;
  SelectMode(0, true);
  EXPECT_TRUE(graphics.fourBytePixels);
  EXPECT_EQ(graphics.writeRow, &WriteRow32);
  SelectMode(1, true);
  EXPECT_FALSE(graphics.fourBytePixels);
  EXPECT_EQ(graphics.writeRow, &WriteRow24);
}

TEST_F(Graphics, ImagesAreCentred) {
  SetTable({{640, 480, 3}});
  imageInfo.width = 101;
  imageInfo.height = 1000;
  SelectMode(0, false);
  // (640 - 101) / 2 is 269.5, rounded down. The height of 1000 exceeds 480, so the top stays at 0
  // instead of going negative.
  EXPECT_EQ(graphics.imageLeft, 269);
  EXPECT_EQ(graphics.imageTop, 0);
  EXPECT_EQ(graphics.visibleWidth, 101);
  // In the text window, also when the image is larger than the window.
  graphics.cellHeight = 16;
  // The bounds are inclusive: 40 columns of 8 pixels give 320, 12 rows of 16 give 192. Unlike on
  // the full screen, the offset is not held at 0, so the top becomes -404 and must be kept signed.
  run.textWindow = {0, 39, 0, 11};
  SelectMode(0, false);
  EXPECT_EQ(graphics.imageLeft, (320 - 101) >> 1);
  EXPECT_EQ(graphics.imageTop, (192 - 1000) >> 1);
}

}  // namespace
}  // namespace viewer
