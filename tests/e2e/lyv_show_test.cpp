// Images on the screen: the viewer run in batch mode under the headless host,
// its screen read back from the snapshot it writes at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/chain_decode.h"
#include "support/test_support.h"
#include "support/thumbnail_files.h"
#include "support/tool_images.h"
#include "support/wide_photos.h"

namespace {

using testing_support::ReadHostFile;
using testing_support::RunLyv;
using testing_support::TempDir;

// Width and height from a PNG file's header chunk.
std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24) return {0, 0};
  auto word = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
  };
  return {word(16), word(20)};
}

class LyvShow : public ::testing::Test {
 protected:
  TempDir dir;
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};
  void SetUp() override {
    testing_support::WriteHostFile(dir / "PHOTO.JPG",
                                   ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg"));
  }
};

struct ModeCase {
  std::string option;
  int width, height;
};

TEST_F(LyvShow, KeptImageStaysOnTheScreenOfItsMode) {
  const ModeCase cases[] = {{"/0", 320, 200}, {"/3", 640, 480}, {"/6", 640, 480}};
  for (const auto& c : cases) {
    const std::string snapshot = dir / "shot.png";
    env["LYV_SNAPSHOT"] = snapshot;
    auto result = RunLyv({"/I-", c.option, "/K", "C:\\PHOTO.JPG"}, env);
    EXPECT_EQ(result.exitCode, 0) << c.option << result.out << result.err;
    EXPECT_EQ(PngSize(ReadHostFile(snapshot)), std::make_pair(c.width, c.height)) << c.option;
  }
}

TEST_F(LyvShow, ZoomChangesTheModeWithinItsColourClass) {
  struct Zoom {
    const char* keys;
    int width, height;
  } cases[] = {{"+", 800, 600}, {"+ +", 1024, 768}, {"-", 320, 200}, {"- -", 320, 200}, {"+ -", 640, 480}};
  for (const auto& c : cases) {
    const std::string snapshot = dir / "zoom.png";
    env["LYV_INPUT"] = std::string(c.keys) + " SNAP:" + snapshot + " ESC";
    auto result = RunLyv({"/I-", "/3", "C:\\PHOTO.JPG"}, env);
    EXPECT_EQ(result.exitCode, 0) << c.keys << result.err;
    EXPECT_EQ(PngSize(ReadHostFile(snapshot)), std::make_pair(c.width, c.height)) << c.keys;
  }
}

TEST_F(LyvShow, TextWindowKeepsTheCapturedScreen) {
  // The options-file warning puts text on the screen before the capture.
  testing_support::WriteHostFile(dir / "D.INI", "DEFAULT_DIRECTORY=C:\\GONE\r\n");
  const std::string snapshot = dir / "window.png";
  env["LYV_INPUT"] = "SPACE SNAP:" + snapshot + " ESC";
  auto result = RunLyv({"/I-", "/Id", "/X40-79", "C:\\PHOTO.JPG"}, env);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The text-window mode: 640x480 in 256 colours with 19-pixel text rows.
  EXPECT_EQ(PngSize(ReadHostFile(snapshot)), std::make_pair(640, 480));
}

TEST_F(LyvShow, KeysAfterTheImage) {
  env["LYV_INPUT"] = "ENTER ESC";
  EXPECT_EQ(RunLyv({"/I-", "/3", "C:\\PHOTO.JPG", "C:\\PHOTO.JPG", "C:\\PHOTO.JPG"}, env).exitCode, 0);
  // A slideshow moves on by itself once its time has passed.
  env["LYV_INPUT"] = "WAIT:3000 WAIT:3000";
  EXPECT_EQ(RunLyv({"/I-", "/3", "/S2", "C:\\PHOTO.JPG", "C:\\PHOTO.JPG"}, env).exitCode, 0);
  // A file that is no image is skipped with exit code 5; the others are shown.
  testing_support::WriteHostFile(dir / "NOTE.TXT", "text");
  env["LYV_INPUT"] = "ENTER";
  EXPECT_EQ(RunLyv({"/I-", "/3", "C:\\NOTE.TXT", "C:\\PHOTO.JPG"}, env).exitCode, 5);
}

// The keys typed with Shift (the script's capital letters are typed so) act
// as without it: N goes to the next image, Esc ends, F asks for a name.
TEST_F(LyvShow, ShiftedKeysActAsWithoutShift) {
  testing_support::WriteHostFile(dir / "N.INI", "IMAGE_DESCRIPTION=NONE\r\n");
  const std::string first = dir / "first.png", second = dir / "second.png";
  for (const char* keys : {"N N", "SHIFT+ENTER SHIFT+ESC", "SPACE SHIFT+ESC"}) {
    env["LYV_INPUT"] = keys;
    EXPECT_EQ(RunLyv({"/I-", "/In", "/3", "C:\\PHOTO.JPG", "C:\\PHOTO.JPG"}, env).exitCode, 0) << keys;
  }
  // F with Shift opens the prompt: what is typed there replaces the image.
  env["LYV_INPUT"] = "SNAP:" + first + " F SNAP:" + second + " ESC ESC";
  EXPECT_EQ(RunLyv({"/I-", "/In", "/3", "C:\\PHOTO.JPG"}, env).exitCode, 0);
  EXPECT_TRUE(ReadHostFile(second) != ReadHostFile(first));
}

// The byte order of the configuration: this card stores blue first, so an
// RGB configuration shows every truecolor picture with red and blue swapped,
// on the JPEG path and the chain's, in 3- and 4-byte modes.
TEST_F(LyvShow, RgbConfigurationSwapsRedAndBlue) {
#if !defined(LYV_HAVE_LIBPNG)
  GTEST_SKIP() << "libpng not found";
#else
  const std::string delivered =
      ReadHostFile(std::filesystem::path(LYV_BINARY).parent_path().string() + "/LYV.CFG");
  const size_t order = delivered.find("VESA BGR");
  ASSERT_NE(order, std::string::npos);
  std::string rgb = delivered;
  rgb.replace(order, 8, "VESA RGB");
  testing_support::WriteHostFile(dir / "BGR.CFG", delivered);
  testing_support::WriteHostFile(dir / "RGB.CFG", rgb);
  testing_support::WriteHostFile(dir / "TRUE.PNG",
                                 ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/truecolor.png"));
  auto shot = [&](const std::string& config, const std::string& mode, const std::string& file,
                  std::vector<uint8_t>& pixels) {
    const std::string snapshot = dir / "shot.png";
    env["LYV_SNAPSHOT"] = snapshot;
    auto result = RunLyv({"/I-", "/FC:\\" + config, mode, "/K", file}, env);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(testing_support::ReadPngRgb(snapshot, width, height, pixels));
  };
  for (const char* mode : {"/6", "/7"}) {
    for (const char* file : {"C:\\PHOTO.JPG", "C:\\TRUE.PNG"}) {
      SCOPED_TRACE(std::string(mode) + " " + file);
      std::vector<uint8_t> bgr, swapped;
      shot("BGR.CFG", mode, file, bgr);
      shot("RGB.CFG", mode, file, swapped);
      ASSERT_EQ(bgr.size(), swapped.size());
      bool differs = false, allSwapped = true;
      for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
        differs = differs || bgr[i] != bgr[i + 2];
        allSwapped = allSwapped && swapped[i] == bgr[i + 2] && swapped[i + 1] == bgr[i + 1] && swapped[i + 2] == bgr[i];
      }
      EXPECT_TRUE(differs);
      EXPECT_TRUE(allSwapped);
    }
  }
#endif
}

// A PNG or GIF file with a JPEG thumbnail inside shows its own picture.
TEST_F(LyvShow, FilesWithAJpegThumbnailInsideShowTheirOwnPicture) {
  testing_support::WriteHostFile(dir / "N.INI", "IMAGE_DESCRIPTION=NONE\r\n");
  for (const auto& c : thumbnail_files::Twins()) {
    testing_support::WriteHostFile(dir / c.name, c.withThumbnail);
    testing_support::WriteHostFile(dir / "PLAIN", c.plain);
    const std::string thumbnailShot = dir / "thumbnail.png", plainShot = dir / "plain.png";
    env["LYV_SNAPSHOT"] = thumbnailShot;
    auto result = RunLyv({"/I-", "/In", "/6", "/K", std::string("C:\\") + c.name}, env);
    EXPECT_EQ(result.exitCode, 0) << c.name << result.err;
    env["LYV_SNAPSHOT"] = plainShot;
    result = RunLyv({"/I-", "/In", "/6", "/K", "C:\\PLAIN"}, env);
    EXPECT_EQ(result.exitCode, 0) << c.name << result.err;
    EXPECT_TRUE(testing_support::SnapshotPicture(ReadHostFile(thumbnailShot)) ==
                testing_support::SnapshotPicture(ReadHostFile(plainShot)))
        << c.name;
  }
}

// A progressive JPEG (jpegtran's lossless twin of the sample photo, under
// the same name) gives the screen of the baseline file, in a truecolor, a
// 256-colour and a 16-colour mode.
TEST_F(LyvShow, AProgressiveJpegShowsAsItsBaselineTwin) {
  if (!testing_support::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is missing";
  const std::string baseline = ReadHostFile(dir / "PHOTO.JPG");
  ASSERT_TRUE(testing_support::RunTool("jpegtran -progressive -outfile '" + (dir / "PROG.JPG") + "' '" +
                                       (dir / "PHOTO.JPG") + "'"));
  const std::string progressive = ReadHostFile(dir / "PROG.JPG");
  for (const char* mode : {"/6", "/3", "/0"}) {
    std::string shots[2];
    for (int i = 0; i < 2; ++i) {
      testing_support::WriteHostFile(dir / "PHOTO.JPG", i == 0 ? baseline : progressive);
      env["LYV_SNAPSHOT"] = dir / "shot.png";
      auto result = RunLyv({"/I-", mode, "/K", "C:\\PHOTO.JPG"}, env);
      EXPECT_EQ(result.exitCode, 0) << mode << result.err;
      shots[i] = ReadHostFile(dir / "shot.png");
    }
    EXPECT_FALSE(shots[0].empty());
    EXPECT_TRUE(shots[0] == shots[1]) << mode;
  }
}

// Virtual time skips from one slideshow image to the next, so the longest
// wait a script can name runs the whole show at once.
TEST_F(LyvShow, AHugeWaitRunsTheSlideshowThrough) {
  env["LYV_INPUT"] = "WAIT:4294967295";
  EXPECT_EQ(RunLyv({"/I-", "/3", "/S5", "C:\\PHOTO.JPG", "C:\\PHOTO.JPG", "C:\\PHOTO.JPG"}, env).exitCode, 0);
}

// The help page, the description line and the prompt are drawn over the
// image and go again with the next repaint: the screen after them is the
// screen before.
TEST_F(LyvShow, OverlaysLeaveWithTheRefresh) {
  struct Overlay {
    const char* ini;     // the options file
    const char* during;  // keys that put the overlay up
    const char* after;   // keys that take it away
  } cases[] = {{"IMAGE_DESCRIPTION=NONE", "F1", "SPACE"},
               {"IMAGE_DESCRIPTION=NONE", "?", "ESC"},
               {"IMAGE_DESCRIPTION=NONE", "f", "ESC"},
               {"IMAGE_DESCRIPTION=NAME,TYPE\r\nVIEW_WHILE_LOADING=OFF", "i", "r"}};
  for (const auto& c : cases) {
    testing_support::WriteHostFile(dir / "N.INI", std::string(c.ini) + "\r\n");
    const std::string before = dir / "before.png", during = dir / "during.png", after = dir / "after.png";
    env["LYV_INPUT"] = "SNAP:" + before + " " + c.during + " SNAP:" + during + " " + c.after + " SNAP:" + after + " ESC";
    auto result = RunLyv({"/I-", "/In", "/3", "C:\\PHOTO.JPG"}, env);
    EXPECT_EQ(result.exitCode, 0) << c.during << result.err;
    EXPECT_TRUE(ReadHostFile(during) != ReadHostFile(before)) << c.during;
    EXPECT_TRUE(ReadHostFile(after) == ReadHostFile(before)) << c.during;
  }
}

TEST_F(LyvShow, GoToNewFileShowsItFromTheStartDirectory) {
  testing_support::WriteHostFile(dir / "GREY.PGM", ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/grey.pgm"));
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  testing_support::WriteHostFile(dir / "OTHER.JPG", ReadHostFile(corpus + "/libjpeg-turbo/testorig.jpg"));
  const std::string first = dir / "first.png", second = dir / "second.png", third = dir / "third.png";
  // A name without extension is looked up with ".JPG"; a missing file beeps
  // and the image stays.
  testing_support::WriteHostFile(dir / "N.INI", "IMAGE_DESCRIPTION=NONE\r\n");
  env["LYV_INPUT"] = "SNAP:" + first + " f TYPE:missing ENTER SNAP:" + second + " f TYPE:other ENTER SNAP:" + third +
                     " ESC";
  auto result = RunLyv({"/I-", "/In", "/3", "C:\\PHOTO.JPG"}, env);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(ReadHostFile(second) == ReadHostFile(first));
  EXPECT_TRUE(ReadHostFile(third) != ReadHostFile(first));
}

// Keys, clicks and mouse motion in any order, in modes of every pixel format:
// the viewer keeps running and ends normally.
TEST_F(LyvShow, AnyInputKeepsTheViewerRunning) {
  const char* tokens[] = {"LEFT", "RIGHT", "UP", "DOWN", "HOME", "END", "PGUP", "PGDN", "CTRL+PGUP", "CTRL+PGDN",
                          "+", "-", "m", "r", "i", "F1", "SPACE", "?", "f", "TYPE:x", "ENTER", "BACKSPACE", "MOVE:300,-200",
                          "MOVE:-999,999", "CLICK:L", "CLICK:R", "MOUSE:5000,5000", "WAIT:100", "NOW:LEFT", "a"};
  uint32_t seed = 12345;
  for (const char* mode : {"/0", "/3", "/4", "/5", "/6", "/7"}) {
    std::string input;
    for (int i = 0; i < 120; ++i) {
      seed = seed * 1103515245u + 12345u;
      input += std::string(tokens[(seed >> 16) % (sizeof tokens / sizeof *tokens)]) + " ";
    }
    // Whatever the keys left open (a prompt, the help page), Esc ends it and
    // then the viewer; a finished run leaves the rest of the script unread.
    env["LYV_INPUT"] = input + "ESC ESC ESC ESC";
    std::vector<std::string> arguments = {"/I-", mode};
    arguments.insert(arguments.end(), 12, "C:\\PHOTO.JPG");
    auto result = RunLyv(arguments, env);
    EXPECT_EQ(result.exitCode, 0) << mode << result.err;
  }
}

// The slideshow of scripts/run: every sample is shown (a file that cannot be
// shown would end the run with exit code 5).
TEST_F(LyvShow, EverySampleIsShown) {
  std::string waits;
  for (int i = 0; i < 12; ++i) waits += "WAIT:2000 ";
  // No drive table: the samples' host folder becomes a drive of its own.
  auto result = RunLyv({"/I-", "/S1", std::string(LYV_SOURCE_DIR) + "/samples/*.*"}, {{"LYV_INPUT", waits}});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

// Wide photos in batch mode on a 640x480 truecolor screen: the top left
// corner and, panned to the bottom right (Ctrl+PgDn), the opposite corner are
// djpeg's pixels, for a camera-sized photo and the widest frame, and fitted
// to the screen they are lyvdump's fitted pictures; a frame one pixel wider
// is named on the host's error stream and skipped.
TEST_F(LyvShow, WidePhotosInBatchMode) {
#if !defined(LYV_HAVE_LIBPNG)
  GTEST_SKIP() << "libpng not found";
#else
  testing_support::WriteHostFile(dir / "N.INI", "IMAGE_DESCRIPTION=NONE\r\n");
  const struct {
    const char* name;
    int width, height;
  } photos[] = {{"CAMERA.JPG", 6000, 4000}, {"WIDEST.JPG", 21842, 96}};
  for (const auto& p : photos) {
    SCOPED_TRACE(p.name);
    const std::string source = dir / "PHOTO.PPM", reference = dir / "REF.PPM";
    if (!testing_support::MakePhoto(source, p.width, p.height) ||
        !testing_support::Cjpeg(source, "-sample 2x2", dir / p.name) || !testing_support::DjpegFast(dir / p.name, reference))
      GTEST_SKIP() << "needs ImageMagick, netpbm, cjpeg and djpeg";
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(testing_support::ReadPnm(reference, width, height, channels, want));
    const std::string corner = dir / "corner.png", panned = dir / "panned.png";
    env["LYV_INPUT"] = "SNAP:" + corner + " CTRL+PGDN SNAP:" + panned + " ESC";
    env["LYV_MOUSE"] = "0";  // the pointer would pan the picture back
    const auto result = RunLyv({"/I-", "/In", "/6", std::string("C:\\") + p.name}, env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A picture less high than the screen is centred on it.
    const int shownHeight = std::min(p.height, 480), screenTop = (480 - shownHeight) / 2;
    for (const auto& [shot, left, top] : {std::tuple{corner, 0, 0}, std::tuple{panned, p.width - 640, p.height - shownHeight}}) {
      uint32_t w = 0, h = 0;
      std::vector<uint8_t> screen;
      ASSERT_TRUE(testing_support::ReadPngRgb(shot, w, h, screen));
      ASSERT_EQ(w, 640u);
      std::vector<uint8_t> ours, theirs;
      for (int y = 0; y < shownHeight; ++y) {
        const size_t row = size_t(screenTop + y) * w * 3, at = (size_t(top + y) * width + size_t(left)) * 3;
        ours.insert(ours.end(), screen.begin() + long(row), screen.begin() + long(row + 640 * 3));
        theirs.insert(theirs.end(), want.begin() + long(at), want.begin() + long(at + 640 * 3));
      }
      EXPECT_GE(testing_support::Psnr(ours.data(), theirs.data(), ours.size()), 45.0) << shot;
    }
    // Fitted to the screen (the chain's scaled path): centred, lyvdump's
    // picture of the same fit.
    testing_support::WriteHostFile(dir / "F.INI", "IMAGE_DESCRIPTION=NONE\r\nFIT_TO_SCREEN=ON\r\n");
    env["LYV_INPUT"] = "SNAP:" + corner + " ESC";
    const auto fitted = RunLyv({"/I-", "/IF", "/6", std::string("C:\\") + p.name}, env);
    EXPECT_EQ(fitted.exitCode, 0) << fitted.err;
    const auto dumped = testing_support::RunProgramBinary(LYVDUMP_BINARY, {"--fit", "640x480", dir / p.name, dir / "FIT.PPM"},
                                                          {{"LYV_DRIVES", "C=" + dir.path()}});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    uint32_t fitWidth = 0, fitHeight = 0, w = 0, h = 0;
    std::vector<uint8_t> fit, screen;
    ASSERT_TRUE(testing_support::ReadPnm(dir / "FIT.PPM", fitWidth, fitHeight, channels, fit));
    ASSERT_TRUE(testing_support::ReadPngRgb(corner, w, h, screen));
    ASSERT_EQ(w, 640u);
    const uint32_t left = (640 - fitWidth) / 2, top = (480 - fitHeight) / 2;
    for (uint32_t y = 0; y < fitHeight; ++y)
      ASSERT_EQ(0, std::memcmp(&screen[((top + y) * w + left) * 3], &fit[y * fitWidth * 3], fitWidth * 3)) << "row " << y;
  }
  if (!testing_support::MakePhoto(dir / "PAST.PPM", 21843, 16) ||
      !testing_support::Cjpeg(dir / "PAST.PPM", "-sample 2x2", dir / "PAST.JPG"))
    GTEST_SKIP() << "needs ImageMagick, netpbm and cjpeg";
  env.erase("LYV_INPUT");
  const auto past = RunLyv({"/I-", "/6", "C:\\PAST.JPG"}, env);
  EXPECT_EQ(past.exitCode, 5);
  EXPECT_EQ(past.err, "lyv: C:\\PAST.JPG: JPEG wider than 21842 pixels is not supported\n");
#endif
}

// Without conventional memory for the decoder's work buffer a wide photo is
// refused as a narrow one is, with the same line on the host's error stream.
TEST_F(LyvShow, AWidePhotoShortOfMemoryIsNamedAsANarrowOne) {
  if (!testing_support::MakePhoto(dir / "WIDE.PPM", 6000, 16) ||
      !testing_support::Cjpeg(dir / "WIDE.PPM", "-sample 2x2", dir / "WIDE.JPG"))
    GTEST_SKIP() << "needs ImageMagick and cjpeg";
  env["LYV_CONV_KB"] = "100";
  const auto result = RunLyv({"/I-", "/6", "C:\\PHOTO.JPG", "C:\\WIDE.JPG"}, env);
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.err, "lyv: C:\\PHOTO.JPG: refused by its decoder\nlyv: C:\\WIDE.JPG: refused by its decoder\n");
}

}  // namespace
