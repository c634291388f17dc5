// A PNG image on the screen: an interlaced PngSuite file shown by the viewer
// in batch mode, its snapshot compared with libpng's pixels of the file's
// plain twin.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if defined(LYV_HAVE_LIBPNG)
#include <png.h>
#endif

#include "support/png_builder.h"
#include "support/test_support.h"

namespace {

#if defined(LYV_HAVE_LIBPNG)
// The samples of an 8-bit RGB PNG file as stored (no gamma applied); false
// when it is no such file.
bool ReadRgb(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  bool ok = false;
  if (setjmp(png_jmpbuf(read)) == 0) {
    png_init_io(read, file);
    png_read_info(read, info);
    width = png_get_image_width(read, info);
    height = png_get_image_height(read, info);
    if (png_get_color_type(read, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(read, info) == 8) {
      png_set_interlace_handling(read);
      png_read_update_info(read, info);
      pixels.assign(size_t{width} * height * 3, 0);
      std::vector<png_bytep> rows(height);
      for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + size_t{width} * 3 * y;
      png_read_image(read, rows.data());
      ok = true;
    }
  }
  png_destroy_read_struct(&read, &info, nullptr);
  std::fclose(file);
  return ok;
}
#endif

TEST(PngShow, InterlacedImageAppearsInTheMiddleOfTheScreen) {
#if !defined(LYV_HAVE_LIBPNG)
  GTEST_SKIP() << "libpng not found";
#else
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  testing_support::TempDir dir;
  testing_support::WriteHostFile(dir / "BASI.PNG", testing_support::ReadHostFile(corpus + "/pngsuite/basi2c08.png"));
  const std::string snapshot = dir / "shot.png";
  const auto result = testing_support::RunLyv({"/I-", "/6", "/K", "C:\\BASI.PNG"},
                                              {{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_SNAPSHOT", snapshot}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  uint32_t screenWidth = 0, screenHeight = 0, width = 0, height = 0;
  std::vector<uint8_t> screen, image;
  ASSERT_TRUE(ReadRgb(snapshot, screenWidth, screenHeight, screen));
  ASSERT_TRUE(ReadRgb(corpus + "/pngsuite/basn2c08.png", width, height, image));
  ASSERT_EQ(screenWidth, 640u);
  const uint32_t left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width * 3; ++x)
      ASSERT_EQ(screen[((top + y) * screenWidth) * 3 + left * 3 + x], image[y * width * 3 + x]) << x / 3 << "," << y;
#endif
}

// A SIGTERM that arrives while an interlaced image is decoded, as soon as its
// temporary file appears in TEMP: the run ends through its exit procedures
// (exit code 128 + 15) and the file is gone.
TEST(PngShow, ASignalDuringAnInterlacedDecodeLeavesNoTemporaryFile) {
  testing_support::TempDir dir;
  testing_support::MakeHostDirectory(dir / "temp");
  testing_support::WriteHostFile(dir / "BIG.PNG", png_builder::RgbFile(2000, 1500, true));
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (dir / "temp").c_str(), IN_CREATE), 0);

  testing_support::StartedProgram run = testing_support::StartProgram(
      LYV_BINARY, "", {"/I-", "/3", "C:\\BIG.PNG"}, {{"LYV_DRIVES", "C=" + dir.path()}, {"TEMP", dir / "temp"}});
  ASSERT_GT(run.pid, 0);

  // Waits for the file's creation (at most 60 s, so a run that never makes
  // it cannot hang the test), then signals at once.
  bool created = false;
  for (int turn = 0; turn < 600 && !created; ++turn) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::string(event->name) == "ILPNGTMP.$$$") created = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  kill(run.pid, SIGTERM);
  const testing_support::RunResult result = testing_support::FinishProgram(run);
  close(watch);
  ASSERT_TRUE(created);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(dir / "temp/ILPNGTMP.$$$"));
}

}  // namespace
