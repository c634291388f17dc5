// Showing a file end to end: cjpeg-made JPEG files along the fast path and,
// scaled to fit, along the format chain, compared on the card's screen with
// djpeg's pixels.
#include "viewer/display/show_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/input/keyboard.h"
#include "platform/video/scanout.h"
#include "support/test_support.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {


// A smooth picture, so that scaling and the decoders' rounding stay small.
std::string Ppm(bool grey, int width, int height) {
  // The header of a binary PGM (P5) or PPM (P6), with 255 as the largest sample.
  std::string text = (grey ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (grey) {
        // The sums stay between 20 and 220 in grey and in colour, so no sample wraps around in its
        // byte.
        text += static_cast<char>(40 + 90 * x / width + 90 * y / height);
      } else {
        text += static_cast<char>(30 + 190 * x / width);
        text += static_cast<char>(20 + 200 * y / height);
        text += static_cast<char>(220 - 100 * x / width - 100 * y / height);
      }
    }
  return text;
}

// The pixels of a binary PPM or PGM (as RGB).
std::vector<uint8_t> ReadPnm(const std::string& path) {
  const std::string data = testing_support::ReadHostFile(path);
  size_t at = 0;
  int fields = 0;
  const bool grey = data[1] == '5';
  // The four fields are the magic number, width, height and largest sample, separated by
  // whitespace.
  while (fields < 4) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    ++fields;
  }
  // Exactly one whitespace byte ends the header. Skipping more could swallow samples, since 10 or
  // 32 is also a valid pixel value.
  ++at;
  std::vector<uint8_t> rgb;
  for (; at < data.size(); ++at)
    for (int k = 0; k < (grey ? 3 : 1); ++k) rgb.push_back(static_cast<uint8_t>(data[at]));
  return rgb;
}

// One row of the table at the end of the file. With fit the picture is shown at half size, and
// tolerance is the largest difference allowed in a colour channel.
struct Case {
  const char* name;
  VideoMode mode;
  bool grey;
  bool fit;
  int width, height;
  bool viewWhileLoading;
  int tolerance;
  bool escape = false;  // Esc waits before loading: only the first rows arrive
};

// The temporary directory is drive C of the virtual PC, so the host file IMAGE.JPG is what the
// viewer opens as C:\IMAGE.JPG. It must be declared before pc, whose initialiser uses its path.
class ShowImage : public ::testing::TestWithParam<Case> {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
};

TEST_P(ShowImage, ScreenMatchesTheReference) {
  const Case& c = GetParam();
  const std::string source = dir / "SOURCE.PNM", jpeg = dir / "IMAGE.JPG", pnm = dir / "IMAGE.PNM";
  testing_support::WriteHostFile(source, Ppm(c.grey, c.width, c.height));
  const int kWidth = c.width, kHeight = c.height;
  // The reference is djpeg's decoding of the same JPEG, not the source picture, so compression
  // loss does not count as a difference.
  const std::string make = "cjpeg -quality 95 -outfile '" + jpeg + "' '" + source + "' 2>/dev/null && djpeg -pnm -outfile '" +
                           pnm + "' '" + jpeg + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  const std::vector<uint8_t> reference = ReadPnm(pnm);
  // ReadPnm repeats a grey sample three times, so grey references also have three bytes a pixel.
  ASSERT_EQ(reference.size(), size_t(kWidth) * size_t(kHeight) * 3);

  testing_support::WriteHostFile(dir / "VESA.DRV",
                                 testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV"));
  LoadDriverFile("VESA", "C:\\LYV.CFG", 1);
  // Options, run state, graphics state and mode table are globals, so each case starts them afresh
  // instead of inheriting the previous case's values.
  options = OptionVariables{};
  options.PAN_MOUSE = false;
  options.USE_MOUSE = false;
  options.READY_BEEP = false;
  options.AUTO_MODE = false;
  options.FIT_TO_SCREEN = c.fit;
  options.VIEW_WHILE_LOADING = c.viewWhileLoading;
  run = RunState{};
  graphics = GraphicsState{};
  graphicsHooks.fitImage = SetScaling;
  videoConfiguration = VideoConfiguration{};
  videoConfiguration.videoModeTable[0] = c.mode;
  videoConfiguration.lastModeIndex = 0;
  ReserveStore();
  // One buffer in conventional memory serves both the output and the JPEG reader; it is freed at
  // the end of the test.
  run.inputBuffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
  ASSERT_NE(run.inputBuffer, nullptr);
  OutputInit(run.inputBuffer);
  JpegInit(run.inputBuffer, kInputBufferBytes);
  InitFormatChain();
  RegisterDecoders();

  // The key has to be waiting before the call below, because loading runs entirely inside
  // ShowImageFile.
  if (c.escape) platform::input::PutKey({1, 27, 0});
  ASSERT_TRUE(ShowImageFile("C:\\IMAGE.JPG"));
  const int scale = c.fit ? 2 : 1;
  EXPECT_EQ(imageWindow.storedWidth, kWidth / scale);
  EXPECT_EQ(imageWindow.storedHeight, kHeight / scale);
  // The low seven bits tell the two paths apart: 1 for the unscaled picture, 6 for the scaled one.
  EXPECT_EQ(imageInfo.formatCode & 127, c.fit ? 6 : 1);

  platform::video::Frame frame;
  platform::video::Scanout(frame, false);
  ASSERT_EQ(frame.width, c.mode.width);
  // The image is centred: 96x64 on 640x480 starts at (272, 208), while 1280x960 halved fills the
  // screen from (0, 0).
  const int left = (c.mode.width - kWidth / scale) / 2, top = (c.mode.height - kHeight / scale) / 2;
  int worst = 0;
  // After Esc just the first eight rows are compared, of which the loop samples 0, 3 and 6.
  const int checkedRows = c.escape ? 8 : kHeight / scale;
  for (int y = 0; y < checkedRows; y += 3)
    for (int x = 0; x < kWidth / scale; x += 5)
      for (int k = 0; k < 3; ++k) {
        const int shown = frame.rgb[3 * (size_t(top + y) * frame.width + size_t(left + x)) + size_t(k)];
        // At half size, screen pixel (5, 3) is compared with reference pixel (10, 6). The smooth
        // picture keeps neighbouring pixels close enough for the tolerance.
        const int wanted = reference[3 * (size_t(y * scale) * kWidth + size_t(x * scale)) + size_t(k)];
        worst = std::max(worst, std::abs(shown - wanted));
      }
  EXPECT_LE(worst, c.tolerance);
  // Outside the image the screen stays black.
  if (!c.fit) {
    EXPECT_EQ(frame.rgb[0] + frame.rgb[1] + frame.rgb[2], 0);
  }
  if (c.escape) {
    // The rest of the image area is outlined: its edges and its last row.
    auto at = [&](int x, int y) {
      const size_t i = 3 * (size_t(top + y) * frame.width + size_t(left + x));
      return std::array<int, 3>{frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
    };
    const int w = kWidth / scale, h = kHeight / scale;
    const auto line = at(w / 2, h - 1);
    // The outline's colour is fixed as white only without scaling; with scaling it just has to
    // differ from black.
    EXPECT_NE(line, (std::array<int, 3>{0, 0, 0}));
    if (!c.fit) {
      EXPECT_EQ(line, (std::array<int, 3>{255, 255, 255}));
    }
    EXPECT_EQ(at(0, h - 20), line);
    EXPECT_EQ(at(w - 1, h - 20), line);
    // Black between two coloured edges shows that the area is outlined, not filled, and that no
    // image row got this far.
    EXPECT_EQ(at(w / 2, h - 20), (std::array<int, 3>{0, 0, 0}));
  }

  FreeWindowRow();
  ReleaseStore();
  platform::dos::FreeBytes(run.inputBuffer);
}

// The line lengths follow from the pixel size: 640 bytes at one byte a pixel here, 1920 at three
// bytes below.
constexpr VideoMode kMode256{640, 480, 3, 640, 0x4F02, 0x101, 0};
constexpr VideoMode kModeTrue{640, 480, 6, 1920, 0x4F02, 0x112, 0};

// Pictures of 96x64 take the fast path and those of 1280x960 are scaled by two. The 256-colour
// mode is paired with grey pictures, and the last two cases stop on Esc.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShowImage,
    ::testing::Values(Case{"FastTruecolor", kModeTrue, false, false, 96, 64, true, 8},
                      Case{"FastTruecolorAfterLoading", kModeTrue, false, false, 96, 64, false, 8},
                      Case{"FastGrey256", kMode256, true, false, 96, 64, true, 6},
                      Case{"FastGrey256AfterLoading", kMode256, true, false, 96, 64, false, 6},
                      Case{"ChainScaledTruecolor", kModeTrue, false, true, 1280, 960, true, 8},
                      Case{"ChainScaledGrey256AfterLoading", kMode256, true, true, 1280, 960, false, 8},
                      Case{"FastTruecolorStopped", kModeTrue, false, false, 96, 64, true, 8, true},
                      Case{"ChainScaledTruecolorStopped", kModeTrue, false, true, 1280, 960, true, 8, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer
