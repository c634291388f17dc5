// The PNM decoder: which headers the probe takes, the directory texts, files
// written by netpbm in every form decoded to the samples as stored, and
// short or oversized files stopped or refused.
#include "viewer/decoders/pnm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// Pads a header with blanks (text forms) or zero bytes to the 31 bytes the
// probe reads.
std::string Padded(std::string contents, char fill = ' ') {
  if (contents.size() < 31) contents.append(31 - contents.size(), fill);
  return contents;
}

// Each grey sample as the red, green and blue of a truecolor pixel.
std::vector<uint8_t> GreyAsRgb(const std::vector<uint8_t>& grey) {
  std::vector<uint8_t> rgb;
  for (uint8_t g : grey) rgb.insert(rgb.end(), {g, g, g});
  return rgb;
}

// The numbers of a plain PGM or PPM after its header, read the usual way.
std::vector<unsigned> PlainSamples(const std::string& text) {
  std::istringstream in(text);
  std::string magic;
  unsigned width = 0, height = 0, maximum = 0, value = 0;
  in >> magic >> width >> height >> maximum;
  std::vector<unsigned> samples;
  while (in >> value) samples.push_back(value);
  return samples;
}

class Pnm : public testing_support::DecoderTest {
 protected:
  Pnm() : DecoderTest(PnmRegister, "T.PNM") {}

  std::vector<uint8_t> Reference(const std::string& name) {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(testing_support::ReadPnm(dir / name, width, height, channels, pixels)) << name;
    return channels == 1 ? GreyAsRgb(pixels) : pixels;
  }
};

struct HeaderCase {
  const char* contents;
  bool taken;
  uint16_t width, height;
  uint8_t kind;
};

TEST_F(Pnm, ProbeTakesOnlyTheNarrowHeader) {
  const HeaderCase cases[] = {
      {"P6\n640 480\n255\n", true, 640, 480, 7},
      {"P6\n# made by hand\n640 480\n255\n", false, 0, 0, 0},
      {"P2\r\n12 8\r\n15\r\n", true, 12, 8, 2},
      {"P1\n8 2\n", true, 8, 2, 1},
      {"P4\n8 2\n", true, 8, 2, 5},
      {"P5\n3 7\n255\n", true, 3, 7, 6},
      {"P3\n3 7\n255\n", true, 3, 7, 3},
      {"P6\n640  480\n255\n", true, 640, 480, 7},
      {"PK\n640 480\n255\n", false, 0, 0, 0},
      {"Q6\n640 480\n255\n", false, 0, 0, 0},
      {"P7\n640 480\n255\n", false, 0, 0, 0},
      {"P0\n640 480\n255\n", false, 0, 0, 0},
      {"P6 640 480 255\n", false, 0, 0, 0},
      {"P6\r640 480\r255\r", false, 0, 0, 0},
      // Line ends are the same throughout.
      {"P2\r\n12 8\n15\r\n", false, 0, 0, 0},
      {"P2\n12 8\r\n15\n", false, 0, 0, 0},
      {"P6\n640\n480\n255\n", false, 0, 0, 0},
      {"P6\n640 480 3\n255\n", false, 0, 0, 0},
      {"P6\n640 x480\n255\n", false, 0, 0, 0},
      {"P6\n0 480\n255\n", false, 0, 0, 0},
      {"P6\n640 0\n255\n", false, 0, 0, 0},
      {"P6\n65536 2\n255\n", false, 0, 0, 0},
      {"P6\n65535 65535\n255\n", true, 65535, 65535, 7},
      // The header must end within the first 31 bytes.
      {"P6\n640                    480\n255\n", false, 0, 0, 0},
      {"P3\n640 480                     \n255\n", false, 0, 0, 0},
      // Binary samples of two bytes are refused; text samples are taken modulo 256.
      {"P5\n3 7\n65535\n", false, 0, 0, 0},
      {"P6\n3 7\n256\n", false, 0, 0, 0},
      {"P2\n3 7\n65535\n", true, 3, 7, 2},
      {"P5\n3 7\n15\n", true, 3, 7, 6},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.contents);
    ASSERT_EQ(Probe(Padded(c.contents, '\0')), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(imageInfo.width, c.width);
    EXPECT_EQ(imageInfo.height, c.height);
    EXPECT_EQ(imageInfo.formatVariant, c.kind);
    EXPECT_EQ(decodeSteps.beginDecode, &BeginPnm);
  }
  // The file must hold at least 31 bytes.
  EXPECT_FALSE(Probe("P1\n4 2\n1010\n0101\n  "));
  EXPECT_FALSE(Probe(std::string("P6\n640 480\n255\n").append(15, '\0')));
}

struct KindCase {
  const char* header;
  uint16_t colourCode;
  uint8_t bitsPerPixel, bytesPerPixel;
  bool isGrey;
  uint8_t formatCode;
  const char* text;  // the directory's file information
};

TEST_F(Pnm, EachKindDescribesItsImage) {
  const KindCase cases[] = {
      {"P1\n17 5\n", 2, 1, 1, true, 7, "ascii PBM   17\x02   5"},
      {"P2\n17 5\n255\n", 256, 8, 1, true, 7, "ascii PGM   17\x02   5"},
      {"P3\n17 5\n255\n", 280, 24, 3, false, 135, "ascii PPM   17\x02   5"},
      {"P4\n17 5\n", 2, 1, 1, true, 7, "  raw PBM   17\x02   5"},
      {"P5\n17 5\n255\n", 256, 8, 1, true, 7, "  raw PGM   17\x02   5"},
      {"P6\n1024 768\n255\n", 280, 24, 3, false, 135, "  raw PPM 1024\x02 768"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.header);
    ASSERT_TRUE(Probe(Padded(c.header, '\0')));
    EXPECT_EQ(imageInfo.colourCode, c.colourCode);
    EXPECT_EQ(imageInfo.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(imageInfo.bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(imageInfo.bytesPerRow, uint32_t{imageInfo.width} * c.bytesPerPixel);
    EXPECT_EQ(imageInfo.isGrey, c.isGrey);
    EXPECT_EQ(imageInfo.formatCode, c.formatCode);
    EXPECT_TRUE(imageInfo.rowsInOrder);
    EXPECT_FALSE(imageInfo.decoderPlacesRows);
    const FileInformation info = FileInformationFromImage();
    EXPECT_EQ(info.detail, imageInfo.formatVariant);
    EXPECT_EQ(FileInformationText(info), c.text);
  }
  // Bitmaps: 0 black, 1 white; grey maps: the identity ramp.
  ASSERT_TRUE(Probe(Padded("P4\n17 5\n", '\0')));
  EXPECT_EQ(std::vector<uint8_t>(imageInfo.palette.begin(), imageInfo.palette.begin() + 6),
            (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
  ASSERT_TRUE(Probe(Padded("P5\n17 5\n255\n", '\0')));
  EXPECT_EQ(imageInfo.palette[3 * 77 + 1], 77);
  EXPECT_EQ(imageInfo.palette[3 * 255], 255);
}

TEST_F(Pnm, BeginNamesTheForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"P1\n17 5\n", "ascii PBM"}, {"P2\n17 5\n255\n", "ascii PGM"}, {"P3\n17 5\n255\n", "ascii PPM"},
      {"P4\n17 5\n", "  raw PBM"}, {"P5\n17 5\n255\n", "  raw PGM"}, {"P6\n17 5\n255\n", "  raw PPM"},
  };
  for (const auto& [header, label] : cases) {
    const ChainPicture picture = Decode(Padded(header, '\0'));
    ASSERT_TRUE(picture.begun) << header;
    EXPECT_EQ(picture.info.formatLabel, label);
  }
}

struct NetpbmCase {
  const char* command;    // writes T.PNM from S.PPM, G.PGM or B.PBM
  const char* reference;  // the picture it holds, as a binary file of maxval 255
  uint8_t kind;
};

TEST_F(Pnm, NetpbmFilesGiveTheirPictures) {
  const NetpbmCase cases[] = {
      {"ppmtoppm < S.PPM > T.PNM", "S.PPM", 7},
      {"pnmtoplainpnm S.PPM > T.PNM", "S.PPM", 3},
      {"pnmtopnm -plain S.PPM > T.PNM", "S.PPM", 3},
      {"cp G.PGM T.PNM", "G.PGM", 6},
      {"pnmtoplainpnm G.PGM > T.PNM", "G.PGM", 2},
      {"cp B.PBM T.PNM", "BREF.PGM", 5},
      {"pnmtoplainpnm B.PBM > T.PNM", "BREF.PGM", 1},
  };
  for (const char* size : {"37x23", "64x9"}) {
    SCOPED_TRACE(size);
    if (!Shell(std::string("convert -size ") + size + " -seed 5 plasma:fractal -depth 8 S.PPM"))
      GTEST_SKIP() << "ImageMagick is missing";
    if (!Shell("ppmtopgm S.PPM > G.PGM && pgmtopbm -threshold G.PGM > B.PBM && pnmdepth 255 B.PBM > BREF.PGM"))
      GTEST_SKIP() << "netpbm is missing";
    for (const NetpbmCase& c : cases) {
      SCOPED_TRACE(c.command);
      ASSERT_TRUE(Shell(c.command));
      const ChainPicture picture = DecodeFile("T.PNM");
      ASSERT_TRUE(picture.begun);
      EXPECT_EQ(picture.info.formatVariant, c.kind);
      EXPECT_TRUE(picture.Complete());
      EXPECT_EQ(picture.Pixels(), Reference(c.reference));
    }
  }
}

TEST_F(Pnm, BitmapPixelsAreOneForWhite) {
  if (!Shell("pbmmake -gray 43 5 > T.PNM && pnmtoplainpnm T.PNM > P.PNM")) GTEST_SKIP() << "netpbm is missing";
  // A checkerboard starting with white, as palette indices in 256 colours.
  std::vector<uint8_t> want;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 43; ++x) want.push_back((x + y) % 2 == 0 ? 1 : 0);
  for (const char* name : {"T.PNM", "P.PNM"}) {
    const ChainPicture picture = DecodeFile(name, 3);
    ASSERT_TRUE(picture.begun) << name;
    EXPECT_EQ(picture.Pixels(), want) << name;
  }
}

TEST_F(Pnm, SamplesAreTakenAsStored) {
  if (!Shell("convert -size 29x11 -seed 9 plasma:fractal -depth 8 S.PPM")) GTEST_SKIP() << "ImageMagick is missing";
  struct MaxvalCase {
    const char* raw;    // a binary file, or "" when only the text form is accepted
    const char* plain;  // its text twin
  } cases[] = {
      {"ppmtopgm S.PPM | pnmdepth 15 > R.PNM", "pnmtoplainpnm R.PNM > P.PNM"},
      {"pnmdepth 100 S.PPM > R.PNM", "pnmtoplainpnm R.PNM > P.PNM"},
      {"", "ppmtopgm S.PPM | pnmdepth 1000 | pnmtoplainpnm > P.PNM"},
      {"", "pnmdepth 65535 S.PPM | pnmtoplainpnm > P.PNM"},
  };
  for (const MaxvalCase& c : cases) {
    SCOPED_TRACE(c.plain);
    if (*c.raw) {
      ASSERT_TRUE(Shell(c.raw));
    }
    ASSERT_TRUE(Shell(c.plain)) << "netpbm is missing";
    const std::string text = ReadHostFile(dir / "P.PNM");
    const bool pixmap = text[1] == '3';
    std::vector<uint8_t> want;
    for (unsigned sample : PlainSamples(text)) {
      const auto byte = static_cast<uint8_t>(sample % 256);
      if (pixmap) want.push_back(byte);
      else want.insert(want.end(), {byte, byte, byte});
    }
    const ChainPicture plain = DecodeFile("P.PNM");
    ASSERT_TRUE(plain.begun);
    EXPECT_EQ(plain.Pixels(), want);
    if (*c.raw) {
      const ChainPicture raw = DecodeFile("R.PNM");
      ASSERT_TRUE(raw.begun);
      EXPECT_EQ(raw.Pixels(), want);
    }
  }
  // Binary files of two-byte samples are not taken.
  ASSERT_TRUE(Shell("pnmdepth 1000 S.PPM > W.PNM"));
  EXPECT_FALSE(Probe(ReadHostFile(dir / "W.PNM")));
}

TEST_F(Pnm, TextFormsSeparateSamplesByAnyNonDigit) {
  // With and without blanks between the bits of a bitmap.
  const ChainPicture spaced = Decode(Padded("P1\n8 2\n1 0 1 1 0 0 1 0\n0 1 0 0 1 1 0 1\n"), 3);
  const ChainPicture packed = Decode(Padded("P1\n8 2\n10110010\n01001101\n"), 3);
  const std::vector<uint8_t> want = {0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0};
  EXPECT_EQ(spaced.Pixels(), want);
  EXPECT_EQ(packed.Pixels(), want);
  // A sample 300 is 44; red, green and blue come in this order.
  const ChainPicture pixmap = Decode(Padded("P3\n2 1\n255\n300 1 2,3;4\t255\n"));
  EXPECT_EQ(pixmap.Pixels(), (std::vector<uint8_t>{44, 1, 2, 3, 4, 255}));
  // The same in blue-first truecolor rows.
  ChainOptions options;
  options.blueFirst = true;
  EXPECT_EQ(DecodeFile(options).Pixels(),
            (std::vector<uint8_t>{2, 1, 44, 255, 4, 3}));
  // A grey map of maximum 15 with CR LF line ends: its samples stay dark.
  const ChainPicture dark = Decode(Padded("P2\r\n3 1\r\n15\r\n0 7 15\r\n"), 3);
  EXPECT_EQ(dark.Pixels(), (std::vector<uint8_t>{0, 7, 15}));
  // The last sample may end with the file.
  EXPECT_EQ(Decode(Padded("P2\n3 1\n255\n", '\n') + "1 2 3").Pixels(), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
}

TEST_F(Pnm, ShortFilesStopAfterTheirLastRow) {
  if (!Shell("convert -size 37x23 -seed 5 plasma:fractal -depth 8 S.PPM && pnmtoplainpnm S.PPM > P.PNM"))
    GTEST_SKIP() << "ImageMagick or netpbm is missing";
  const std::string raw = ReadHostFile(dir / "S.PPM");
  const std::vector<uint8_t> source = Reference("S.PPM");
  const size_t header = raw.size() - source.size(), rowBytes = 37 * 3;
  // Five rows, three pixels and the red of a fourth: the cut row is
  // delivered with zeros for what is missing, and nothing after it.
  const ChainPicture cut = Decode(raw.substr(0, header + 5 * rowBytes + 10));
  ASSERT_TRUE(cut.begun);
  ASSERT_EQ(cut.rows.size(), 23u);
  for (size_t y = 0; y < 5; ++y)
    EXPECT_EQ(cut.rows[y], std::vector<uint8_t>(source.begin() + y * rowBytes, source.begin() + (y + 1) * rowBytes));
  std::vector<uint8_t> partial(source.begin() + 5 * rowBytes, source.begin() + 5 * rowBytes + 10);
  partial.resize(rowBytes, 0);
  EXPECT_EQ(cut.rows[5], partial);
  for (size_t y = 6; y < 23; ++y) EXPECT_TRUE(cut.rows[y].empty()) << y;

  // The text form cut in its sixth row: the first five rows are whole.
  const std::string plain = ReadHostFile(dir / "P.PNM");
  size_t at = plain.find("255\n") + 4;
  for (size_t samples = 0; samples < 5 * rowBytes + 7;) {
    while (!isdigit(static_cast<unsigned char>(plain[at]))) ++at;
    while (isdigit(static_cast<unsigned char>(plain[at]))) ++at;
    ++samples;
  }
  const ChainPicture text = Decode(plain.substr(0, at));
  ASSERT_TRUE(text.begun);
  for (size_t y = 0; y < 5; ++y) EXPECT_EQ(text.rows[y], cut.rows[y]) << y;
  std::vector<uint8_t> sevenSamples(partial.begin(), partial.begin() + 7);
  sevenSamples.resize(rowBytes, 0);
  EXPECT_EQ(text.rows[5], sevenSamples);
  EXPECT_TRUE(text.rows[6].empty());

  // Headers of huge images with a few bytes of data behind them.
  for (const char* header : {"P6\n21000 65535\n255\n", "P5\n21000 65535\n255\n", "P4\n21000 65535\n",
                             "P1\n21000 65535\n", "P2\n21000 65535\n255\n", "P3\n21000 65535\n255\n"}) {
    SCOPED_TRACE(header);
    const ChainPicture huge = Decode(Padded(header) + "1 0 1 0 1 1 1 1 1 1 1 1 1 1 1 1");
    ASSERT_TRUE(huge.begun);
    EXPECT_FALSE(huge.rows.at(0).empty());
    EXPECT_TRUE(huge.rows.at(1).empty());
  }
  // Rows longer than the input buffer (as source or as truecolor) are
  // refused by the output stage.
  for (const char* header : {"P6\n65535 2\n255\n", "P5\n65535 2\n255\n", "P1\n65535 2\n"}) {
    const ChainPicture refused = Decode(Padded(header) + "0");
    EXPECT_TRUE(refused.recognised) << header;
    EXPECT_FALSE(refused.begun) << header;
  }
  // A header and no data: nothing is delivered.
  const ChainPicture empty = Decode("P6\n4 4\n255" + std::string(20, ' ') + "\n");
  ASSERT_TRUE(empty.begun);
  EXPECT_FALSE(empty.Complete());
}

}  // namespace
}  // namespace viewer
