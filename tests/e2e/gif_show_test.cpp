// A GIF on the screen: the viewer run in batch mode under the headless host
// shows the sample GIF, plain and interlaced, in a 256-colour mode with the
// image's own palette, centred in the 640x480 screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/test_support.h"


namespace {

using testing_support::ReadHostFile;
using testing_support::RunLyv;
using testing_support::TempDir;

using testing_support::ReadPngRgb;

TEST(GifShow, SampleAppearsWithItsPalette) {
#if !LYV_HAVE_LIBPNG
  GTEST_SKIP() << "libpng not found";
#else
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
  TempDir dir;
  const std::string sample = std::string(LYV_SOURCE_DIR) + "/samples/palette.gif";
  const std::string commands[] = {"cp '" + sample + "' '" + dir / "PLAIN.GIF" + "'",
                                  "convert '" + sample + "' -interlace GIF '" + dir / "INTER.GIF" + "'",
                                  "convert '" + sample + "' -alpha off '" + dir / "REF.PPM" + "'"};
  for (const std::string& command : commands) ASSERT_EQ(std::system(command.c_str()), 0) << command;
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> reference;
  ASSERT_TRUE(testing_support::ReadPnm(dir / "REF.PPM", width, height, channels, reference));
  // The display palette has 6 bits per component, widened again on the snapshot.
  for (uint8_t& value : reference) value = static_cast<uint8_t>((value >> 2) << 2 | (value >> 2) >> 4);

  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};
  for (const char* name : {"PLAIN.GIF", "INTER.GIF"}) {
    const std::string snapshot = dir / "shot.png";
    env["LYV_SNAPSHOT"] = snapshot;
    const auto result = RunLyv({"/I-", "/3", "/K", std::string("C:\\") + name}, env);
    ASSERT_EQ(result.exitCode, 0) << name << result.out << result.err;
    uint32_t screenWidth = 0, screenHeight = 0;
    std::vector<uint8_t> screen;
    ASSERT_TRUE(ReadPngRgb(snapshot, screenWidth, screenHeight, screen)) << name;
    ASSERT_EQ(screenWidth, 640u);
    ASSERT_EQ(screenHeight, 480u);
    const uint32_t left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
    std::vector<uint8_t> shown;
    for (uint32_t y = 0; y < height; ++y) {
      const auto row = screen.begin() + ((top + y) * screenWidth + left) * 3;
      shown.insert(shown.end(), row, row + width * 3);
    }
    EXPECT_EQ(shown, reference) << name;
  }
#endif
}

}  // namespace
