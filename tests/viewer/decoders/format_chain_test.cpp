// The format chain's probe order, the grey palette test and the directory's
// file information built from a probe's image description.
#include "viewer/decoders/format_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/decoders/image_info.h"

namespace viewer {
namespace {

// Three fake decoder modules, registered A, B, C (so C is probed first).
struct FakeModules {
  std::vector<char> calls;
  std::string accepting;
  FormatHandler previous[3] = {NoFormat, NoFormat, NoFormat};
};
FakeModules fakes;

template <int N>
bool FakeHandler() {
  const char name = static_cast<char>('A' + N);
  fakes.calls.push_back(name);
  if (fakes.accepting.find(name) != std::string::npos) return true;
  return fakes.previous[N]();
}

struct ChainCase {
  const char* accepting;
  bool claimed;
  const char* calls;  // the handlers tried, in order
};

TEST(FormatChain, TheNewestHandlerIsProbedFirstAndTheFirstAcceptingOneClaims) {
  const ChainCase cases[] = {
      {"", false, "CBA"}, {"A", true, "CBA"}, {"B", true, "CB"},
      {"C", true, "C"},   {"AB", true, "CB"}, {"AC", true, "C"},
  };
  for (const ChainCase& c : cases) {
    InitFormatChain();
    EXPECT_FALSE(formatChain());
    fakes = FakeModules{};
    fakes.previous[0] = RegisterFormat(FakeHandler<0>);
    fakes.previous[1] = RegisterFormat(FakeHandler<1>);
    fakes.previous[2] = RegisterFormat(FakeHandler<2>);
    fakes.accepting = c.accepting;
    EXPECT_EQ(formatChain(), c.claimed) << c.accepting;
    EXPECT_EQ(std::string(fakes.calls.begin(), fakes.calls.end()), c.calls) << c.accepting;
  }
  InitFormatChain();
}

TEST(FormatChain, StepsStartAtDefaultsThatRefuse) {
  InitFormatChain();
  EXPECT_FALSE(decodeSteps.beginDecode());
  decodeSteps.rowLoop();
  decodeSteps.runDecode();
  EXPECT_EQ(RegisterFormat(nullptr), NoFormat);
  EXPECT_FALSE(formatChain());
}

struct GreyCase {
  uint16_t colourCode;
  int entry;  // the one entry whose red is raised, -1 none
  uint8_t spread;
  bool grey;
};

TEST(FormatChain, GreyPaletteAllowsASpreadOfSevenInTheUsedEntries) {
  const GreyCase cases[] = {
      {256, -1, 0, true},  {256, 0, 7, true},   {256, 255, 8, false}, {16, 3, 7, true},
      {16, 3, 8, false},   {16, 16, 8, true},   {2, 1, 200, false},   {271, -1, 0, false},
      {280, -1, 0, false}, {257, -1, 0, false},
  };
  for (const GreyCase& c : cases) {
    imageInfo = ImageInfo{};
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 3; ++k) imageInfo.palette[i * 3 + k] = static_cast<uint8_t>(i / 2 + 10);
    imageInfo.colourCode = c.colourCode;
    if (c.entry >= 0) imageInfo.palette[c.entry * 3 + 1] = static_cast<uint8_t>(imageInfo.palette[c.entry * 3] + c.spread);
    EXPECT_EQ(GreyPaletteTest(), c.grey) << c.colourCode << " entry " << c.entry << " spread " << int(c.spread);
  }
  // The spread is taken over all three components, whichever is lowest.
  imageInfo.colourCode = 2;
  imageInfo.palette[0] = 100, imageInfo.palette[1] = 92, imageInfo.palette[2] = 96;
  EXPECT_FALSE(GreyPaletteTest());
  imageInfo.palette[1] = 93;
  EXPECT_TRUE(GreyPaletteTest());
}

struct InformationCase {
  uint8_t formatCode;
  uint16_t colourCode;
  uint8_t bitsPerPixel;
  bool rowsInOrder;
  uint8_t formatVariant;
  uint8_t colours;  // expected bytes
  uint8_t detail;
  const char* text;
};

TEST(FormatChain, FileInformationOfEveryFormatGivesTheDirectoryText) {
  const InformationCase cases[] = {
      // GIF: interlacing in bit 3.
      {128, 256, 8, false, 0, 0, 15, "256c iGIF"},
      {128, 256, 8, true, 0, 0, 7, "256c  GIF"},
      {0, 16, 4, true, 0, 16, 3, " 16g  GIF"},
      // JPEG through the fast path and through the chain.
      {1, 256, 8, true, 0, 0, 7, "grey  JPG"},
      {129, 280, 24, true, 0, 9, 9, "color JPG"},
      {6, 256, 8, true, 0, 0, 7, "grey  JPG"},
      {134, 280, 24, true, 0, 9, 9, "color JPG"},
      // Targa: the image type, plus 64 for a top-left origin.
      {2, 256, 8, false, 1, 0, 1, "256g  TGA"},
      {2, 256, 8, true, 3, 0, 67, "grey  TGA"},
      {2, 16, 8, false, 9, 16, 9, " 16g cTGA"},
      {2, 256, 8, true, 11, 0, 75, "grey cTGA"},
      {130, 256, 8, true, 1, 0, 65, "256c  TGA"},
      {130, 280, 24, false, 2, 9, 2, "16Mc  TGA"},
      {130, 200, 8, false, 9, 200, 9, "200c cTGA"},
      {130, 271, 16, true, 10, 8, 74, "32Kc cTGA"},
      // BMP: the variant in bits 4 to 7.
      {3, 256, 8, false, 0, 0, 7, "256g wBMP"},
      {131, 16, 4, false, 1, 16, 19, " 16c cBMP"},
      {131, 280, 24, false, 2, 9, 41, "16Mc oBMP"},
      {131, 2, 1, false, 3, 2, 48, "  2c aBMP"},
      // PCX.
      {4, 256, 8, true, 0, 0, 7, "256g  PCX"},
      {132, 16, 4, true, 0, 16, 3, " 16c  PCX"},
      {132, 280, 24, true, 0, 9, 9, "16Mc  PCX"},
      // IFF: bit 4 for the PBM body.
      {133, 32, 5, true, 0, 32, 4, " 32c ILBM"},
      {5, 256, 8, true, 1, 0, 23, "256g DP2e"},
      {133, 280, 24, true, 0, 9, 9, "16Mc ILBM"},
      // PNM: the kind replaces the byte.
      {7, 2, 1, true, 1, 2, 1, "ascii PBM"},
      {7, 256, 8, true, 2, 0, 2, "ascii PGM"},
      {135, 280, 24, true, 3, 9, 3, "ascii PPM"},
      {7, 2, 1, true, 5, 2, 5, "  raw PBM"},
      {135, 280, 24, true, 7, 9, 7, "  raw PPM"},
      // PhotoCD: only the colour code has a text.
      {136, 280, 24, true, 0, 9, 9, " PhotoCD "},
      {8, 256, 8, true, 0, 0, 7, ""},
      // PNG: interlacing in bit 4.
      {137, 280, 24, false, 0, 9, 25, "16Mc iPNG"},
      {137, 280, 24, true, 0, 9, 9, "16Mc PiNG"},
      {9, 256, 8, true, 0, 0, 7, "256g PiNG"},
      {137, 4, 2, false, 0, 4, 17, "  4c iPNG"},
      // A format byte no decoder gives.
      {10, 256, 8, true, 0, 0, 7, ""},
  };
  for (const InformationCase& c : cases) {
    imageInfo = ImageInfo{};
    imageInfo.formatCode = c.formatCode;
    imageInfo.colourCode = c.colourCode;
    imageInfo.bitsPerPixel = c.bitsPerPixel;
    imageInfo.rowsInOrder = c.rowsInOrder;
    imageInfo.formatVariant = c.formatVariant;
    imageInfo.width = 640;
    imageInfo.height = 480;
    const FileInformation info = FileInformationFromImage();
    const std::string label = c.text;
    EXPECT_EQ(info.format, c.formatCode) << label;
    EXPECT_EQ(info.width, 640) << label;
    EXPECT_EQ(info.height, 480) << label;
    EXPECT_EQ(info.colours, c.colours) << label;
    EXPECT_EQ(info.detail, c.detail) << label;
    EXPECT_EQ(FormatInformationText(info), label);
    EXPECT_EQ(FileInformationText(info), label + "  640\x02 480");
  }
}

struct TextCase {
  FileInformation info;
  const char* text;
};

TEST(FormatChain, FileInformationTextAlignsTheSizeAndCountsZeroAs256) {
  const TextCase cases[] = {
      {{2, 1, 1, 0, 1}, "256g  TGA    1\x02   1"},
      {{130, 65535, 9999, 0, 9}, "256c cTGA65535\x02" "9999"},
      {{3, 12, 34, 255, 0}, "255g wBMP   12\x02  34"},
      // Values no decoder gives stay inside their tables.
      {{131, 1, 1, 8, 0xFF}, "???c ?BMP    1\x02   1"},
      {{137, 1, 1, 9, 0x0F}, "???c PiNG    1\x02   1"},
      {{2, 1, 1, 0, 2}, "    1\x02   1"},
      {{7, 1, 1, 2, 0}, "ascii ???    1\x02   1"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(FileInformationText(c.info), c.text);
}

}  // namespace
}  // namespace viewer
