// The pixel converters on small known rows: every converter of the output
// stage, the row and column parities of the dither, and the previews with a
// last group of columns narrower than the reduction.
#include "viewer/output/converters.h"

#include <gtest/gtest.h>

#include <vector>

#include "viewer/decoders/image_info.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/dither_tables.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

using Bytes = std::vector<uint8_t>;

// Eight row buffers with a recognisable filling behind the row, so that a
// converter reading past the row would change its result.
class Converters : public ::testing::Test {
 protected:
  std::vector<Bytes> rows = std::vector<Bytes>(kRowBuffers, Bytes(96, 0xEE));
  void SetUp() override {
    imageInfo = ImageInfo{};
    output = OutputState{};
    for (int i = 0; i < kRowBuffers; ++i) {
      output.rowBuffers[static_cast<size_t>(i)] = rows[static_cast<size_t>(i)].data();
      output.rowNumbers[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    }
  }
  void Fill(int buffer, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), rows[buffer].begin()); }
  Bytes Row(int buffer, size_t count) const { return Bytes(rows[buffer].begin(), rows[buffer].begin() + count); }
  // A palette whose entry i is (i, i, i), so that the grey of index i is i.
  static void GreyIdentityPalette() {
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) imageInfo.palette[static_cast<size_t>(3 * i + c)] = static_cast<uint8_t>(i);
  }
};

struct ConverterCase {
  const char* name;
  StageProc convert;
  uint16_t colourCode;
  Bytes source;  // two pixels, the same in every buffer
  Bytes row0;    // buffer 0 (even row) after conversion
  Bytes row1;    // buffer 1 (odd row); empty when it equals row0
};

const Bytes kPalette = {1, 2};
const Bytes kHicolor = {0xFF, 0x7F, 0x4A, 0x2D};  // 7FFFh; R5 11, G5 10, B5 10
const Bytes kTrue24 = {10, 20, 200, 100, 100, 100};  // B, G, R
const Bytes kTrue32 = {10, 20, 200, 0xEE, 100, 100, 100, 0xEE};
const Bytes kGrey100 = {100, 100, 100, 100, 100, 100};

TEST_F(Converters, EveryConverterOnAKnownRow) {
  const ConverterCase cases[] = {
      {"KeepPixels", KeepPixels, 16, kPalette, {1, 2}, {}},
      {"PaletteToBgr", PaletteToBgr, 256, kPalette, {50, 100, 200, 30, 20, 10}, {}},
      {"PaletteToRgb", PaletteToRgb, 256, kPalette, {200, 100, 50, 10, 20, 30}, {}},
      // A 15-bit white is 248 in every component, not 255.
      {"HicolorToBgr", HicolorToBgr, 271, kHicolor, {248, 248, 248, 80, 80, 88}, {}},
      {"HicolorToRgb", HicolorToRgb, 271, kHicolor, {248, 248, 248, 88, 80, 80}, {}},
      {"TrueToBgr 24", TrueToBgr, 280, kTrue24, {10, 20, 200, 100, 100, 100}, {}},
      {"TrueToBgr 32", TrueToBgr, 288, kTrue32, {10, 20, 200, 100, 100, 100}, {}},
      {"TrueToRgb 24", TrueToRgb, 280, kTrue24, {200, 20, 10, 100, 100, 100}, {}},
      {"TrueToRgb 32", TrueToRgb, 288, kTrue32, {200, 20, 10, 100, 100, 100}, {}},
      {"Hicolor15To16", Hicolor15To16, 271, kHicolor, {0xDF, 0xFF, 0x8A, 0x5A}, {}},
      {"TrueToHicolor15", TrueToHicolor15, 280, kTrue24, {0x41, 0x64, 0x8C, 0x31}, {}},
      {"TrueToHicolor15 32", TrueToHicolor15, 288, kTrue32, {0x41, 0x64, 0x8C, 0x31}, {}},
      {"TrueToHicolor16", TrueToHicolor16, 280, kTrue24, {0xA1, 0xC8, 0x2C, 0x63}, {}},
      {"TrueToHicolor15Dither", TrueToHicolor15Dither, 280, kTrue24, {0x42, 0x64, 0xAC, 0x31},
       {0x61, 0x64, 0x8D, 0x35}},
      {"TrueToHicolor16Dither", TrueToHicolor16Dither, 280, kTrue24, {0x82, 0xC8, 0x4C, 0x63},
       {0xC1, 0xC8, 0x0D, 0x6B}},
      {"HicolorToGrey256", HicolorToGrey256, 271, kHicolor, {248, 82}, {}},
      {"TrueToGrey256", TrueToGrey256, 280, kTrue24, {75, 100}, {}},
      {"TrueToGrey256 32", TrueToGrey256, 288, kTrue32, {75, 100}, {}},
      {"HicolorToGrey16", HicolorToGrey16, 271, kHicolor, {15, 5}, {15, 5}},
      {"TrueToGrey16", TrueToGrey16, 280, kTrue24, {5, 6}, {4, 6}},
      // Grey 100 at an even column of an even row: (100 + 12) div 16 = 7.
      {"TrueToGrey16 grey 100", TrueToGrey16, 280, kGrey100, {7, 6}, {6, 6}},
      // Row parity from rowNumbers[7 - i]: buffer 0 sees row 7 (odd).
      {"PaletteToGrey16", PaletteToGrey16, 256, kPalette, {7, 1}, {8, 1}},
      {"TrueTo332", TrueTo332, 280, kTrue24, {224, 109}, {196, 110}},
      {"TrueTo332 32", TrueTo332, 288, kTrue32, {224, 109}, {196, 110}},
      {"HicolorTo332", HicolorTo332, 271, kHicolor, {255, 77}, {255, 105}},
  };
  for (const ConverterCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    imageInfo.colourCode = c.colourCode;
    imageInfo.width = 2;
    const uint8_t entries[] = {0, 0, 0, 200, 100, 50, 10, 20, 30};
    std::copy(std::begin(entries), std::end(entries), imageInfo.palette.begin());
    MakeGreyIndex();
    for (int i = 0; i < kRowBuffers; ++i) Fill(i, c.source);
    c.convert();
    EXPECT_EQ(Row(0, c.row0.size()), c.row0);
    const Bytes& row1 = c.row1.empty() ? c.row0 : c.row1;
    EXPECT_EQ(Row(1, row1.size()), row1);
  }
}

struct PreviewCase {
  const char* name;
  StageProc convert;
  uint16_t colourCode;
  uint16_t width;
  uint16_t nextRowNumber;
  Bytes buffer0, buffer4;
  Bytes out0, out1;  // buffers 0 and 1 after conversion; out1 empty: not checked
};

TEST_F(Converters, PreviewsAverageOnlyThePixelsARowHas) {
  const Bytes grey8 = {0, 10, 20, 30, 40, 50, 60, 78, 200, 220};  // averages 36 and 210
  const PreviewCase cases[] = {
      {"PaletteToPreview8 odd row", PaletteToPreview8, 256, 10, 1, grey8, {}, {2, 13}, {}},
      {"PaletteToPreview8 even row", PaletteToPreview8, 256, 10, 0, grey8, {}, {3, 13}, {}},
      // Pixel 8k alone: greys 100 and 75.
      {"TrueToPreview8", TrueToPreview8, 280, 9, 0,
       {100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 200}, {}, {7, 4}, {}},
      {"HicolorToPreview8", HicolorToPreview8, 271, 9, 1,
       {0x4A, 0x2D, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0xFF, 0x7F}, {}, {5, 15}, {}},
      // Output row 0 from buffer 0, output row 1 from buffer 4.
      {"PaletteToPreview4", PaletteToPreview4, 256, 6, 0, {10, 20, 30, 40, 100, 120}, {200, 200, 200, 200, 0, 4},
       {2, 7}, {12, 0}},
      {"HicolorToPreview4", HicolorToPreview4, 271, 5, 0, {0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0x4A, 0x2D},
       {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F}, {15, 5}, {0, 15}},
      {"TrueToPreview4 32", TrueToPreview4, 288, 5, 0,
       {100, 100, 100, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 200, 9}, Bytes(20, 0), {7, 4}, {0, 0}},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GreyIdentityPalette();
    imageInfo.colourCode = c.colourCode;
    imageInfo.width = c.width;
    MakeGreyIndex();
    const int factor = c.convert == PaletteToPreview8 || c.convert == TrueToPreview8 || c.convert == HicolorToPreview8 ? 8 : 4;
    output.shownWidth = static_cast<uint16_t>((c.width + factor - 1) / factor);
    output.nextRowNumber = c.nextRowNumber;
    Fill(0, c.buffer0);
    Fill(4, c.buffer4);
    c.convert();
    EXPECT_EQ(Row(0, c.out0.size()), c.out0);
    if (!c.out1.empty()) {
      EXPECT_EQ(Row(1, c.out1.size()), c.out1);
    }
  }
}

TEST_F(Converters, RowPlacedPreviewsReduceEveryBuffer) {
  GreyIdentityPalette();
  imageInfo.colourCode = 256;
  MakeGreyIndex();
  // By 8: parity from the buffer's index.
  imageInfo.width = 10;
  output.shownWidth = 2;
  for (int i = 0; i < kRowBuffers; ++i) Fill(i, {0, 10, 20, 30, 40, 50, 60, 78, 200, 220});
  PaletteToPlacedPreview8();
  for (int i = 0; i < kRowBuffers; ++i) EXPECT_EQ(Row(i, 2), (i % 2 == 0 ? Bytes{3, 13} : Bytes{2, 13})) << i;
  // By 4: parity from nextRowNumber, the same for every buffer.
  imageInfo.width = 6;
  output.nextRowNumber = 1;
  for (int i = 0; i < kRowBuffers; ++i) Fill(i, {10, 20, 30, 40, 100, 120});
  PaletteToPlacedPreview4();
  for (int i = 0; i < kRowBuffers; ++i) EXPECT_EQ(Row(i, 2), (Bytes{1, 7})) << i;
}

struct DitherCase {
  const char* name;
  const DitherGroup& group;
  int table;
  int value;
  int level;
};

TEST(DitherTables, LevelsFollowTheOffsetsOfEachTable) {
  const DitherTables& t = Dither();
  const DitherCase cases[] = {
      {"red3 saturates", t.red3, 0, 255, 7},    {"red3 mid", t.red3, 0, 128, 4},
      {"green3 t1", t.green3, 1, 128, 4},       {"blue2 t0", t.blue2, 0, 128, 2},
      {"blue2 t1", t.blue2, 1, 127, 1},         {"grey4 127 even", t.grey4, 0, 127, 8},
      {"grey4 127 odd", t.grey4, 1, 127, 7},    {"grey4 100", t.grey4, 0, 100, 7},
      {"red5 t0", t.red5, 0, 200, 25},          {"green5 t3", t.green5, 3, 7, 0},
      {"blue5 saturates", t.blue5, 0, 255, 31}, {"grey4 saturates", t.grey4, 0, 250, 15},
  };
  for (const DitherCase& c : cases)
    EXPECT_EQ(c.group[static_cast<size_t>(c.table)][static_cast<size_t>(c.value)], c.level) << c.name;
}

}  // namespace
}  // namespace viewer
