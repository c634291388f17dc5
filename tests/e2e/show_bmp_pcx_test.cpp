// A BMP and a PCX image on the viewer's screen: the viewer run in batch mode
// under the headless host in a 640x480 truecolor mode, the image read back
// from the snapshot, centred and pixel for pixel its source picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/test_support.h"
#include "support/tool_images.h"

namespace {

using testing_support::HaveTool;
using testing_support::ReadPnm;
using testing_support::RunLyv;
using testing_support::RunTool;
using testing_support::TempDir;

TEST(ShowBmpPcx, ImagesAppearCentredWithTheirPixels) {
  if (!HaveTool("ppmtobmp") || !HaveTool("ppmtopcx") || !HaveTool("convert"))
    GTEST_SKIP() << "netpbm and ImageMagick are needed";
  TempDir dir;
  const std::string source = dir / "plasma.ppm";
  ASSERT_TRUE(RunTool("convert '" + std::string(LYV_SOURCE_DIR) + "/samples/plasma.ppm' -depth 8 '" + source + "'"));
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> want;
  ASSERT_TRUE(ReadPnm(source, width, height, channels, want));
  ASSERT_TRUE(RunTool("ppmtobmp -bpp=24 '" + source + "' > '" + dir / "PLASMA.BMP" + "'"));
  ASSERT_TRUE(RunTool("ppmtopcx -24bit '" + source + "' > '" + dir / "PLASMA.PCX" + "'"));
  for (const char* name : {"PLASMA.BMP", "PLASMA.PCX"}) {
    SCOPED_TRACE(name);
    const std::string snapshot = dir / "shot.png";
    std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_SNAPSHOT", snapshot}};
    // Mode 6 of the default configuration: 640x480 in 16M colours.
    const auto result = RunLyv({"/I-", "/6", "/K", std::string("C:\\") + name}, env);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string crop = dir / "crop.ppm";
    ASSERT_TRUE(RunTool("convert '" + snapshot + "' -crop " + std::to_string(width) + "x" + std::to_string(height) +
                        "+" + std::to_string((640 - width) / 2) + "+" + std::to_string((480 - height) / 2) +
                        " +repage -depth 8 '" + crop + "'"));
    uint32_t shownWidth = 0, shownHeight = 0;
    std::vector<uint8_t> shown;
    ASSERT_TRUE(ReadPnm(crop, shownWidth, shownHeight, channels, shown));
    EXPECT_EQ(shownWidth, width);
    EXPECT_EQ(shownHeight, height);
    EXPECT_EQ(shown, want);
  }
}

}  // namespace
