/*
 * Checks the conversion of the card's memory into an RGB frame for text, planar and packed modes,
 * and the mouse pointer drawn over it. A test prepares memory, palette or pointer, calls Scanout
 * and looks at single pixels. A mode has to be set before that, because setting it clears memory
 * and palette. Card, ports, text screen and mouse are shared state that SetUp starts afresh.
 */
#include "platform/video/scanout.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/input/mouse.h"
#include "platform/ports.h"
#include "platform/video/card.h"
#include "platform/video/text_screen.h"
#include "platform/video/video_bios.h"

namespace platform::video {
namespace {

using Pixel = std::array<uint8_t, 3>;

Pixel At(const Frame& frame, int x, int y) {
  // Rows follow each other without padding, three bytes a pixel; x and y are not checked against
  // the frame.
  const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x));
  return {frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
}

// Writes a byte of packed video memory through the window, as programs do.
void PutLinear(uint32_t offset, uint8_t value) {
  // The bank must be chosen before the window is used. Offset 200 * 640 + 3 = 128003 gives bank 1
  // and window offset 62467.
  SetBank(static_cast<uint8_t>(offset >> 16));
  PackedWindow()[offset & 0xFFFF] = value;
}

class ScanoutTest : public ::testing::Test {
 protected:
  // Sets no mode; the text pointer and 50-row tests rely on a text mode being active after these
  // calls.
  void SetUp() override {
    InitPorts();
    InitCard(8192);
    InitTextScreen();
    input::InitMouse(true);
  }
  void TearDown() override {
    input::InitMouse(true);
    InitCard(8192);
  }
};

struct ScanoutCase {
  const char* name;
  uint16_t mode;
  int width, height;
  void (*prepare)();
  int x, y;
  Pixel expected;
};

class ScanoutClassTest : public ScanoutTest, public ::testing::WithParamInterface<ScanoutCase> {};

TEST_P(ScanoutClassTest, PixelFollowsTheFormulas) {
  const ScanoutCase& c = GetParam();
  ASSERT_TRUE(SetMode(c.mode, false));
  c.prepare();
  Frame frame;
  Scanout(frame);
  ASSERT_EQ(frame.width, c.width);
  ASSERT_EQ(frame.height, c.height);
  ASSERT_EQ(frame.rgb.size(), static_cast<size_t>(c.width * c.height * 3));
  EXPECT_EQ(At(frame, c.x, c.y), c.expected);
  EXPECT_EQ(At(frame, 0, c.height - 1), (Pixel{0, 0, 0}));
}

// The expected colours widen the stored bits to eight by repeating the top ones at the bottom. Six
// bits: 32 gives 32 * 4 + 2 = 130. Five bits: 16 gives 16 * 8 + 4 = 132. In hicolor16 green has
// six bits, so 33 gives 134.
INSTANTIATE_TEST_SUITE_P(
    Classes, ScanoutClassTest,
    ::testing::Values(
        // Text: a full block in yellow (colour 14, EGA 3Eh = 63, 63, 21).
        ScanoutCase{"text_foreground", 0x03, 640, 400,
                    [] { TextMemory()[81] = 0x1EDB; }, 8 + 3, 16 + 5, {255, 255, 85}},
        // A blinking background shows steady, without bit 7: colour 1.
        ScanoutCase{"text_background", 0x03, 640, 400,
                    [] { TextMemory()[2] = 0x9C20; }, 16 + 7, 15, {0, 0, 170}},
        // Planar: planes 0 and 2 give colour 5, through attribute register 5.
        ScanoutCase{"planar_12h", 0x12, 640, 480,
                    [] {
                      SetPlaneByte(0, 2 * 80 + 1, 0x40);
                      SetPlaneByte(2, 2 * 80 + 1, 0x40);
                    },
                    9, 2, {170, 0, 170}},
        ScanoutCase{"planar_attribute_pixel", 0x0D, 320, 200,
                    [] {
                      SetPlaneByte(3, 100 * 40 + 39, 0x01);
                      // Plane 3 alone is colour 8; its attribute register now points to DAC entry
                      // 24h, which is red.
                      AttributePalette()[8] = 0x24;
                    },
                    319, 100, {255, 0, 0}},
        ScanoutCase{"packed_13h", 0x13, 320, 200,
                    [] {
                      VideoMemory()[5 * 320 + 7] = 200;
                      Dac()[200] = Rgb6{63, 32, 1};
                    },
                    7, 5, {255, 130, 4}},
        // Line 200 of 640 bytes lies in bank 1.
        ScanoutCase{"packed_101h_bank1", 0x101, 640, 480,
                    [] {
                      PutLinear(200 * 640 + 3, 1);
                      Dac()[1] = Rgb6{0, 63, 0};
                    },
                    3, 200, {0, 255, 0}},
        ScanoutCase{"hicolor15", 0x110, 640, 480,
                    [] {
                      PutLinear(100 * 1280 + 2 * 10, 0x01);
                      PutLinear(100 * 1280 + 2 * 10 + 1, 0x7E);  // 31, 16, 1
                    },
                    10, 100, {255, 132, 8}},
        ScanoutCase{"hicolor16", 0x111, 640, 480,
                    [] {
                      PutLinear(479 * 1280 + 2 * 639, 0x22);
                      PutLinear(479 * 1280 + 2 * 639 + 1, 0xFC);  // 31, 33, 2
                    },
                    639, 479, {255, 134, 16}},
        ScanoutCase{"truecolor24", 0x112, 640, 480,
                    [] {
                      // The bytes lie in memory as blue, green, red, so 10, 20, 30 come out as 30,
                      // 20, 10.
                      for (uint8_t i = 0; i < 3; ++i) PutLinear(300 * 1920 + 3 * 20 + i, static_cast<uint8_t>(10 * (i + 1)));
                    },
                    20, 300, {30, 20, 10}},
        ScanoutCase{"truecolor32", 0x128, 640, 480,
                    [] {
                      for (uint8_t i = 0; i < 4; ++i) PutLinear(30 * 2560 + 4 * 600 + i, static_cast<uint8_t>(10 * (i + 1)));
                    },
                    600, 30, {30, 20, 10}}),
    [](const ::testing::TestParamInfo<ScanoutCase>& info) { return std::string(info.param.name); });

// Sixteen AND masks followed by sixteen XOR masks, with bit 15 as the leftmost pixel. AND 1 with
// XOR 0 keeps the screen.
std::array<uint16_t, 32> Shape() {
  std::array<uint16_t, 32> masks{};
  for (int i = 0; i < 16; ++i) masks[static_cast<size_t>(i)] = 0xFFFF;
  masks[0] = 0x7FFF;   // row 0: the first pixel goes black
  masks[16 + 1] = 0x8000;  // row 1: the first pixel is inverted
  return masks;
}

TEST_F(ScanoutTest, GraphicsPointerAndsAndXorsPixelValues) {
  ASSERT_TRUE(SetMode(0x12, false));
  input::MouseReset();
  input::MouseShape(0, 0, Shape());
  input::MouseSetPosition(100, 50);
  input::MouseShow();
  // Colour 1 under the pointer's first two rows.
  for (int row = 50; row < 52; ++row) SetPlaneByte(0, static_cast<uint32_t>(row * 80 + 12), 0xFF);
  Frame frame;
  Scanout(frame);
  EXPECT_EQ(At(frame, 100, 50), (Pixel{0, 0, 0}));
  EXPECT_EQ(At(frame, 101, 50), (Pixel{0, 0, 170}));
  EXPECT_EQ(At(frame, 100, 51), (Pixel{255, 255, 85}));  // 1 XOR 15 = 14
  Scanout(frame, false);
  EXPECT_EQ(At(frame, 100, 50), (Pixel{0, 0, 170}));
  input::MouseHide();
  Scanout(frame);
  EXPECT_EQ(At(frame, 100, 50), (Pixel{0, 0, 170}));
}

TEST_F(ScanoutTest, PointerXIsHalvedInNarrowModes) {
  ASSERT_TRUE(SetMode(0x13, false));
  Dac()[255] = Rgb6{63, 0, 0};
  input::MouseReset();
  input::MouseShape(1, 0, Shape());
  input::MouseSetPosition(100, 20);
  input::MouseShow();
  Frame frame;
  Scanout(frame);
  // 100 / 2 = 50, less the hot spot column of 1, puts the pointer's left edge at 49. Row 21 is its
  // second row, where pixel value 0 XOR 255 selects the red entry.
  EXPECT_EQ(At(frame, 49, 21), (Pixel{255, 0, 0}));
  EXPECT_EQ(At(frame, 50, 21), (Pixel{0, 0, 0}));
}

TEST_F(ScanoutTest, TextPointerInvertsTheCellAttribute) {
  input::MouseReset();
  input::MouseSetPosition(16, 8);  // cell 2 of row 1
  input::MouseShow();
  Frame frame;
  Scanout(frame);
  // A blank cell has attribute 07h; turned into 70h, its background is light grey. The pointer
  // position counts 8 per text row, but a row is 16 lines high in the frame.
  EXPECT_EQ(At(frame, 16, 16), (Pixel{170, 170, 170}));
  EXPECT_EQ(At(frame, 23, 31), (Pixel{170, 170, 170}));
  EXPECT_EQ(At(frame, 24, 16), (Pixel{0, 0, 0}));
}

TEST_F(ScanoutTest, FiftyRowsUseTheEightByEightFont) {
  Registers r;
  r.ax = 0x1112;
  Int10(r);
  TextMemory()[49 * 80] = 0x0FDB;
  Frame frame;
  Scanout(frame);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(At(frame, 0, 392), (Pixel{255, 255, 255}));
  EXPECT_EQ(At(frame, 7, 399), (Pixel{255, 255, 255}));
  EXPECT_EQ(At(frame, 8, 399), (Pixel{0, 0, 0}));
}

}  // namespace
}  // namespace platform::video
