// Entering the interface mode: the mode of the configuration's interface
// mode set, its palette in the card, the row writers and the interface set
// installed; again over itself, and again after an image was shown in
// another mode.
#include "viewer/display/ui_mode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/video/card.h"
#include "support/test_support.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/show_image.h"
#include "viewer/display/ui_prims.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"

namespace viewer {
namespace {

namespace video = platform::video;
namespace ts = testing_support;

// One row per interface variant. use256 is the only input, handed by SetUp to
// INTERFACE_256_COLORS; the fields after it are what ExpectInterface compares once EnterUiMode has
// run.
struct Case {
  const char* name;
  bool use256;
  uint16_t biosMode;
  uint8_t outputMode;
  RowWriter writer;
  uint8_t listName;
  // Compared with output.displayColours: 88 is 16 greys, four ramps of 16 and 8 single colours,
  // while the planar variant has the 16 greys alone.
  int paletteEntries;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UiMode : public ::testing::TestWithParam<Case> {
 protected:
  ts::TempDir dir;
  // Built from dir's path, so dir has to stay declared before it: members are constructed in
  // declaration order and destroyed in reverse.
  ts::VirtualPc pc{"C=" + dir.path()};

  void SetUp() override {
    ts::WriteHostFile(dir / "VESA.DRV", ts::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV"));
    LoadDriverFile("VESA", "C:\\LYV.CFG", 1);
    // The settings from here on are globals that outlive a test, so each is reset to its default
    // before the fields that matter are set.
    options = OptionVariables{};
    options.USE_MOUSE = false;
    options.PAN_MOUSE = false;
    options.READY_BEEP = false;
    options.AUTO_MODE = false;
    options.FIT_TO_SCREEN = false;
    options.INTERFACE_256_COLORS = GetParam().use256;
    run = RunState{};
    graphics = GraphicsState{};
    graphicsHooks.loadPalette = LoadDisplayPalette;
    graphicsHooks.fitImage = SetScaling;
    videoConfiguration = VideoConfiguration{};
    // The fourth field is the bytes per row: 640 / 8 = 80 for the planar mode, 640 for one byte a
    // pixel, 800 * 3 = 2400 for truecolor.
    videoConfiguration.videoModeTable[0] = VideoMode{640, 480, 1, 80, 0x12, 0, 0};
    videoConfiguration.videoModeTable[1] = VideoMode{640, 480, 3, 640, 0x4F02, 0x101, 0};
    videoConfiguration.videoModeTable[2] = VideoMode{800, 600, 6, 2400, 0x4F02, 0x115, 0};
    // The index of the last entry, not a count: three entries give 2.
    videoConfiguration.lastModeIndex = 2;
    FindUiModes();
  }

  // Everything EnterUiMode promises, on a cleared screen.
  void ExpectInterface() {
    const Case& c = GetParam();
    EXPECT_EQ(video::CurrentMode().number, c.biosMode);
    EXPECT_EQ(graphics.screenWidth, 640);
    EXPECT_EQ(graphics.screenHeight, 480);
    EXPECT_EQ(imageInfo.outputMode, c.outputMode);
    EXPECT_EQ(graphics.writeRow, c.writer);
    EXPECT_EQ(UiPrims256(), c.use256);
    EXPECT_EQ(uiColours.listName, c.listName);
    EXPECT_EQ(output.displayColours, c.paletteEntries);
    const auto& dac = video::Dac();
    // DAC components run from 0 to 63, so grey n is stored as 4 * n and the brightest, n = 15, as
    // 60.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(dac[static_cast<size_t>(i)].r, 4 * i) << i;
      EXPECT_EQ(dac[static_cast<size_t>(i)].b, 4 * i) << i;
    }
    if (c.use256) {
      // Entry 17 is level 1 of the ramp at 16 (4, 3, 0 times the level), entry 71 is level 7 of
      // the ramp at 64 (1, 4, 4 times the level); 80 and 87 are the first and last single colours.
      EXPECT_EQ((std::vector<int>{dac[17].r, dac[17].g, dac[17].b}), (std::vector<int>{4, 3, 0}));
      EXPECT_EQ((std::vector<int>{dac[71].r, dac[71].g, dac[71].b}), (std::vector<int>{7, 28, 28}));
      EXPECT_EQ((std::vector<int>{dac[80].r, dac[80].g, dac[80].b}), (std::vector<int>{8, 48, 8}));
      EXPECT_EQ((std::vector<int>{dac[87].r, dac[87].g, dac[87].b}), (std::vector<int>{24, 0, 0}));
    } else {
      // A 16-colour pixel n shows DAC entry n.
      for (int i = 0; i < 16; ++i) EXPECT_EQ(video::AttributePalette()[static_cast<size_t>(i)], i);
    }
    // Cleared, and the interface set draws on it.
    EXPECT_EQ(uiPrims.getPixel(300, 200), 0);
    // Covers rows 100 to 119. At 640 bytes per row that crosses offset 65536 in row 102, so the
    // pixel read back at row 110 lies in the second bank of the 256-colour screen.
    uiPrims.fillBox(10, 100, 600, 20, 9);
    uiPrims.finishDrawing();
    EXPECT_EQ(uiPrims.getPixel(300, 110), 9);
  }
};

TEST_P(UiMode, EntersTwiceAndAgainAfterAnImage) {
  EnterUiMode();
  ExpectInterface();
  EnterUiMode();
  ExpectInterface();

  // An image in the truecolor mode, then back.
  std::string ppm = "P6\n32 16\n255\n";
  // Three bytes a pixel straight after the header; the green byte wraps, so pixel 300 gets 44.
  for (int i = 0; i < 32 * 16; ++i) ppm += std::string{char(200), char(i), char(50)};
  ts::WriteHostFile(dir / "IMAGE.PPM", ppm);
  ReserveStore();
  run.inputBuffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
  // Both init calls below take this buffer, so a failed allocation has to end the test here.
  ASSERT_NE(run.inputBuffer, nullptr);
  OutputInit(run.inputBuffer);
  JpegInit(run.inputBuffer, kInputBufferBytes);
  InitFormatChain();
  RegisterDecoders();
  // Entry 2 of the table is the 800x600 truecolor mode, which is why 0x115 is expected after the
  // image is shown.
  run.defaultModeIndex = 2;
  run.currentModeIndex = 2;
  ASSERT_TRUE(ShowImageFile("C:\\IMAGE.PPM"));
  EXPECT_EQ(video::CurrentMode().number, 0x115);

  EnterUiMode();
  ExpectInterface();
  FreeWindowRow();
  ReleaseStore();
  platform::dos::FreeBytes(run.inputBuffer);
}

INSTANTIATE_TEST_SUITE_P(Both, UiMode,
                         ::testing::Values(Case{"Banked", true, 0x101, kOutputInterface, WriteRow8, 80, 88},
                                           Case{"Planar", false, 0x12, kOutputGrey16, WriteRow4Direct, 11, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer
