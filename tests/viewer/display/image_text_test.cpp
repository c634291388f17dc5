// Drawing over an image: patterns in every pixel format (across bank ends),
// text clearing and clipping, the cross-hair at the screen's edges and
// background spans.
#include "viewer/display/image_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/video/card.h"
#include "platform/video/video_bios.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_font.h"
#include "viewer/output/display_palette.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {

namespace video = platform::video;

// SetMode puts the virtual card into a VESA mode and fills in the graphics state the drawing
// routines read. The tests then draw and inspect video memory directly, through Vram and Pixel8
// for packed formats and Planar for 16 colours.
class ImageTextTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  // A VESA mode with the writers of its pixel format.
  void SetMode(uint16_t vesaMode, uint16_t width, uint16_t height, uint16_t lineBytes, uint16_t colourClass,
               bool fourBytes = false) {
    video::Registers r;
    // VESA function 4F02h sets the mode given in BX and returns 004Fh in AX on success. A failed
    // ASSERT leaves SetMode but not the calling test.
    r.ax = 0x4F02;
    r.bx = vesaMode;
    video::Int10(r);
    ASSERT_EQ(r.ax, 0x4F) << std::hex << vesaMode;
    InitDriver();
    // The bank routine is installed after InitDriver and before the first SwitchBank, so that
    // switch already reaches the virtual card.
    driver.bankSwitch = [](uint8_t bank) { video::SetBank(bank); };
    SwitchBank(0);
    graphics.currentMode.lineBytes = lineBytes;
    graphics.currentMode.colourClass = colourClass;
    graphics.fourBytePixels = fourBytes;
    graphics.screenWidth = width;
    graphics.screenHeight = height;
    // Classes up to 3 take one byte a pixel, 4 and 5 take two, and higher ones take three, or four
    // when fourBytes is set. The row writer and the row clearer are both chosen from this count
    // and so agree.
    const uint16_t bytes = colourClass <= 3 ? 1 : colourClass <= 5 ? 2 : fourBytes ? 4 : 3;
    graphics.writeRow = bytes == 1 ? WriteRow8 : bytes == 2 ? WriteRow16 : bytes == 3 ? WriteRow24 : WriteRow32;
    graphics.clearRow = bytes == 1 ? ClearRow8 : bytes == 2 ? ClearRow16 : bytes == 3 ? ClearRow24 : ClearRow32;
  }
  static uint8_t Vram(uint32_t offset) { return video::VideoMemory()[offset]; }
  static uint8_t Pixel8(uint16_t x, uint16_t y) { return Vram(uint32_t{y} * graphics.currentMode.lineBytes + x); }
  // A 16-colour pixel from its four planes.
  static int Planar(uint16_t x, uint16_t y) {
    // One byte holds eight pixels in each plane, the leftmost in the high bit. With 100-byte
    // lines, pixel (6, 2) is mask 0x02 of byte 200, and a bit found in plane n adds 1 << n to the
    // colour.
    const uint32_t byte = uint32_t{y} * graphics.currentMode.lineBytes + x / 8u;
    int value = 0;
    for (int plane = 0; plane < 4; ++plane)
      if (video::PlaneByte(plane, byte) & (0x80 >> (x & 7))) value |= 1 << plane;
    return value;
  }
};

TEST_F(ImageTextTest, PatternLeavesZeroBitsInEveryPackedFormat) {
  struct Case {
    uint16_t mode, lineBytes, colourClass;
    bool fourBytes;
    uint32_t pixelBytes, colourBytes;
  };
  // Mode 0x112 appears twice, with 3-byte and 4-byte pixels. The line length comes from this
  // table, so the two layouts need no separate mode.
  const Case cases[] = {{0x101, 640, 3, false, 1, 1},
                        {0x111, 1280, 5, false, 2, 2},
                        {0x112, 1920, 6, false, 3, 3},
                        {0x112, 2560, 6, true, 4, 3}};
  for (const Case& c : cases) {
    SetMode(c.mode, 640, 480, c.lineBytes, c.colourClass, c.fourBytes);
    std::memset(video::VideoMemory(), 0xEE, 4096);
    // 0xA5 is 10100101, so columns 3, 5, 8 and 10 are drawn and the four between them keep the
    // 0xEE fill.
    ImagePatternRow(3, 1, 0xA5, 0x332211);
    for (uint32_t i = 0; i < 8; ++i) {
      const bool set = (0xA5 & (0x80 >> i)) != 0;
      const uint32_t offset = c.lineBytes + (3 + i) * c.pixelBytes;
      for (uint32_t b = 0; b < c.pixelBytes; ++b) {
        // The colour is stored low byte first: 0x11, 0x22, 0x33. Two-byte pixels take the first
        // two of these, and the fourth byte of a four-byte pixel must stay as it was.
        const uint8_t want = set && b < c.colourBytes ? static_cast<uint8_t>(0x332211 >> (8 * b)) : 0xEE;
        ASSERT_EQ(Vram(offset + b), want) << "mode " << std::hex << c.mode << " pixel " << i << " byte " << b;
      }
    }
  }
}

TEST_F(ImageTextTest, ThreeBytePixelAcrossABankEndIsWrittenWhole) {
  // Mask 0x80 draws a single pixel, so the bank change has to happen between the bytes of that
  // pixel. Vram reads by linear offset, which shows its second and third bytes at the start of
  // bank 1.
  SetMode(0x112, 640, 480, 1920, 6);
  // 65535 = 34 * 1920 + 255: pixel 85 of line 34 starts on the last byte of bank 0.
  ImagePatternRow(85, 34, 0x80, 0x332211);
  EXPECT_EQ(Vram(65535), 0x11);
  EXPECT_EQ(Vram(65536), 0x22);
  EXPECT_EQ(Vram(65537), 0x33);
}

TEST_F(ImageTextTest, PlanarPatternSetsExactlyItsBitsAcrossTwoBytes) {
  SetMode(0x102, 800, 600, 100, 1);
  // 0xC3 sets bits 0, 1, 6 and 7 counted from the left, which lands on mask 0x03 of the first byte
  // and 0x0C of the second. Colour 9 uses planes 0 and 3.
  ImagePatternRow(6, 2, 0xC3, 9);  // pixels 6, 7 | 12, 13
  for (uint16_t x = 0; x < 24; ++x) {
    const bool set = x == 6 || x == 7 || x == 12 || x == 13;
    EXPECT_EQ(Planar(x, 2), set ? 9 : 0) << x;
  }
}

TEST_F(ImageTextTest, TextClearsItsCellsAndDrawsTheFont) {
  SetMode(0x101, 640, 480, 640, 3);
  std::memset(video::VideoMemory(), 0x77, 640 * 40);
  interfaceColours.drawColour = 200;
  ImageText(16, 10, "A");
  for (int r = 0; r < kUiFontHeight; ++r)
    for (int i = 0; i < 8; ++i) {
      // Glyphs lie one after another, one byte per row, with the leftmost pixel in the high bit.
      const bool set = (uiFont['A' * kUiFontHeight + r] & (0x80 >> i)) != 0;
      ASSERT_EQ(Pixel8(static_cast<uint16_t>(16 + i), static_cast<uint16_t>(10 + r)), set ? 200 : 0) << r << "," << i;
    }
  EXPECT_EQ(Pixel8(15, 10), 0x77);
  EXPECT_EQ(Pixel8(24, 10), 0x77);
  EXPECT_EQ(Pixel8(16, 22), 0x77);
  // Inverse: black glyph on drawColour.
  ImageTextInverse(16, 10, "A");
  for (int i = 0; i < 8; ++i) {
    const bool set = (uiFont['A' * kUiFontHeight + 3] & (0x80 >> i)) != 0;
    EXPECT_EQ(Pixel8(static_cast<uint16_t>(16 + i), 13), set ? 0 : 200) << i;
  }
}

TEST_F(ImageTextTest, TextStopsAtTheRightEdgeAndPlacementClampsAtZero) {
  SetMode(0x101, 640, 480, 640, 3);
  std::memset(video::VideoMemory(), 0x77, 640 * 40);
  interfaceColours.drawColour = 200;
  // Three characters from x = 620: only two fit; nothing spills into line 11.
  ImageText(620, 10, "XXX");
  for (uint16_t x = 620; x < 636; ++x) EXPECT_NE(Pixel8(x, 10), 0x77) << x;
  EXPECT_EQ(Pixel8(636, 10), 0x77);
  EXPECT_EQ(Vram(11 * 640 + 0), 0x77);
  EXPECT_EQ(Pixel8(619, 10), 0x77);
  // Centred on x = 10, a 6-character text would start at -14: it starts at 0.
  std::memset(video::VideoMemory(), 0x77, 640 * 40);
  // Six characters are 48 pixels wide, and 10 - 24 = -14 is held to 0, so the text keeps its full
  // width and covers columns 0 to 47.
  ImageTextCentred(10, 0, "ABCDEF");
  EXPECT_EQ(Pixel8(0, 0), 0);
  EXPECT_EQ(Pixel8(47, 0), 0);
  EXPECT_EQ(Pixel8(48, 0), 0x77);
  std::memset(video::VideoMemory(), 0x77, 640 * 40);
  // The given x is the first column after the text: two characters from 100 - 16 = 84 end at
  // column 99.
  ImageTextRight(100, 0, "AB");
  EXPECT_EQ(Pixel8(83, 0), 0x77);
  EXPECT_EQ(Pixel8(84, 0), 0);
  EXPECT_EQ(Pixel8(99, 0), 0);
  EXPECT_EQ(Pixel8(100, 0), 0x77);
}

TEST_F(ImageTextTest, CrossHairIsClippedAtTheTopLeftCorner) {
  SetMode(0x101, 640, 480, 640, 3);
  std::memset(video::VideoMemory(), 0x77, 640 * 40);
  interfaceColours.markColour = 31;
  interfaceColours.backColour = 5;
  DrawCrossHair(2, 3, true);
  for (uint16_t x = 0; x <= 9; ++x) EXPECT_EQ(Pixel8(x, 3), 31) << x;
  EXPECT_EQ(Pixel8(10, 3), 0x77);
  for (uint16_t y = 0; y <= 10; ++y) EXPECT_EQ(Pixel8(2, y), 31) << y;
  EXPECT_EQ(Pixel8(2, 11), 0x77);
  EXPECT_EQ(Pixel8(1, 2), 0x77);
  // Passing false draws the same cross in backColour. It does not bring back the 0x77 that was
  // there before.
  DrawCrossHair(2, 3, false);
  EXPECT_EQ(Pixel8(9, 3), 5);
}

TEST_F(ImageTextTest, BackgroundSpanOfElevenPixels) {
  SetMode(0x101, 640, 480, 640, 3);
  std::memset(video::VideoMemory(), 0x77, 640 * 4);
  interfaceColours.backColour = 9;
  // The third argument is a count, not an end column: 5 + 11 = 16 is the first pixel left alone.
  FillBackgroundSpan(5, 1, 11);
  EXPECT_EQ(Pixel8(4, 1), 0x77);
  for (uint16_t x = 5; x < 16; ++x) EXPECT_EQ(Pixel8(x, 1), 9) << x;
  EXPECT_EQ(Pixel8(16, 1), 0x77);
}

}  // namespace
}  // namespace viewer
