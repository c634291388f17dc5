// Rows written through the graphics module in every colour class appear on
// the card's screen as exactly the expected pixels, also across banks.
#include <gtest/gtest.h>

#include <array>

#include "platform/dos/environment.h"
#include "platform/video/card.h"
#include "platform/video/scanout.h"
#include "platform/video/video_bios.h"
#include "support/test_support.h"
#include "viewer/decoders/image_info.h"
#include "viewer/display/graphics.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {

using Pixel = std::array<uint8_t, 3>;

struct ClassCase {
  const char* name;
  VideoMode mode;
  uint8_t outputMode;
  std::vector<uint8_t> row;  // two pixels in the display's format
  Pixel first, second;
};

class ScreenPixels : public ::testing::TestWithParam<ClassCase> {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
};

TEST_P(ScreenPixels, RowsShowAsExpected) {
  const ClassCase& c = GetParam();
  testing_support::WriteHostFile(dir / "VESA.DRV",
                                 testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV"));
  LoadDriverFile("VESA", "C:\\LYV.CFG", 1);
  graphics = GraphicsState{};
  videoConfiguration = VideoConfiguration{};
  videoConfiguration.videoModeTable[0] = c.mode;
  videoConfiguration.lastModeIndex = 0;
  imageInfo.outputMode = c.outputMode;
  imageInfo.width = c.mode.width;
  imageInfo.height = c.mode.height;
  SelectMode(0, true);
  // Known colours for the palette formats: DAC 5 and, through attribute
  // register 3, DAC 3.
  platform::video::Dac()[5] = {63, 32, 0};
  platform::video::Dac()[3] = {1, 62, 16};
  platform::video::AttributePalette()[3] = 3;

  // Two pixels at the end of a row that crosses from bank 0 into bank 1 where
  // the mode is large enough, else at the end of the last line.
  const uint16_t y = static_cast<uint16_t>(c.mode.height - 1);
  const uint16_t x = static_cast<uint16_t>(c.mode.width - 2);
  graphics.writeRow(x, y, 2, c.row.data());
  platform::video::Frame frame;
  platform::video::Scanout(frame, false);
  ASSERT_EQ(frame.width, c.mode.width);
  ASSERT_EQ(frame.height, c.mode.height);
  auto at = [&](int px) {
    const size_t i = 3 * (static_cast<size_t>(y) * frame.width + static_cast<size_t>(px));
    return Pixel{frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
  };
  EXPECT_EQ(at(x), c.first);
  EXPECT_EQ(at(x + 1), c.second);
  EXPECT_EQ(at(x - 1), (Pixel{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ScreenPixels,
    ::testing::Values(
        ClassCase{"Planar16", {640, 480, 1, 80, 0x12, 0, 0}, 8, {3, 0}, {4, 251, 65}, {0, 0, 0}},
        ClassCase{"Colours256", {640, 480, 3, 640, 0x4F02, 0x101, 0}, 3, {5, 3}, {255, 130, 0}, {4, 251, 65}},
        ClassCase{"Hicolor15", {640, 480, 4, 1280, 0x4F02, 0x110, 0}, 4, {0x1F, 0x7C, 0xE0, 0x03},
                  {255, 0, 255}, {0, 255, 0}},
        ClassCase{"Hicolor16", {640, 480, 5, 1280, 0x4F02, 0x111, 0}, 4, {0x00, 0xF8, 0x20, 0x00},
                  {255, 0, 0}, {0, 4, 0}},
        ClassCase{"Truecolor24", {640, 480, 6, 1920, 0x4F02, 0x112, 0}, 5, {1, 2, 3, 250, 251, 252},
                  {3, 2, 1}, {252, 251, 250}},
        ClassCase{"Truecolor32", {640, 480, 6, 2560, 0x4F02, 0x128, 0}, 5, {1, 2, 3, 250, 251, 252},
                  {3, 2, 1}, {252, 251, 250}}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer
