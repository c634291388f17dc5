// The display palettes, the three interface colours chosen over an image, and
// the palette reaching the card's DAC and attribute registers.
#include "viewer/output/display_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/video/card.h"
#include "support/test_support.h"
#include "viewer/decoders/image_info.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

// The tests work on the globals imageInfo, output and interfaceColours: a test fills palette
// entries, calls a palette function and reads the same globals back. SetUp puts the three into
// their default state, and the table test calls it again for each case, so that no case starts
// with the entries or colours of the one before. An entry is three bytes, 8-bit or 6-bit depending
// on the test.
class DisplayPalette : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  // Built from dir.path(), so dir must stay declared above it: members are initialised in the
  // order of their declaration.
  testing_support::VirtualPc pc{"C=" + dir.path()};
  void SetUp() override {
    imageInfo = ImageInfo{};
    output = OutputState{};
    interfaceColours = InterfaceColours{};
  }
  static void Grey(int index, uint8_t g) {
    for (int c = 0; c < 3; ++c) imageInfo.palette[static_cast<size_t>(3 * index + c)] = g;
  }
  static std::vector<uint8_t> Entry(int index) {
    const uint8_t* e = &imageInfo.palette[static_cast<size_t>(3 * index)];
    return {e[0], e[1], e[2]};
  }
};

// Entries are 6-bit here. 0xB6 is 101 101 10 in bits: 5 * 63 / 7 = 45 and 2 * 63 / 3 = 42. The
// grey ramp holds index div 4, so entry 5 is 1; the sixteen greys end at 60, not 63.
TEST_F(DisplayPalette, FixedPalettes) {
  Palette332();
  EXPECT_EQ(output.displayColours, 256);
  EXPECT_EQ(Entry(0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Entry(255), (std::vector<uint8_t>{63, 63, 63}));
  EXPECT_EQ(Entry(0xB6), (std::vector<uint8_t>{45, 45, 42}));  // R3 5, G3 5, B2 2
  EXPECT_EQ(interfaceColours.drawColour, 255u);
  EXPECT_EQ(interfaceColours.backColour, 0u);
  GreyRampPalette();
  EXPECT_EQ(Entry(255), (std::vector<uint8_t>{63, 63, 63}));
  EXPECT_EQ(Entry(5), (std::vector<uint8_t>{1, 1, 1}));
  Grey16Palette();
  EXPECT_EQ(output.displayColours, 16);
  EXPECT_EQ(Entry(15), (std::vector<uint8_t>{60, 60, 60}));
  EXPECT_EQ(interfaceColours.drawColour, 15u);
}

// With the usual weights 0.299, 0.587 and 0.114, entry 0 gives 59.8 + 58.7 + 5.7, cut to 124. A
// colourCode of 2 makes entry 2 the first one the grey palette must leave alone.
TEST_F(DisplayPalette, GreyOfEntriesAndGreyPalette) {
  imageInfo.colourCode = 2;
  const uint8_t entries[] = {200, 100, 50, 10, 20, 30, 7, 8, 9};
  std::copy(std::begin(entries), std::end(entries), imageInfo.palette.begin());
  EXPECT_EQ(GreyOf(0), 124);
  EXPECT_EQ(GreyOf(1), 18);
  MakeGreyIndex();
  EXPECT_EQ(greyOfIndex[0], 124);
  MakeGreyPalette();
  EXPECT_EQ(Entry(0), (std::vector<uint8_t>{124, 124, 124}));
  EXPECT_EQ(Entry(1), (std::vector<uint8_t>{18, 18, 18}));
  EXPECT_EQ(Entry(2), (std::vector<uint8_t>{7, 8, 9}));  // beyond colourCode
}

struct TextColourCase {
  const char* name;
  uint16_t displayColours, colourCode;
  std::vector<uint8_t> greys;  // display entries 0.. (6-bit); the rest 0
  uint32_t draw, mark, back;
  int changedEntry;  // entry set to black or white, -1 none
  uint8_t changedTo;
};

TEST_F(DisplayPalette, ChooseTextColoursRules) {
  // In the bright case entry 15 starts at 40 and is turned black, which makes it the draw colour
  // and also the darkest entry, hence the back colour; entry 1 with 50 is the mark.
  const TextColourCase cases[] = {
      {"truecolor", 280, 280, {}, 0xFFFFFF, 0xFFFFFF, 0, -1, 0},
      {"15-bit", 271, 271, {}, 0x7FFF, 0x7FFF, 0, -1, 0},
      {"16-bit", 272, 280, {}, 0xFFFF, 0xFFFF, 0, -1, 0},
      // Free entries: the last one, white over a dark entry 0 ...
      {"free entry, dark", 16, 4, {0, 20, 40, 10}, 15, 15, 0, 15, 63},
      // ... black over a bright one.
      {"free entry, bright", 16, 4, {40, 50, 20, 45, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, 15, 1, 15, 15, 0},
      // A full palette: the entry whose grey differs most from entry 0, the
      // first one on ties; the brightest and darkest, first on ties.
      {"most different", 16, 256, {20, 30, 25, 50, 20, 50, 10, 10, 20, 20, 20, 20, 20, 20, 20, 20}, 3, 3, 6, -1, 0},
      {"entry 1 unbeaten", 16, 16, {20, 40, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}, 1, 1, 0, -1, 0},
  };
  for (const TextColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    output.displayColours = c.displayColours;
    imageInfo.colourCode = c.colourCode;
    for (size_t i = 0; i < c.greys.size(); ++i) Grey(static_cast<int>(i), c.greys[i]);
    ChooseTextColours();
    EXPECT_EQ(interfaceColours.drawColour, c.draw);
    EXPECT_EQ(interfaceColours.markColour, c.mark);
    EXPECT_EQ(interfaceColours.backColour, c.back);
    if (c.changedEntry >= 0) {
      EXPECT_EQ(Entry(c.changedEntry), std::vector<uint8_t>(3, c.changedTo));
    }
  }
}

TEST_F(DisplayPalette, SixteenColourImageOnA256ColourDisplay) {
  imageInfo.width = imageInfo.height = 8;
  imageInfo.bytesPerPixel = 1;
  imageInfo.bytesPerRow = 8;
  imageInfo.colourCode = 16;
  imageInfo.outputMode = 3;
  // 8-bit greys, which BeginOutput reduces to 6 bits because sixteen colours fit a 256-colour
  // display.
  for (int i = 0; i < 16; ++i) Grey(i, static_cast<uint8_t>(16 * i));
  ASSERT_TRUE(BeginOutput());
  EndOutput();
  auto& attributes = platform::video::AttributePalette();
  // None of the expected values 0..15, so the last check proves that the load wrote the registers.
  attributes.fill(0x3F);
  LoadDisplayPalette();
  EXPECT_EQ(interfaceColours.drawColour, 255u);
  const auto& dac = platform::video::Dac();
  EXPECT_EQ(dac[255].r, 63);
  EXPECT_EQ(dac[255].b, 63);
  EXPECT_EQ(dac[3].g, 12);  // 48 div 4
  for (int n = 0; n < 16; ++n) EXPECT_EQ(attributes[static_cast<size_t>(n)], n);
}

TEST_F(DisplayPalette, NothingIsLoadedForDirectColourDisplays) {
  output.displayColours = 280;
  // Palette and DAC differ in entry 7, so a palette copied by mistake would show 63 instead of 1.
  Grey(7, 63);
  auto& dac = platform::video::Dac();
  dac[7] = platform::video::Rgb6{1, 2, 3};
  LoadDisplayPalette();
  EXPECT_EQ(dac[7].r, 1);
  // The interface colours are chosen even when no palette is loaded.
  EXPECT_EQ(interfaceColours.drawColour, 0xFFFFFFu);
}

}  // namespace
}  // namespace viewer
