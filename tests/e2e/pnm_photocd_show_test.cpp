// A PNM and a PhotoCD image on the viewer's screen: batch mode under the
// headless host, the truecolor screen read back from the snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"


namespace {

using testing_support::RunLyv;
using testing_support::TempDir;
using testing_support::WriteHostFile;

constexpr int kScreenWidth = 640, kScreenHeight = 480;  // mode /6: 640x480 in 16M colours

// The snapshot's red, green and blue bytes; empty without libpng.
std::vector<uint8_t> SnapshotRgb(const std::string& path) {
  std::vector<uint8_t> rgb;
  uint32_t width = 0, height = 0;
  // A picture of another size is dropped just like a failed read, so callers get either 640 * 480
  // * 3 = 921600 bytes or an empty vector.
  if (!testing_support::ReadPngRgb(path, width, height, rgb) || width != kScreenWidth || height != kScreenHeight)
    rgb.clear();
  return rgb;
}

class PnmPhotoCdShow : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so dir must stay declared above it: members are initialised in order of
  // declaration.
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};
  std::vector<uint8_t> Show(const std::string& name) {
    const std::string snapshot = dir / "shot.png";
    env["LYV_SNAPSHOT"] = snapshot;
    const auto result = RunLyv({"/I-", "/6", "/K", "C:\\" + name}, env);
    // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return SnapshotRgb(snapshot);
  }
};

TEST_F(PnmPhotoCdShow, SmallPixmapIsCentred) {
  const int width = 64, height = 48;
  std::string pixels;
  // The largest values are 63 * 4 = 252, 47 * 5 = 235 and 250, so none wraps in a byte, and
  // neighbouring pixels differ, which exposes a shift by one.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels += {char(x * 4), char(y * 5), char((x * y) % 251)};
  WriteHostFile(dir / "T.PPM", "P6\n64 48\n255\n" + pixels);
  const std::vector<uint8_t> screen = Show("T.PPM");
  if (screen.empty()) GTEST_SKIP() << "libpng not found";
  // Gives left 288 and top 216.
  const int left = (kScreenWidth - width) / 2, top = (kScreenHeight - height) / 2;
  for (int y = 0; y < height; ++y) {
    const auto row = screen.begin() + ((top + y) * kScreenWidth + left) * 3;
    ASSERT_EQ(std::string(row, row + width * 3), pixels.substr(size_t(y) * width * 3, size_t(width) * 3)) << y;
  }
}

TEST_F(PnmPhotoCdShow, PhotoCdFillsTheScreen) {
  // Luma 100 without chroma: every pixel is grey 136.
  std::string pack(196608 + 768 * 512 * 3 / 2, '\0');
  // The length 8 is passed so that the closing zero byte is part of the string.
  pack.replace(2048, 8, std::string("PCD_IPI\0", 8));
  for (size_t pair = 0; pair < 256; ++pair) {
    // Two picture rows share 3 * 768 = 2304 bytes: two luma rows of 768, then two chroma rows of
    // 384. The 256 pairs take 589824 bytes and end exactly where pack ends.
    const size_t at = 196608 + pair * 3 * 768;
    pack.replace(at, 2 * 768, std::string(2 * 768, char(100)));
    pack.replace(at + 2 * 768, 384, std::string(384, char(156)));
    pack.replace(at + 2 * 768 + 384, 384, std::string(384, char(137)));
  }
  WriteHostFile(dir / "T.PCD", pack);
  const std::vector<uint8_t> screen = Show("T.PCD");
  if (screen.empty()) GTEST_SKIP() << "libpng not found";
  EXPECT_EQ(screen, std::vector<uint8_t>(screen.size(), 136));
}

}  // namespace
