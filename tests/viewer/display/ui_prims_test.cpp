// The interface set in both variants: every routine against a model of the
// screen (only the pixels it names change), the bank switches of the
// 256-colour set where runs, lines and patterns cross a 64 KB boundary, the
// planar masks of short spans, the colour roles and the interface palette.
#include "viewer/display/ui_prims.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "support/test_support.h"
#include "support/ui_screen.h"
#include "viewer/decoders/image_info.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

namespace ts = testing_support;

// Apply and Model both switch over these values, so a new kind needs a case in each: one draws it,
// the other predicts it.
enum class Kind { kPut, kPattern8, kPattern16, kVLine, kHLine, kBox };

struct Op {
  const char* name;
  Kind kind;
  // a is the length of a line, the width of a box or the bits of a pattern; b is read only as the
  // height of a box, and a single pixel uses neither.
  uint16_t x, y, a, b;  // length, width and height, or the pattern bits
  uint8_t colour;
  // The exact sequence, so a redundant or early switch fails as well. The line at 601,479 starts
  // at offset 479 * 640 + 601 = 307161, in bank 4, and must go there directly: {4}. The 56-pixel
  // line at 200,102 ends on offset 65535 and must not switch at all.
  std::vector<int> banks;  // switched to by the 256-colour set, after bank 0
};
void PrintTo(const Op& op, std::ostream* os) { *os << op.name; }

// Closes every operation with finishDrawing, so the screen and the card's registers are examined
// only after the set has finished its work.
void Apply(const Op& op) {
  switch (op.kind) {
    case Kind::kPut: uiPrims.putPixel(op.x, op.y, op.colour); break;
    case Kind::kPattern8: uiPrims.patternRow8(op.x, op.y, static_cast<uint8_t>(op.a), op.colour); break;
    case Kind::kPattern16: uiPrims.patternRow16(op.x, op.y, op.a, op.colour); break;
    case Kind::kVLine: uiPrims.vLine(op.x, op.y, op.a, op.colour); break;
    case Kind::kHLine: uiPrims.hLine(op.x, op.y, op.a, op.colour); break;
    case Kind::kBox: uiPrims.fillBox(op.x, op.y, op.a, op.b, op.colour); break;
  }
  uiPrims.finishDrawing();
}

// The screen as the op should leave it.
void Model(const Op& op, std::vector<uint8_t>& screen) {
  // Widened to 32 bits because offsets reach 307199. There is no bounds check, so each operation
  // in the table has to stay inside the 640x480 screen.
  auto set = [&](uint32_t x, uint32_t y) { screen[y * ts::kUiWidth + x] = op.colour; };
  switch (op.kind) {
    case Kind::kPut: set(op.x, op.y); break;
    case Kind::kPattern8:
      // The highest bit is the leftmost pixel, and clear bits keep the background. 0xB5 at column
      // 252 sets 252, 254, 255, 257 and 259, on both sides of the bank end in row 102.
      for (uint32_t i = 0; i < 8; ++i)
        if (op.a & (0x80 >> i)) set(op.x + i, op.y);
      break;
    case Kind::kPattern16:
      // 0x8001 at column 13 sets only columns 13 and 28, the outer pixels of a pattern that spans
      // three planar bytes.
      for (uint32_t i = 0; i < 16; ++i)
        if (op.a & (0x8000 >> i)) set(op.x + i, op.y);
      break;
    case Kind::kVLine:
      // Columns reach the next bank between rows, not within one: at column 250, row 102 is offset
      // 65530 and row 103 is offset 66170.
      for (uint32_t i = 0; i < op.a; ++i) set(op.x, op.y + i);
      break;
    case Kind::kHLine:
      for (uint32_t i = 0; i < op.a; ++i) set(op.x + i, op.y);
      break;
    case Kind::kBox:
      // A zero width or height changes nothing, which is what the empty box, 0 by 7, expects of
      // the real routine.
      for (uint32_t j = 0; j < op.b; ++j)
        for (uint32_t i = 0; i < op.a; ++i) set(op.x + i, op.y + j);
      break;
  }
}

// Line 102 holds offsets 65280 .. 65919 of the 256-colour screen: column 256
// is the first byte of bank 1.
const Op kOps[] = {
    {"BoxAcrossTheBankEnd", Kind::kBox, 100, 100, 440, 5, 14, {1}},
    {"WholeLineAcrossTheBankEnd", Kind::kHLine, 0, 102, 640, 0, 9, {1}},
    {"LineEndingOnTheBankEnd", Kind::kHLine, 200, 102, 56, 0, 9, {}},
    {"LineInTheNextBank", Kind::kHLine, 300, 102, 3, 0, 9, {1}},
    {"ColumnAcrossTheBankEnd", Kind::kVLine, 250, 99, 6, 0, 12, {1}},
    {"ColumnOntoTheBankStart", Kind::kVLine, 256, 100, 3, 0, 12, {1}},
    {"Pattern8AcrossTheBankEnd", Kind::kPattern8, 252, 102, 0xB5, 0, 7, {1}},
    {"Pattern16AcrossTheBankEnd", Kind::kPattern16, 245, 102, 0xA5C3, 0, 7, {1}},
    {"PatternEndingBeforeTheBankEnd", Kind::kPattern8, 252, 102, 0xF0, 0, 7, {}},
    {"PixelInTheNextBank", Kind::kPut, 256, 102, 0, 0, 3, {1}},
    {"ShortLineInsideOneByte", Kind::kHLine, 10, 5, 3, 0, 6, {}},
    {"ShortLineOverTwoBytes", Kind::kHLine, 13, 5, 6, 0, 6, {}},
    {"LineFromAByteStart", Kind::kHLine, 16, 5, 8, 0, 6, {}},
    {"LineWithPartialEnds", Kind::kHLine, 3, 7, 27, 0, 6, {}},
    {"LastPixelOfAByte", Kind::kHLine, 7, 9, 1, 0, 6, {}},
    {"LineToTheRightEdge", Kind::kHLine, 601, 479, 39, 0, 6, {4}},
    {"BoxWithPartialEnds", Kind::kBox, 5, 20, 30, 4, 11, {}},
    {"BoxInsideOneByte", Kind::kBox, 41, 20, 5, 3, 11, {}},
    {"Pattern8OverTwoBytes", Kind::kPattern8, 13, 30, 0xC3, 0, 10, {}},
    {"Pattern16OverThreeBytes", Kind::kPattern16, 13, 31, 0x8001, 0, 10, {}},
    {"Column", Kind::kVLine, 77, 40, 9, 0, 15, {}},
    {"Pixel", Kind::kPut, 9, 45, 0, 0, 0, {}},
    {"EmptyLine", Kind::kHLine, 20, 50, 0, 0, 1, {}},
    {"EmptyBox", Kind::kBox, 20, 50, 0, 7, 1, {}},
};

struct Variant {
  const char* name;
  bool use256;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Combine pairs each variant with each operation, so the 24 operations make 48 tests, each with
// its own temporary directory and virtual PC.
class UiPrimsOps : public ::testing::TestWithParam<std::tuple<Variant, Op>> {
 protected:
  ts::TempDir dir;
  ts::VirtualPc pc{"C=" + dir.path()};
};

// Graphics controller registers are read in two steps, the index to port 3CEh and then the value
// from 3CFh. The index register is left at the one asked for.
uint8_t GcRegister(uint8_t index) {
  platform::OutByte(0x3CE, index);
  return platform::InByte(0x3CF);
}

TEST_P(UiPrimsOps, OnlyThePixelsNamedChange) {
  const auto& [variant, op] = GetParam();
  ts::SetUiScreen(variant.use256);
  ts::FillUiScreen();
  std::vector<uint8_t> want = ts::UiScreen();
  // The model is applied to a copy of the filled screen, so a pixel wrongly touched anywhere shows
  // up as a difference from the fill pattern.
  Model(op, want);
  // Cleared after the fill and the first read of the screen, so that switches made while preparing
  // it cannot count as the operation's own.
  ts::uiBankSwitches.clear();
  Apply(op);
  const std::vector<uint8_t> got = ts::UiScreen();
  // ASSERT stops at the first wrong pixel instead of reporting up to 307200 of them. The message
  // turns the index back into a position: 65536 becomes 256,102.
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(int(got[i]), int(want[i])) << "pixel " << i % ts::kUiWidth << "," << i / ts::kUiWidth;
  if (variant.use256) {
    EXPECT_EQ(ts::uiBankSwitches, op.banks);
  } else {
    EXPECT_TRUE(ts::uiBankSwitches.empty());
    EXPECT_EQ(GcRegister(5), 0);  // write mode 0
    // The bit mask has to be fully open again: a partial mask left by a short span would clip
    // whatever is drawn next.
    EXPECT_EQ(GcRegister(8), 0xFF);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, UiPrimsOps,
                         ::testing::Combine(::testing::Values(Variant{"Banked", true}, Variant{"Planar", false}),
                                            ::testing::ValuesIn(kOps)),
                         [](const auto& info) {
                           // Gives names such as BankedPixel. GoogleTest wants them unique and
                           // free of spaces and punctuation, so operation names must be too.
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

class UiPrimsRead : public ::testing::TestWithParam<Variant> {
 protected:
  ts::TempDir dir;
  ts::VirtualPc pc{"C=" + dir.path()};
};

TEST_P(UiPrimsRead, PixelsAndSpansReadBack) {
  ts::SetUiScreen(GetParam().use256);
  ts::FillUiScreen();
  const std::vector<uint8_t> screen = ts::UiScreen();
  // Columns 7 and 8 lie on either side of a planar byte boundary, 255 and 256 on either side of
  // the bank end in this row, and 0 and 639 are the edges of the screen.
  for (uint16_t x : {0, 7, 8, 255, 256, 639})
    EXPECT_EQ(uiPrims.getPixel(x, 102), screen[102u * ts::kUiWidth + x]) << x;
  // Across the bank end of the 256-colour screen.
  uint8_t span[20] = {};
  // Columns 246 to 265: ten pixels before the bank end and ten after it. For the planar set the
  // span also starts inside a byte, since 246 mod 8 = 6.
  uiPrims.readSpan(246, 102, 20, span);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(span[i], screen[102u * ts::kUiWidth + 246 + i]) << i;
  // Reading leaves the screen as it is.
  EXPECT_EQ(ts::UiScreen(), screen);
}

INSTANTIATE_TEST_SUITE_P(Both, UiPrimsRead, ::testing::Values(Variant{"Banked", true}, Variant{"Planar", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiPrims, PlanarThreePixelLineSetsExactlyThree) {
  ts::TempDir dir;
  ts::VirtualPc pc{"C=" + dir.path()};
  ts::SetUiScreen(false);
  // Columns 18 to 20 share one planar byte, where they are the bits 0x38.
  uiPrims.hLine(18, 60, 3, 15);  // 18 mod 8 = 2
  const std::vector<uint8_t> screen = ts::UiScreen();
  int set = 0;
  // Counts over the whole screen, with no fill beforehand, so it relies on SetUiScreen leaving
  // every pixel 0.
  for (uint8_t pixel : screen) set += pixel != 0;
  EXPECT_EQ(set, 3);
  for (uint32_t x = 18; x < 21; ++x) EXPECT_EQ(screen[60u * ts::kUiWidth + x], 15) << x;
}

TEST(UiPrims, ColourRolesOfEachInterface) {
  struct Role {
    const char* name;
    // A pointer to member lets one table name the field once and check it under both interfaces.
    uint8_t UiColours::*role;
    uint8_t in256, in16;
  };
  const Role roles[] = {
      {"listName", &UiColours::listName, 80, 11},       {"listInfo", &UiColours::listInfo, 81, 8},
      {"taggedBack", &UiColours::taggedBack, 0, 6},     {"markerName", &UiColours::markerName, 84, 0},
      {"markerInfo", &UiColours::markerInfo, 85, 3},    {"markerBar", &UiColours::markerBar, 80, 11},
      {"labelText", &UiColours::labelText, 75, 8},      {"pathText", &UiColours::pathText, 80, 11},
      {"pathShadow", &UiColours::pathShadow, 81, 5},    {"hotLetter", &UiColours::hotLetter, 79, 11},
      {"switchValue", &UiColours::switchValue, 76, 11}, {"optionOn", &UiColours::optionOn, 80, 13},
      {"optionOff", &UiColours::optionOff, 82, 9},      {"modeLine", &UiColours::modeLine, 29, 11},
      {"memoryLine", &UiColours::memoryLine, 29, 11},   {"hintLine", &UiColours::hintLine, 29, 11},
  };
  SelectUiPrims(true);
  EXPECT_TRUE(UiPrims256());
  for (const Role& r : roles) EXPECT_EQ(uiColours.*r.role, r.in256) << r.name;
  // With 256 colours the level is added to the ramp's base, 48 + 9 = 57. The 16-colour set has no
  // ramps, so below the same call must drop the base and give the grey level 9.
  EXPECT_EQ(RampColour(48, 9), 57);
  SelectUiPrims(false);
  EXPECT_FALSE(UiPrims256());
  for (const Role& r : roles) EXPECT_EQ(uiColours.*r.role, r.in16) << r.name;
  EXPECT_EQ(RampColour(48, 9), 9);
}

TEST(UiPrims, InterfacePaletteOverTheGreys) {
  struct Entry {
    int index, r, g, b;
  };
  const Entry entries[] = {
      {0, 0, 0, 0},     {1, 4, 4, 4},      {15, 60, 60, 60}, {16, 0, 0, 0},   {17, 4, 3, 0},    {31, 60, 45, 0},
      {32, 0, 0, 0},    {40, 32, 0, 32},   {47, 60, 0, 60},  {48, 0, 0, 0},   {53, 20, 5, 5},   {63, 60, 15, 15},
      {64, 0, 0, 0},    {70, 6, 24, 24},   {79, 15, 60, 60}, {80, 8, 48, 8},  {81, 5, 32, 5},   {82, 56, 10, 8},
      {83, 40, 8, 8},   {84, 0, 0, 0},     {85, 0, 20, 0},   {86, 0, 0, 0},   {87, 24, 0, 0},
  };
  // 99 occurs in none of the expected colours, whose largest component is 60, so an entry that
  // neither palette routine writes is caught.
  imageInfo.palette.fill(99);
  Grey16Palette();
  SetUiPalette();
  EXPECT_EQ(output.displayColours, 88);
  for (const Entry& e : entries) {
    // Three bytes an entry, so entry 87 is read from offset 261.
    const uint8_t* p = &imageInfo.palette[static_cast<size_t>(e.index) * 3];
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{e.r, e.g, e.b})) << e.index;
  }
  // Checks the four ramps in full, where the table above only samples them. Entry 70 has ramp 4
  // and level 6, giving 6, 24, 24; the loop ends at 79, so the last branch can only mean ramp 4.
  for (int i = 16; i < 80; ++i) {
    const int level = i % 16, ramp = i / 16;
    const uint8_t* p = &imageInfo.palette[static_cast<size_t>(i) * 3];
    const std::vector<int> want = ramp == 1   ? std::vector<int>{4 * level, 3 * level, 0}
                                  : ramp == 2 ? std::vector<int>{4 * level, 0, 4 * level}
                                  : ramp == 3 ? std::vector<int>{4 * level, level, level}
                                              : std::vector<int>{level, 4 * level, 4 * level};
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), want) << i;
  }
}

}  // namespace
}  // namespace viewer
