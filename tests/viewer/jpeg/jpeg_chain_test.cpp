// The JPEG handler of the format chain: what the probe tells, refusals, and
// whole images decoded through the output stage, close to djpeg's pixels.
#include "viewer/jpeg/jpeg_chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/memory/large_blocks.h"
#include "support/decoder_fixture.h"
#include "support/test_support.h"
#include "support/thumbnail_files.h"
#include "support/wide_photos.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

std::vector<std::vector<uint8_t>> shownRows;

bool CaptureRows(uint16_t lastIndex) {
  for (uint16_t i = 0; i <= lastIndex && i < kRowBuffers; ++i) {
    const uint16_t row = output.rowNumbers[i];
    if (row >= shownRows.size()) continue;
    shownRows[row].assign(output.rowBuffers[i], output.rowBuffers[i] + output.outBytesPerRow);
  }
  return true;
}

// The pixel bytes of a binary PPM or PGM.
std::string PnmPixels(const std::string& pnm) {
  size_t pos = 0;
  for (int field = 0; field < 4; ++field) {
    while (pos < pnm.size() && isspace(static_cast<unsigned char>(pnm[pos]))) ++pos;
    while (pos < pnm.size() && !isspace(static_cast<unsigned char>(pnm[pos]))) ++pos;
  }
  return pnm.substr(pos + 1);
}

class JpegChain : public testing_support::DecoderFixture {
 protected:
  void SetUp() override {
    OutputInit(buffer.data());
    InitFormatChain();
    jpeg = JpegState{};
    JpegRegister();
  }
  bool Probe(const std::string& contents) {
    WriteHostFile(dir / "T.JPG", contents);
    if (!OpenImageFile("C:\\T.JPG")) return false;
    return formatChain();
  }
  // Decodes the probed file as truecolor (or 256 greys) for a display of the byte order.
  bool Decode(bool blueFirst) {
    output.byteOrderBgr = blueFirst;
    output.displayColours = imageInfo.isGrey ? 256 : 280;
    imageInfo.outputMode = imageInfo.isGrey ? 2 : 5;
    output.showRows = CaptureRows;
    shownRows.assign(imageInfo.height, {});
    if (!decodeSteps.beginDecode()) return false;
    decodeSteps.runDecode();
    EndOutput();
    CloseImageFile();
    return true;
  }
  // The mean absolute difference from djpeg's fast integer transform.
  double DifferenceFromDjpeg(const std::string& jpegPath, bool rgb) {
    const std::string ppm = dir / "REF.PNM";
    const std::string command = "djpeg -dct fast -nosmooth -outfile '" + ppm + "' '" + jpegPath + "'";
    if (std::system(command.c_str()) != 0) return -1;
    const std::string want = PnmPixels(ReadHostFile(ppm));
    const int channels = imageInfo.isGrey ? 1 : 3;
    double total = 0;
    for (size_t y = 0; y < shownRows.size(); ++y) {
      if (shownRows[y].size() < size_t{imageInfo.width} * channels) return 1e9;
      for (size_t x = 0; x < imageInfo.width; ++x)
        for (int c = 0; c < channels; ++c) {
          const int source = rgb || channels == 1 ? c : 2 - c;
          total += std::abs(int(shownRows[y][x * channels + source]) -
                            int(static_cast<uint8_t>(want[(y * imageInfo.width + x) * channels + c])));
        }
    }
    return total / (double(shownRows.size()) * imageInfo.width * channels);
  }
};

TEST_F(JpegChain, ProbeRefusesWhatTheDecoderCannotRead) {
  for (const std::string& contents : {std::string(), std::string("GIF89a"), std::string(3000, 'x')})
    EXPECT_FALSE(Probe(contents));
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  for (const char* name : {"testimgari.jpg", "testorig12.jpg"})
    EXPECT_FALSE(Probe(ReadHostFile(corpus + "/libjpeg-turbo/" + name))) << name;
}

TEST_F(JpegChain, ColourImagesInBothByteOrders) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string path = corpus + "/libjpeg-turbo/testorig.jpg";
  for (bool blueFirst : {true, false}) {
    jpeg.byteOrderBgr = blueFirst;  // as the configuration file chose
    ASSERT_TRUE(Probe(ReadHostFile(path)));
    EXPECT_EQ(imageInfo.width, 227);
    EXPECT_EQ(imageInfo.height, 149);
    EXPECT_EQ(imageInfo.formatCode, 134);
    EXPECT_EQ(imageInfo.colourCode, kColourTruecolor24);
    EXPECT_EQ(imageInfo.bytesPerRow, 227u * 3);
    EXPECT_FALSE(imageInfo.isGrey);
    EXPECT_EQ(decodeSteps.beginDecode, &JpegChainBegin);
    ASSERT_TRUE(Decode(blueFirst));
    EXPECT_EQ(jpeg.byteOrderBgr, blueFirst);
    const double difference = DifferenceFromDjpeg(path, !blueFirst);
    if (difference < 0) GTEST_SKIP() << "djpeg is missing";
    EXPECT_LT(difference, 2.0) << blueFirst;
  }
}

TEST_F(JpegChain, GreyImages) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string path = dir / "G.JPG";
  const std::string command =
      "cjpeg -grayscale -outfile '" + path + "' '" + corpus + "/libjpeg-turbo/testorig.ppm'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cjpeg is missing";
  ASSERT_TRUE(Probe(ReadHostFile(path)));
  EXPECT_EQ(imageInfo.formatCode, 6);
  EXPECT_EQ(imageInfo.colourCode, 256);
  EXPECT_TRUE(imageInfo.isGrey);
  EXPECT_EQ(imageInfo.palette[3 * 200], 200);
  EXPECT_EQ(imageInfo.palette[3 * 255 + 2], 255);
  ASSERT_TRUE(Decode(true));
  const double difference = DifferenceFromDjpeg(path, true);
  if (difference < 0) GTEST_SKIP() << "djpeg is missing";
  EXPECT_LT(difference, 2.0);
}

// The source rows the output stage keeps when it scales `source` rows to
// `shown`: one each time the running sum passes the source size. Its
// columns are the first one and the one after each of those positions.
std::vector<uint32_t> KeptPositions(uint32_t source, uint32_t shown) {
  std::vector<uint32_t> kept;
  uint32_t accumulator = shown / 2;
  for (uint32_t i = 0; i < source; ++i) {
    accumulator += shown;
    if (accumulator > source) accumulator -= source, kept.push_back(i);
  }
  return kept;
}

std::vector<uint32_t> KeptColumns(uint32_t source, uint32_t shown) {
  if (shown == source) return KeptPositions(source, shown);
  std::vector<uint32_t> kept = KeptPositions(source, shown);
  kept.insert(kept.begin(), 0u - 1);
  kept.pop_back();
  for (uint32_t& column : kept) ++column;
  return kept;
}

// Frames wider than 4000 pixels through the chain, whole and scaled to fit
// (the path of a wide photo on a smaller screen), up to the widest frame:
// djpeg's fast transform at the rows and columns the output stage keeps.
TEST_F(JpegChain, WideFramesWholeAndScaled) {
  const struct {
    int width, height;
    const char* options;
    uint16_t fitWidth, fitHeight;  // 0: whole
  } cases[] = {
      {6000, 4000, "-sample 2x2", 0, 0},     {6000, 4000, "-sample 2x2", 1024, 768},
      {6000, 4000, "-grayscale", 800, 600},  {21842, 40, "-sample 2x1", 0, 0},
      {21842, 40, "-sample 1x1", 4000, 40},
  };
  int madeWidth = 0;
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.width) + " " + c.options + " fit " + std::to_string(c.fitWidth);
    const std::string photo = dir / "PHOTO.PPM", path = dir / "WIDE.JPG", reference = dir / "REF.PNM";
    const bool made = madeWidth == c.width || testing_support::MakePhoto(photo, c.width, c.height);
    madeWidth = c.width;
    if (!made || !testing_support::Cjpeg(photo, c.options, path) ||
        !testing_support::DjpegFast(path, reference))
      GTEST_SKIP() << "needs ImageMagick, netpbm, cjpeg and djpeg";
    ASSERT_TRUE(Probe(ReadHostFile(path))) << label;
    if (c.fitWidth != 0) SetScaling(c.fitWidth, c.fitHeight);
    const uint32_t shownWidth = imageInfo.width, shownHeight = imageInfo.height;
    ASSERT_TRUE(Decode(false)) << label;
    const int channels = imageInfo.isGrey ? 1 : 3;
    const std::string want = PnmPixels(ReadHostFile(reference));
    ASSERT_EQ(want.size(), size_t(c.width) * c.height * channels) << label;
    const std::vector<uint32_t> columns = KeptColumns(c.width, shownWidth), rows = KeptPositions(c.height, shownHeight);
    ASSERT_EQ(columns.size(), shownWidth) << label;
    ASSERT_EQ(rows.size(), shownHeight) << label;
    std::vector<uint8_t> ours, theirs;
    for (uint32_t y = 0; y < shownHeight; ++y) {
      ASSERT_GE(shownRows[y].size(), size_t{shownWidth} * channels) << label << " row " << y;
      for (uint32_t x = 0; x < shownWidth; ++x)
        for (int k = 0; k < channels; ++k) {
          ours.push_back(shownRows[y][size_t{x} * channels + k]);
          theirs.push_back(static_cast<uint8_t>(want[(size_t{rows[y]} * c.width + columns[x]) * channels + k]));
        }
    }
    EXPECT_GE(testing_support::Psnr(ours.data(), theirs.data(), ours.size()), 45.0) << label;
  }
}

// Without large blocks for its rows a wide frame is refused by the begin
// routine, the output stage's and the decoder's memory all given back.
TEST_F(JpegChain, AWideFrameWithoutLargeBlocksIsRefusedAndFreesAll) {
  const std::string photo = dir / "PHOTO.PPM", path = dir / "WIDE.JPG";
  if (!testing_support::MakePhoto(photo, 6000, 16) || !testing_support::Cjpeg(photo, "-sample 2x2", path))
    GTEST_SKIP() << "needs ImageMagick and cjpeg";
  namespace memory = platform::memory;
  for (const uint64_t spare : {uint64_t{4096}, uint64_t{8} * 18000 + 4096, uint64_t{64} << 20}) {
    SCOPED_TRACE(spare);
    void* held = memory::AllocateLarge(memory::kLargeBlockLimit - memory::LargeBytesInUse() - spare);
    ASSERT_NE(held, nullptr);
    const uint32_t conventional = platform::dos::LargestFreeBytes();
    ASSERT_TRUE(Probe(ReadHostFile(path)));
    output.byteOrderBgr = true;
    imageInfo.outputMode = 5;
    const bool begun = decodeSteps.beginDecode();
    EXPECT_EQ(begun, spare == uint64_t{64} << 20);
    if (begun) {
      output.showRows = CaptureRows;
      shownRows.assign(imageInfo.height, {});
      decodeSteps.runDecode();
      EXPECT_EQ(shownRows.back().size(), output.outBytesPerRow);
    }
    EndOutput();
    CloseImageFile();
    EXPECT_EQ(memory::LargeBytesInUse(), memory::kLargeBlockLimit - spare);
    EXPECT_EQ(platform::dos::LargestFreeBytes(), conventional);
    memory::FreeLarge(held);
  }
}

// A JPEG stream behind leading data is the file's picture only when no
// other format claims the file: the thumbnail of a PNG's eXIf chunk or of a
// GIF comment is no JPEG file, 128 bytes of other data in front of a JPEG
// stream still are.
using JpegLeadingData = testing_support::DecoderFixture;

TEST_F(JpegLeadingData, AStreamBehindOtherDataGoesToTheFormatThatClaimsTheFile) {
  StartAllDecoders();
  const struct {
    const char* name;
    std::string contents;
    bool behindData, jpegFile;
    uint8_t chainFormat;
  } cases[] = {
      {"PHOTO.JPG", thumbnail_files::Thumbnail(), false, true, 134},
      {"LEAD.JPG", std::string(128, 'x') + thumbnail_files::Thumbnail(), true, true, 134},
      {"EXIF.PNG", thumbnail_files::PngWithThumbnail(), true, false, 137},
      {"COMMENT.GIF", thumbnail_files::GifWithThumbnail(), true, false, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(dir / c.name, c.contents);
    const std::string name = std::string("C:\\") + c.name;
    // The header pass alone reads the thumbnail's headers.
    JpegOpen(name);
    JpegReadHeaders();
    EXPECT_EQ(jpeg.jpegError, kJpegOk);
    EXPECT_EQ(jpeg.startBehindData, c.behindData);
    EXPECT_EQ(JpegStreamIsTheFile(name), c.jpegFile);
    JpegClose();
    EXPECT_EQ(JpegOpenImage(name), c.jpegFile);
    if (c.jpegFile) {
      EXPECT_EQ(imageInfo.formatCode, 129);
      JpegClose();
    }
    ASSERT_TRUE(OpenImageFile(name));
    imageInfo.outputMode = 5;
    EXPECT_TRUE(formatChain());
    EXPECT_EQ(imageInfo.formatCode, c.chainFormat);
    CloseImageFile();
  }
}

}  // namespace
}  // namespace viewer
