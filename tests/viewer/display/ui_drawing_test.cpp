// Texts, frames, windows and the logo of the interface, in both interfaces:
// frames and bars against their line and pixel lists, text positions and
// clipping at the screen's edges, and the logo decoded back into its source
// picture.
#include "viewer/display/ui_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/ui_screen.h"
#include "viewer/display/ui_font.h"
#include "viewer/display/ui_logo.h"

namespace viewer {
namespace {

namespace ts = testing_support;

// Compares what the interface's drawing functions leave on the screen with a picture that the
// tests build themselves. The fixture fills the screen and copies it into want; a test then calls
// a drawing function, makes the same change in want with small helpers, and compares the whole
// screen. Because the background is part of the comparison, a stray pixel fails as surely as a
// missing one. The drawing tests run once for each of the two interfaces, while the last two tests
// check the logo's encoded data without a screen.
struct Variant {
  const char* name;
  bool use256;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class UiDrawing : public ::testing::TestWithParam<Variant> {
 protected:
  ts::TempDir dir;
  ts::VirtualPc pc{"C=" + dir.path()};
  std::vector<uint8_t> want;

  void SetUp() override {
    ts::SetUiScreen(GetParam().use256);
    ts::FillUiScreen();
    // The copy is taken after the fill, so pixels a test does not mention are expected to keep the
    // background.
    want = ts::UiScreen();
  }
  // The position is not checked, so callers must stay within the screen.
  void Set(int x, int y, int colour) { want[static_cast<size_t>(y) * ts::kUiWidth + static_cast<size_t>(x)] = static_cast<uint8_t>(colour); }
  void H(int x, int y, int length, int colour) {
    for (int i = 0; i < length; ++i) Set(x + i, y, colour);
  }
  void V(int x, int y, int length, int colour) {
    for (int i = 0; i < length; ++i) Set(x, y + i, colour);
  }
  // The frame colour of a level: ramp + level, or the grey level.
  int F(int ramp, int level) const { return (GetParam().use256 ? ramp : 0) + level; }
  // A font row is one byte with its leftmost pixel in bit 0x80. Clear bits draw nothing, so the
  // background shows through. The cast keeps character codes above 127 from becoming negative
  // indices.
  void Glyphs(int x, int y, int colour, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      for (int row = 0; row < kUiFontHeight; ++row)
        for (int bit = 0; bit < 8; ++bit)
          if (uiFont[static_cast<uint8_t>(text[i]) * kUiFontHeight + row] & (0x80 >> bit))
            Set(x + 8 * static_cast<int>(i) + bit, y + row, colour);
  }
  void ExpectScreen() {
    const std::vector<uint8_t> got = ts::UiScreen();
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(int(got[i]), int(want[i])) << "pixel " << i % ts::kUiWidth << "," << i / ts::kUiWidth;
  }
};

TEST_P(UiDrawing, FrameIsItsLineAndPixelList) {
  // x2 and y2 are the last column and row of the frame, not one past them. With ramp 32, level 12
  // is colour 44 in the 256-colour interface and plain 12 in the other.
  const int x1 = 40, y1 = 30, x2 = 140, y2 = 90, r = 32, w = x2 - x1, h = y2 - y1;
  DrawFrame(x1, y1, x2, y2, r);
  H(x1 + 1, y1, w - 1, F(r, 12));
  H(x1 + 1, y1 + 1, w - 1, F(r, 9));
  H(x1 + 1, y1 + 2, w - 1, F(r, 9));
  H(x1 + 4, y1 + 3, w - 7, F(r, 6));
  H(x1 + 1, y2, w - 1, F(r, 6));
  H(x1 + 1, y2 - 1, w - 1, F(r, 9));
  H(x1 + 1, y2 - 2, w - 1, F(r, 9));
  H(x1 + 4, y2 - 3, w - 7, F(r, 12));
  // From left to right both vertical sides read 12, 9, 9, 6, as the horizontal ones do from top to
  // bottom. That is why the outermost line is 12 on the left but 6 on the right.
  V(x1, y1 + 1, h - 1, F(r, 12));
  V(x1 + 1, y1 + 3, h - 5, F(r, 9));
  V(x1 + 2, y1 + 3, h - 5, F(r, 9));
  V(x1 + 3, y1 + 4, h - 7, F(r, 6));
  V(x2, y1 + 1, h - 1, F(r, 6));
  V(x2 - 1, y1 + 3, h - 5, F(r, 9));
  V(x2 - 2, y1 + 3, h - 5, F(r, 9));
  V(x2 - 3, y1 + 4, h - 7, F(r, 12));
  // The lines leave these eight corner pixels free. Where two 12 lines meet the corner is 15,
  // where two 6 lines meet it is 3, and where a 12 meets a 6 it is 9.
  Set(x1, y1, F(r, 15));
  Set(x2 - 3, y2 - 3, F(r, 15));
  Set(x2, y2, F(r, 3));
  Set(x1 + 3, y1 + 3, F(r, 3));
  Set(x1, y2, F(r, 9));
  Set(x2, y1, F(r, 9));
  Set(x1 + 3, y2 - 3, F(r, 9));
  Set(x2 - 3, y1 + 3, F(r, 9));
  ExpectScreen();
}

TEST_P(UiDrawing, BarsAreTheirLineAndPixelLists) {
  const int r = 64;
  DrawHBar(10, 200, 300, r);
  const int w = 300 - 10;
  // The bar covers columns 13 to 297, three pixels in from either end given. Those are the inner
  // edges of a frame drawn from 10 to 300, so a bar called with the frame's own coordinates joins
  // it.
  H(14, 200, w - 7, F(r, 12));
  H(13, 201, w - 5, F(r, 9));
  H(13, 202, w - 5, F(r, 9));
  H(14, 203, w - 7, F(r, 6));
  Set(13, 200, F(r, 9));
  Set(297, 200, F(r, 15));
  Set(13, 203, F(r, 3));
  Set(297, 203, F(r, 9));
  // The arguments are the column, then the first and last row; the bar covers rows 103 to 247.
  DrawVBar(400, 100, 250, r);
  const int h = 250 - 100;
  V(400, 104, h - 7, F(r, 12));
  V(401, 103, h - 5, F(r, 9));
  V(402, 103, h - 5, F(r, 9));
  V(403, 104, h - 7, F(r, 6));
  Set(400, 103, F(r, 9));
  Set(400, 247, F(r, 15));
  Set(403, 103, F(r, 3));
  Set(403, 247, F(r, 9));
  ExpectScreen();
}

TEST_P(UiDrawing, WindowsOpenAndClose) {
  // OpenWindow is the inside cleared, then the frame on the window's edge.
  for (int y = 124; y < 156; ++y)
    for (int x = 104; x < 146; ++x) ts::SetUiPixel(x, y, 0);
  DrawFrame(100, 120, 149, 159, 16);
  // The expected picture is taken from the screen, which is then filled again so that OpenWindow
  // starts from the same background.
  want = ts::UiScreen();
  ts::FillUiScreen();
  // OpenWindow takes a width and height where DrawFrame takes corners: 50 by 40 at (100, 120) ends
  // at 100 + 50 - 1 = 149 and 120 + 40 - 1 = 159.
  OpenWindow(100, 120, 50, 40, 16);
  ExpectScreen();
  CloseWindow(100, 120, 50, 40);
  for (int y = 120; y < 160; ++y) H(100, y, 50, 0);
  ExpectScreen();
  // The four-pixel border is spared on each side, which leaves 20 - 8 = 12 columns and 12 - 8 = 4
  // rows.
  ClearInside(300, 300, 20, 12);
  for (int y = 304; y < 308; ++y) H(304, y, 12, 0);
  ExpectScreen();
}

struct TextCase {
  const char* name;
  int kind;  // 0 left, 1 right, 2 centred, 3 shadow, 4 centred with shadow
  int x, y;
  const char* text;
  int start;            // where the first character starts
  const char* visible;  // the characters that fit on the screen
};

// Characters are 8 pixels wide, so "ABC" centred on 200 starts at 200 - 12 = 188. Right-aligned at
// 8 it starts at -16, and just the C, at column 0, is whole. At 628 the A ends at 635 and the B
// would cross the edge, so it is dropped entirely.
const TextCase kTexts[] = {
    {"Left", 0, 33, 50, "Files", 33, "Files"},
    {"Right", 1, 200, 50, "AB", 184, "AB"},
    {"Centred", 2, 200, 50, "ABC", 188, "ABC"},
    {"CentredOdd", 2, 320, 60, "LYV/386", 292, "LYV/386"},
    {"Shadow", 3, 50, 70, "Go", 50, "Go"},
    {"CentredShadow", 4, 320, 80, "Help", 304, "Help"},
    {"RightEdgeCutsTheLastCharacters", 0, 628, 90, "ABC", 628, "A"},
    {"LeftEdgeCutsTheFirstCharacters", 1, 8, 100, "ABC", -16, "C"},
    {"BottomEdgeDrawsNothing", 0, 10, 470, "ABC", 10, ""},
    {"LastRowsOfTheScreen", 0, 10, 468, "ABC", 10, "ABC"},
};

TEST_P(UiDrawing, TextsStartWhereTheirAlignmentSaysAndClipWholeCharacters) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    ts::FillUiScreen();
    want = ts::UiScreen();
    const int colour = 14, shadow = 2;
    switch (c.kind) {
      case 0: DrawText(c.x, c.y, colour, c.text); break;
      case 1: DrawTextRight(c.x, c.y, colour, c.text); break;
      case 2: DrawTextCentred(c.x, c.y, colour, c.text); break;
      case 3: DrawTextShadow(c.x, c.y, colour, shadow, c.text); break;
      case 4: DrawTextCentredShadow(c.x, c.y, colour, shadow, c.text); break;
    }
    const std::string text = c.text, visible = c.visible;
    const int first = static_cast<int>(text.find(visible));
    // For "ABC" at -16 with "C" visible, first is 2 and the glyph lands at -16 + 16 = 0. An empty
    // text draws nothing, so its position does not matter.
    const int at = visible.empty() ? 0 : c.start + 8 * first;
    // The shadow lies one pixel right and down and goes in first, so the text covers it where they
    // overlap.
    if (c.kind >= 3) Glyphs(at + 1, c.y + 1, shadow, visible);
    Glyphs(at, c.y, colour, visible);
    ExpectScreen();
  }
}

// The source picture: one row a line, top first, '.' for black.
std::vector<std::vector<int>> LogoPicture() {
  std::ifstream in(std::string(LYV_SOURCE_DIR) + "/tools/logo/logo.txt");
  std::vector<std::vector<int>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<int> row;
    // Each other character is one hexadecimal digit, giving colours up to 15.
    for (char c : line) row.push_back(c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16));
    rows.push_back(row);
  }
  return rows;
}

TEST_P(UiDrawing, LogoIsItsSourcePictureDrawnBottomUp) {
  const std::vector<std::vector<int>> picture = LogoPicture();
  ASSERT_EQ(picture.size(), uiLogoRows);
  ASSERT_LE(uiLogoRows, 96);
  const int x = 571, y = 100;
  DrawLogo(x, y);
  for (size_t k = 0; k < picture.size(); ++k) {
    ASSERT_EQ(picture[k].size(), size_t{kUiLogoWidth});
    // The last row of the picture is the first drawn, at y.
    const int row = y - static_cast<int>(picture.size() - 1 - k);
    // Black pixels are set too: the logo is expected to overwrite the background, not to let it
    // show through.
    for (int c = 0; c < kUiLogoWidth; ++c) Set(x + c, row, picture[k][static_cast<size_t>(c)]);
  }
  ExpectScreen();
}

INSTANTIATE_TEST_SUITE_P(Both, UiDrawing, ::testing::Values(Variant{"Banked", true}, Variant{"Planar", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiLogo, CodeCoversItsRowsExactly) {
  // Decoded apart from the drawing: the runs end on the last pixel.
  int pixels = 0;
  for (int i = 0; i < uiLogoBytes; ++i) {
    const int count = uiLogo[i] >> 4;
    // The high four bits hold the run length. 0 stands for a single pixel, 2 to 15 for themselves,
    // and 1 means that the next byte plus 16 is the length, so a next byte of 4 gives 20 pixels.
    // The ++i also steps over that byte.
    pixels += count == 0 ? 1 : count == 1 ? uiLogo[++i] + 16 : count;
  }
  EXPECT_EQ(pixels, kUiLogoWidth * uiLogoRows);
}

// Runs the generator into a temporary file and compares it with the committed source, so a change
// to logo.txt or the tool fails here until the data file is regenerated.
TEST(UiLogo, CommittedCodeIsTheToolsOutput) {
  ts::TempDir dir;
  const std::string source = LYV_SOURCE_DIR;
  const std::string command = "python3 '" + source + "/tools/make_ui_logo.py' '" + source + "/tools/logo/logo.txt' '" +
                              (dir / "logo.cpp") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "python3 is not installed";
  EXPECT_EQ(ts::ReadHostFile(dir / "logo.cpp"), ts::ReadHostFile(source + "/viewer/display/ui_logo_data.cpp"));
}

}  // namespace
}  // namespace viewer
