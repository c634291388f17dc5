// The set-up of the JPEG fast path that the viewer and lyvdump share: the
// class of each output mode, its adjustment to the image, the rows the
// prepared decoder delivers, the palette of the class, and refusals.
#include "viewer/jpeg/jpeg_fast_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/decoder_fixture.h"
#include "support/test_support.h"
#include "tests/viewer/jpeg/jpeg_test_builder.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

// A grey or colour (2 x 2 sampling) baseline JPEG of flat blocks.
std::string FlatJpeg(int width, int height, bool colour) {
  using namespace jpeg_test;
  // With 2 x 2 sampling a colour MCU covers 16 x 16 pixels and holds four luminance blocks and one
  // block of each chroma; a grey MCU is a single 8 x 8 block.
  const int blocksPerMcu = colour ? 6 : 1;
  const int mcuSize = colour ? 16 : 8;
  // Partial MCUs count as whole ones: 40 x 24 gives 3 x 2 = 6 colour MCUs, that is 36 blocks, or 5
  // x 3 = 15 grey ones. The entropy data has to hold exactly that many blocks before the EOI.
  const int mcus = ((width + mcuSize - 1) / mcuSize) * ((height + mcuSize - 1) / mcuSize);
  BitWriter w;
  for (int i = 0; i < mcus * blocksPerMcu; ++i) EncodeBlock(w, DcDef(), AcDef(), Block{});
  const std::vector<std::pair<int, int>> scan =
      colour ? std::vector<std::pair<int, int>>{{1, 0x00}, {2, 0x00}, {3, 0x00}}
             : std::vector<std::pair<int, int>>{{1, 0x00}};
  return Soi() + Dqt(0, Flat(1)) + Dqt(1, Flat(1)) + Sof(0xC0, width, height, colour ? Colour(0x22) : Grey()) +
         Dht(0, 0, DcDef()) + Dht(1, 0, AcDef()) + Sos(scan) + w.data() + Eoi();
}

class JpegFastPath : public testing_support::DecoderFixture {
 protected:
  void SetUp() override {
    StartJpegDecoder();
    // 40 x 24 divides by 8 but not by 16, so the colour file ends in partial MCUs to the right and
    // below, while the grey file has none.
    testing_support::WriteHostFile(dir / "COLOUR.JPG", FlatJpeg(40, 24, true));
    testing_support::WriteHostFile(dir / "GREY.JPG", FlatJpeg(40, 24, false));
  }
  // Opens and prepares the file for a display class; the rows and the palette.
  bool Begin(const char* name, uint16_t jpegClass, JpegFastRows& rows, bool hicolor16 = false,
             bool forceGrey = false) {
    const std::string path = std::string("C:\\") + name;
    if (!JpegOpenImage(path)) return false;
    JpegFastDisplay display;
    display.jpegClass = jpegClass;
    display.hicolor16 = hicolor16;
    display.forceGrey = forceGrey;
    display.highQuality256 = true;
    return JpegBeginFastPath(path, display, rows);
  }
};

// Several modes may share one class: 7 and 8 map to class 1 like mode 1, and 11 maps to class 3
// like mode 3. Modes without a class must give kNoJpegClass, up to the end of the 8-bit range.
TEST_F(JpegFastPath, EveryOutputModeHasItsClass) {
  const std::pair<uint8_t, uint16_t> cases[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 1}, {8, 1}, {11, 3},
      {9, kNoJpegClass}, {10, kNoJpegClass}, {12, kNoJpegClass}, {255, kNoJpegClass},
  };
  for (const auto& [mode, jpegClass] : cases) EXPECT_EQ(JpegClassOf(mode), jpegClass) << int(mode);
}

// The first four fields are what is asked of Begin; the last six are what the fast path must
// settle on, since the class may change to suit the image.
struct ClassCase {
  const char* file;
  uint16_t asked;
  bool forceGrey;
  bool hicolor16;
  uint16_t jpegClass, pixelBytes, width, height, rowsPerCall, displayColours;
};

// The preview sizes follow from one pixel per block for class 0 (40 / 8 = 5 by 24 / 8 = 3) and two
// per block each way for class 6 (10 by 6). The rows of a call shrink likewise, from 16 to 2 and
// 4.
TEST_F(JpegFastPath, TheClassFitsTheImageAndTellsItsRows) {
  const ClassCase cases[] = {
      {"COLOUR.JPG", 5, false, false, 5, 3, 40, 24, 16, 280},
      {"COLOUR.JPG", 4, false, false, 4, 2, 40, 24, 16, 271},
      {"COLOUR.JPG", 4, false, true, 4, 2, 40, 24, 16, 272},
      // No companion palette: the 3-3-2 cube.
      {"COLOUR.JPG", 3, false, false, 3, 1, 40, 24, 16, 256},
      {"COLOUR.JPG", 2, false, false, 2, 1, 40, 24, 16, 256},
      {"COLOUR.JPG", 1, false, false, 1, 1, 40, 24, 16, 16},
      {"COLOUR.JPG", 0, false, false, 0, 1, 5, 3, 2, 16},
      {"COLOUR.JPG", 6, false, false, 6, 1, 10, 6, 4, 16},
      // Greyscale forced, or a grey image: 256 greys for the colour classes.
      {"COLOUR.JPG", 5, true, false, 2, 1, 40, 24, 16, 256},
      {"COLOUR.JPG", 1, true, false, 1, 1, 40, 24, 16, 16},
      {"GREY.JPG", 5, false, false, 2, 1, 40, 24, 8, 256},
      {"GREY.JPG", 4, false, false, 2, 1, 40, 24, 8, 256},
      {"GREY.JPG", 3, false, false, 2, 1, 40, 24, 8, 256},
      {"GREY.JPG", 6, false, false, 6, 1, 10, 6, 2, 16},
      {"GREY.JPG", 0, false, false, 0, 1, 5, 3, 1, 16},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " class " + std::to_string(c.asked) + (c.forceGrey ? " grey" : ""));
    JpegFastRows rows;
    ASSERT_TRUE(Begin(c.file, c.asked, rows, c.hicolor16, c.forceGrey));
    EXPECT_EQ(rows.jpegClass, c.jpegClass);
    EXPECT_EQ(jpeg.jpegOutput, c.jpegClass);
    EXPECT_EQ(rows.pixelBytes, c.pixelBytes);
    EXPECT_EQ(rows.width, c.width);
    EXPECT_EQ(rows.height, c.height);
    EXPECT_EQ(rows.rowsPerCall, c.rowsPerCall);
    // The rows delivered cover the shown size.
    uint32_t delivered = 0;
    // Calls deliver whole MCU rows, so the count may pass the height: 24 colour rows take two
    // calls of 16, and the three rows of class 0 take two calls of 2. The error test ends the loop
    // when the decoder fails midway.
    while (delivered < rows.height && jpeg.jpegError == kJpegOk) {
      mcuRowRoutine();
      delivered += rows.rowsPerCall;
    }
    EXPECT_EQ(jpeg.jpegError, kJpegOk);
    JpegEndFastPath();
    // The palette is set after the decoder has been closed, so it has to come from what Begin left
    // in rows.
    JpegFastPalette(rows);
    EXPECT_EQ(output.displayColours, c.displayColours);
  }
}

TEST_F(JpegFastPath, AModeWithoutAClassIsRefusedAndTheFileClosed) {
  JpegFastRows rows;
  // The image itself opens without trouble in the test above, so the refusal comes from the class,
  // after the file was opened. That is why the open file and the work buffer are checked
  // afterwards.
  EXPECT_FALSE(Begin("COLOUR.JPG", kNoJpegClass, rows));
  EXPECT_FALSE(jpeg.ownFile);
  EXPECT_EQ(jpeg.workBuffer, nullptr);
}

}  // namespace
}  // namespace viewer
