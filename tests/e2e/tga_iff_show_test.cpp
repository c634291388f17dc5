// A Targa and an IFF image on the screen: the viewer in batch mode under the
// headless host keeps the image in a truecolor mode, and the part of its
// snapshot where the image stands is the picture itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/test_support.h"

namespace {

using testing_support::RunLyv;
using testing_support::TempDir;

std::vector<uint8_t> Pixels(const std::string& path) {
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;
  testing_support::ReadPnm(path, width, height, channels, pixels);
  return pixels;
}

TEST(TgaIffShow, ImageStandsInTheMiddleOfTheScreen) {
  if (std::system("command -v pamtotga >/dev/null 2>&1 && command -v ppmtoilbm >/dev/null 2>&1 && "
                  "command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "netpbm or ImageMagick missing";
  TempDir dir;
  const std::string cd = "cd '" + dir.path() + "' && ";
  ASSERT_EQ(std::system((cd + "convert -size 37x23 -seed 4 plasma:fractal -depth 8 SRC.PPM && "
                              "pamtotga -rgb SRC.PPM > PIC.TGA && ppmtoilbm -24force SRC.PPM > PIC.IFF 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<uint8_t> want = Pixels(dir / "SRC.PPM");
  for (const char* name : {"PIC.TGA", "PIC.IFF"}) {
    SCOPED_TRACE(name);
    const std::string snapshot = dir / "shot.png";
    std::remove(snapshot.c_str());
    // Mode 6: 640 x 480 in 16M colours; the image is centred.
    auto result = RunLyv({"/I-", "/6", "/K", std::string("C:\\") + name},
                         {{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_SNAPSHOT", snapshot}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(std::system((cd + "convert shot.png -crop 37x23+301+228 -depth 8 CROP.PPM").c_str()), 0);
    EXPECT_EQ(Pixels(dir / "CROP.PPM"), want);
  }
}

}  // namespace
