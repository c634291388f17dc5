// The PCX decoder: images written by netpbm's ppmtopcx in every layout it
// has decode to their source pictures (monochrome as black and white);
// hand-built files check the header rules, the run-length code, the palette
// at the end, refusals and broken data.
#include "viewer/decoders/pcx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/test_support.h"
#include "support/tool_images.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::Bytes;
using testing_support::HaveTool;
using testing_support::Le16;
using testing_support::ReadHostFile;
using testing_support::RunTool;
using testing_support::WriteHostFile;

struct PcxHeader {
  uint8_t manufacturer = 10, version = 5, encoding = 1, bits = 8;
  uint16_t xmin = 0, ymin = 0, xmax = 3, ymax = 1;
  std::string palette16 = std::string(48, '\0');
  uint8_t planes = 1;
  uint16_t bytesPerLine = 4;
};

std::string Header(const PcxHeader& h) {
  std::string s;
  s += static_cast<char>(h.manufacturer);
  s += static_cast<char>(h.version);
  s += static_cast<char>(h.encoding);
  s += static_cast<char>(h.bits);
  s += Le16(h.xmin) + Le16(h.ymin) + Le16(h.xmax) + Le16(h.ymax) + Le16(72) + Le16(72);
  s += h.palette16.substr(0, 48);
  s += '\0';
  s += static_cast<char>(h.planes);
  s += Le16(h.bytesPerLine) + Le16(1);
  s.resize(128, '\0');
  return s;
}

// The 256-colour palette at the end: entry i is red i, green 255 - i, blue i / 2.
std::string EndPalette(char marker = 12) {
  std::string s(1, marker);
  for (int i = 0; i < 256; ++i) {
    s += static_cast<char>(i);
    s += static_cast<char>(255 - i);
    s += static_cast<char>(i / 2);
  }
  return s;
}

class PcxDecoder : public testing_support::DecoderTest {
 protected:
  PcxDecoder() : DecoderTest(PcxRegister, "T.PCX") {}
};

struct ToolCase {
  const char* source;
  const char* options;  // ppmtopcx options
  uint8_t depth;
  const char* text;     // the directory's format text
};

TEST_F(PcxDecoder, PpmtopcxLayoutsDecodeToTheirSource) {
  if (!HaveTool("ppmtopcx") || !HaveTool("convert") || !HaveTool("pnmcolormap"))
    GTEST_SKIP() << "netpbm and ImageMagick are needed";
  const std::string sources[][2] = {{"c2", "-colors 2"}, {"c12", "-colors 12"}, {"c200", "-colors 200"}, {"c24", ""}};
  for (const auto& s : sources)
    ASSERT_TRUE(RunTool("convert -size 37x23 -seed 3 plasma: " + s[1] + " +dither -depth 8 '" + dir / s[0] +
                        ".ppm'"));
  // A palette of its own, in the order pnmcolormap sorts it.
  ASSERT_TRUE(RunTool("pnmcolormap -sort all '" + dir / "c12.ppm" + "' > '" + dir / "map.ppm" + "'"));
  const std::string palette = "-palette='" + dir / "map.ppm" + "'";
  const ToolCase cases[] = {
      {"c2", "-planes=1", 1, nullptr},
      {"c2", "-planes=4", 4, " 16c  PCX"},
      {"c12", "", 4, " 16c  PCX"},
      {"c12", palette.c_str(), 4, " 16c  PCX"},
      {"c12", "-8bit", 8, "256c  PCX"},
      {"c200", "", 8, "256c  PCX"},
      {"c200", "-24bit", 24, "16Mc  PCX"},
      {"c24", "", 24, "16Mc  PCX"},
      {"c12", "-24bit", 24, "16Mc  PCX"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.options);
    ASSERT_TRUE(RunTool(std::string("ppmtopcx ") + c.options + " '" + dir / c.source + ".ppm' > '" + dir / "T.PCX" +
                        "'"));
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(testing_support::ReadPnm(dir / c.source + ".ppm", width, height, channels, want));
    const std::string file = ReadHostFile(dir / "T.PCX");
    if (c.depth == 1) {
      // Monochrome is black and white: the colour of header entry 1 shows
      // white, the other black.
      for (size_t i = 0; i < want.size(); i += 3) {
        const bool one = std::equal(want.begin() + static_cast<long>(i), want.begin() + static_cast<long>(i) + 3,
                                    file.begin() + 19, [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
        std::fill(want.begin() + static_cast<long>(i), want.begin() + static_cast<long>(i) + 3, one ? 255 : 0);
      }
    }
    ASSERT_TRUE(Probe(file));
    EXPECT_EQ(imageInfo.bitsPerPixel, c.depth);
    EXPECT_TRUE(imageInfo.rowsInOrder);
    if (c.text) {
      EXPECT_EQ(DirectoryText(), c.text);
    }
    const ChainPicture picture = Decode(file);
    ASSERT_TRUE(picture.begun);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), want);
    EXPECT_EQ(picture.info.formatLabel.substr(picture.info.formatLabel.size() - 5), "  PCX");
  }
  // Layouts without a row loop of their own are refused.
  for (const char* options : {"-planes=2", "-planes=3", "-packed"}) {
    ASSERT_TRUE(RunTool(std::string("ppmtopcx ") + options + " '" + dir / "c12.ppm' > '" + dir / "T.PCX" + "'"));
    EXPECT_FALSE(Probe(ReadHostFile(dir / "T.PCX"))) << options;
  }
}

TEST_F(PcxDecoder, MonochromeIsBlackAndWhite) {
  PcxHeader h;
  h.bits = 1;
  h.xmax = 9;
  h.ymax = 0;
  h.bytesPerLine = 2;
  h.palette16 = std::string(48, '\x55');  // whatever the header says
  const std::string file = Header(h) + Bytes({0xA5, 0xC1, 0x40});
  ASSERT_TRUE(Probe(file));
  EXPECT_TRUE(imageInfo.isGrey);
  EXPECT_EQ(imageInfo.formatCode, 4);
  EXPECT_EQ(imageInfo.bytesPerRow, 16u);  // 10 pixels, 2 bytes per line
  EXPECT_EQ(FileInformationText(FileInformationFromImage()), "  2g  PCX   10\x02   1");
  const ChainPicture picture = Decode(file);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.info.formatLabel, "2g  PCX");
  const std::vector<uint8_t> row = Row(picture, 0);
  const int bits[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(row[3 * x], bits[x] ? 255 : 0) << x;
}

TEST_F(PcxDecoder, SixteenColourPlanes) {
  PcxHeader h;
  h.bits = 1;
  h.planes = 4;
  h.xmax = 9;
  h.ymax = 1;
  h.bytesPerLine = 2;
  for (int i = 0; i < 16; ++i) {
    h.palette16[i * 3] = static_cast<char>(i * 16);
    h.palette16[i * 3 + 1] = static_cast<char>(i);
    h.palette16[i * 3 + 2] = static_cast<char>(200);
  }
  // Row 0: planes 0x80 0x00 / 0xC0 0x00 / 0x00 0x00 / 0xFF 0xC0 (bytes from
  // 0xC0 up are coded as runs of one); row 1 one run across all four planes.
  const std::string file =
      Header(h) + Bytes({0x80, 0x00, 0xC1, 0xC0, 0x00, 0x00, 0x00, 0xC1, 0xFF, 0xC1, 0xC0, 0xC8, 0x55});
  ASSERT_TRUE(Probe(file));
  EXPECT_EQ(imageInfo.bytesPerRow, 16u);
  EXPECT_EQ(DirectoryText(), " 16c  PCX");
  const ChainPicture picture = Decode(file, 3);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(Row(picture, 0), std::vector<uint8_t>({11, 10, 8, 8, 8, 8, 8, 8, 8, 8}));
  EXPECT_EQ(Row(picture, 1), std::vector<uint8_t>({0, 15, 0, 15, 0, 15, 0, 15, 0, 15}));
}

TEST_F(PcxDecoder, RunCodesAndTheEndPalette) {
  PcxHeader h;
  h.xmax = 3;
  h.ymax = 2;
  // Row 0: C1 00 is one zero, 3F stands for itself, then two literal bytes.
  // Row 1: a run of 6 cut at the end of the line. Row 2: a zero-count run
  // gives nothing.
  const std::string file =
      Header(h) + Bytes({0xC1, 0x00, 0x3F, 0x05, 0x06, 0xC6, 0x09, 0xC0, 0x33, 0x01, 0x02, 0xC2, 0xC4}) + EndPalette();
  ASSERT_TRUE(Probe(file));
  EXPECT_FALSE(imageInfo.isGrey);
  EXPECT_EQ(imageInfo.palette[3 * 200 + 1], 55);
  EXPECT_EQ(FileInformationText(FileInformationFromImage()), "256c  PCX    4\x02   3");
  const ChainPicture picture = Decode(file, 3);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(Row(picture, 0), std::vector<uint8_t>({0, 0x3F, 5, 6}));
  EXPECT_EQ(Row(picture, 1), std::vector<uint8_t>(4, 9));
  EXPECT_EQ(Row(picture, 2), std::vector<uint8_t>({1, 2, 0xC4, 0xC4}));
  // A grey palette gives a grey image.
  std::string grey(1, 12);
  for (int i = 0; i < 256; ++i) grey += std::string(3, static_cast<char>(i));
  ASSERT_TRUE(Probe(Header(h) + std::string(12, '\x01') + grey));
  EXPECT_EQ(DirectoryText(), "256g  PCX");
  // The palette marker must be there.
  EXPECT_FALSE(Probe(Header(h) + std::string(12, '\x01') + EndPalette(11)));
}

TEST_F(PcxDecoder, TruecolorPlanesAreRedGreenBlue) {
  PcxHeader h;
  h.planes = 3;
  h.xmax = 1;
  h.ymax = 0;
  h.bytesPerLine = 2;
  const std::string file = Header(h) + Bytes({10, 11, 20, 21, 30, 0xC2, 31});
  const ChainPicture picture = Decode(file);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(Row(picture, 0), std::vector<uint8_t>({10, 20, 30, 11, 21, 31}));
  WriteHostFile(dir / "T.PCX", file);
  ChainOptions blueFirst;
  blueFirst.blueFirst = true;
  blueFirst.registerDecoders = PcxRegister;
  EXPECT_EQ(Row(testing_support::DecodeThroughChain("C:\\T.PCX", blueFirst), 0),
            std::vector<uint8_t>({30, 20, 10, 31, 21, 11}));
}

TEST_F(PcxDecoder, ProbeRefusesWhatHasNoImage) {
  auto with = [](auto change) {
    PcxHeader h;
    change(h);
    return Header(h) + std::string(8, '\x01') + EndPalette();
  };
  ASSERT_TRUE(Probe(with([](PcxHeader&) {})));
  const std::string refused[] = {
      with([](PcxHeader& h) { h.manufacturer = 11; }),
      with([](PcxHeader& h) { h.version = 1; }),
      with([](PcxHeader& h) { h.version = 4; }),
      with([](PcxHeader& h) { h.encoding = 0; }),
      with([](PcxHeader& h) { h.bits = 2; }),
      with([](PcxHeader& h) { h.bits = 4; }),                  // 4 bits in one plane
      with([](PcxHeader& h) { h.bits = 4; h.planes = 4; }),
      with([](PcxHeader& h) { h.bits = 1; h.planes = 3; }),
      with([](PcxHeader& h) { h.bits = 1; h.planes = 8; }),
      with([](PcxHeader& h) { h.planes = 4; }),                // 8 bits in 4 planes
      with([](PcxHeader& h) { h.bits = 24; }),
      with([](PcxHeader& h) { h.planes = 2; }),
      with([](PcxHeader& h) { h.xmin = 4; }),                  // width 0
      with([](PcxHeader& h) { h.ymin = 2; }),                  // height 0
      with([](PcxHeader& h) { h.xmin = 9; h.xmax = 2; }),
      with([](PcxHeader& h) { h.bytesPerLine = 3; }),          // shorter than the row
      with([](PcxHeader& h) { h.bytesPerLine = 0; }),
      with([](PcxHeader& h) { h.bits = 1; h.xmax = 17; h.bytesPerLine = 2; }),
      Header(PcxHeader{}) + std::string(100, '\x01'),          // too short for the palette
      Header(PcxHeader{}).substr(0, 127),
      std::string(),
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(Probe(refused[i])) << "case " << i;
}

TEST_F(PcxDecoder, BrokenDataStopEarlyWithoutFault) {
  std::vector<std::string> files;
  PcxHeader h;
  h.xmax = 12;
  h.ymax = 8;
  h.bytesPerLine = 14;
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i % 3 ? i : 0xC5);
  files.push_back(Header(h) + data + EndPalette());
  h.planes = 3;
  files.push_back(Header(h) + data);
  h.bits = 1;
  h.planes = 4;
  h.bytesPerLine = 2;
  files.push_back(Header(h) + data);
  h.planes = 1;
  files.push_back(Header(h) + std::string(300, '\xC0'));  // zero-count runs only
  for (const std::string& file : files)
    for (size_t cut = 120; cut <= file.size(); cut += 5) {
      const ChainPicture picture = Decode(file.substr(0, cut), cut % 2 ? 5 : 3);
      (void)picture;
    }
  // Data that end inside the third row: the rows above are delivered.
  PcxHeader small;
  small.planes = 3;
  small.ymax = 5;
  const ChainPicture stopped = Decode(Header(small) + std::string(12 * 2 + 5, '\x07'));
  EXPECT_FALSE(Row(stopped, 1).empty());
  EXPECT_FALSE(Row(stopped, 2).empty());
  EXPECT_TRUE(Row(stopped, 3).empty());
}

}  // namespace
}  // namespace viewer
