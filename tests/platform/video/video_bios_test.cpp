/*
 * Drives the emulated INT 10h services and compares the registers they return with the state of
 * the card behind them. Call loads a register set, runs Int10 and hands the registers back; data
 * blocks are read at byte offsets through WordAt and DwordAt. The fixture sets up ports,
 * conventional memory, card and text screen before each test, and the parameterised tests add
 * tables of mode sets and mode descriptions. Pointers inside the VESA blocks are real-mode far
 * pointers, so they pass through ResolveFarPointer before they are read.
 */
#include "platform/video/video_bios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/ports.h"
#include "platform/video/card.h"
#include "platform/video/text_screen.h"

namespace platform::video {
namespace {

uint16_t WordAt(const uint8_t* block, size_t offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}
// The high word is widened before the shift, since shifting it as an int could reach the sign bit.
// In a far pointer the low word is the offset and the high word the segment.
uint32_t DwordAt(const uint8_t* block, size_t offset) {
  return WordAt(block, offset) | uint32_t{WordAt(block, offset + 2)} << 16;
}

// The block is the caller's buffer for services that read or fill one; it stays null for those
// that work with registers alone.
Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint8_t* block = nullptr) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.block = block;
  Int10(r);
  return r;
}

class VideoBiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPorts();
    dos::InitConventionalMemory(560);
    InitCard(8192);
    InitTextScreen();
  }
  void TearDown() override { InitCard(8192); }
};

struct BiosModeCase {
  uint16_t ax, bx;      // the call
  uint16_t resultAx;    // AX after it (mode sets through AH=00h leave it)
  uint16_t number;      // CurrentMode() afterwards (13h before the call)
  uint8_t biosMode;     // AH=0Fh afterwards
};

class BiosModeTest : public VideoBiosTest, public ::testing::WithParamInterface<BiosModeCase> {};

TEST_P(BiosModeTest, SetsOrChangesNothing) {
  const BiosModeCase& c = GetParam();
  // Starting from 13h makes a refused call visible: the mode is still 13h afterwards.
  BiosSetMode(0x13);
  const Registers r = Call(c.ax, c.bx);
  EXPECT_EQ(r.ax, c.resultAx);
  EXPECT_EQ(CurrentMode().number, c.number);
  EXPECT_EQ(BiosGetMode(), c.biosMode);
  // AH holds 50h, 80 columns, in each of these cases, and AL the BIOS mode.
  EXPECT_EQ(Call(0x0F00).ax, 0x5000 | c.biosMode);
}

// Bit 7 of AL, or bit 15 of BX for VESA, asks to keep the memory and is not part of the number:
// 8Dh sets 0Dh and 8118h sets 118h. VESA modes read back as 7Fh through AH=0Fh. A refused VESA
// call answers 014Fh, as for the unlisted 10Ch and for 4101h, whose bit 14 asks for a linear frame
// buffer.
INSTANTIATE_TEST_SUITE_P(Modes, BiosModeTest,
                         ::testing::Values(BiosModeCase{0x0003, 0, 0x0003, 0x03, 0x03},
                                           BiosModeCase{0x0012, 0, 0x0012, 0x12, 0x12},
                                           BiosModeCase{0x008D, 0, 0x008D, 0x0D, 0x0D},
                                           BiosModeCase{0x0007, 0, 0x0007, 0x13, 0x13},
                                           BiosModeCase{0x006A, 0, 0x006A, 0x13, 0x13},
                                           BiosModeCase{0x4F02, 0x0101, 0x004F, 0x101, 0x7F},
                                           BiosModeCase{0x4F02, 0x8118, 0x004F, 0x118, 0x7F},
                                           BiosModeCase{0x4F02, 0x0012, 0x004F, 0x12, 0x12},
                                           BiosModeCase{0x4F02, 0x010C, 0x014F, 0x13, 0x13},
                                           BiosModeCase{0x4F02, 0x4101, 0x014F, 0x13, 0x13}));

TEST_F(VideoBiosTest, ModeSetKeepsMemoryWithTheHighBit) {
  Call(0x4F02, 0x0101);
  VideoMemory()[99] = 7;
  Call(0x4F02, 0x8101);
  EXPECT_EQ(VideoMemory()[99], 7);
  Call(0x4F02, 0x0101);
  EXPECT_EQ(VideoMemory()[99], 0);
  EXPECT_EQ(Call(0x4F03).bx, 0x101);
}

TEST_F(VideoBiosTest, TextModeSetClearsTheScreenAndHomesTheCursor) {
  // The column comes first: the cell is row 5, column 10, at 5 * 80 + 10.
  SetCursor(10, 5);
  WriteCharAttr('x', 0x1F, 3);
  // Mode 3 with bit 7 set keeps the cells, so the 'x' (78h) with attribute 1Fh survives; the plain
  // mode set below leaves a space with attribute 07h.
  BiosSetMode(0x83);
  EXPECT_EQ(TextScreenCells()[5 * 80 + 10], 0x1F78);
  BiosSetMode(0x03);
  EXPECT_EQ(TextScreenCells()[5 * 80 + 10], 0x0720);
  const Registers r = Call(0x0300);
  EXPECT_EQ(r.dx, 0);
}

TEST_F(VideoBiosTest, CursorAndCharacterServices) {
  Call(0x0200, 0, 0, 0x0304);  // row 3, column 4
  EXPECT_EQ(Call(0x0300).dx, 0x0304);
  // AH=09h writes CX copies and leaves the cursor where it was, so the teletype call below
  // overwrites the first of the two cells and then moves on to column 5.
  Call(0x0941, 0x004E, 2);
  EXPECT_EQ(TextScreenCells()[3 * 80 + 4], 0x4E41);
  EXPECT_EQ(TextScreenCells()[3 * 80 + 5], 0x4E41);
  Call(0x0E42);
  EXPECT_EQ(TextScreenCells()[3 * 80 + 4] & 0xFF, 'B');
  EXPECT_EQ(Call(0x0300).dx, 0x0305);
}

TEST_F(VideoBiosTest, EightByEightFontGivesFiftyRows) {
  EXPECT_EQ(BiosRowsMinusOne(), 24);
  // Text mode has 400 scan lines, 25 rows of 16; with the 8-line font that makes 50 rows. The next
  // mode set brings back the tall font.
  Call(0x1112);
  EXPECT_EQ(BiosRowsMinusOne(), 49);
  EXPECT_EQ(BiosColumns(), 80);
  BiosSetMode(0x03);
  EXPECT_EQ(BiosRowsMinusOne(), 24);
}

TEST_F(VideoBiosTest, PaletteRegisters) {
  // BL is the register and BH the value, so register 5 gets 2Ah. Register 11h in the later call is
  // the overscan colour.
  Call(0x1000, 0x2A05);
  EXPECT_EQ(AttributePalette()[5], 0x2A);
  Call(0x1000, 0x0911);
  EXPECT_EQ(OverscanColour(), 9);
  // Sixteen palette registers and then the overscan, each given its own value from 30h to 40h so
  // that a shifted entry would show.
  std::vector<uint8_t> block(17);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x30 + i);
  Call(0x1002, 0, 0, 0, block.data());
  // The EEh filling is not among the values written, so a byte the service leaves out makes the
  // comparison fail.
  std::vector<uint8_t> back(17, 0xEE);
  Call(0x1009, 0, 0, 0, back.data());
  EXPECT_EQ(back, block);
  // 10F2h is ignored.
  Call(0x10F2, 2);
  Call(0x1009, 0, 0, 0, back.data());
  EXPECT_EQ(back, block);
}

TEST_F(VideoBiosTest, DacRegisters) {
  Call(0x1010, 17, 0x2A3B, 0x0C00);  // red 0Ch, green 2Ah, blue 3Bh
  EXPECT_EQ(Dac()[17].r, 0x0C);
  EXPECT_EQ(Dac()[17].g, 0x2A);
  EXPECT_EQ(Dac()[17].b, 0x3B);
  // Reading returns the layout used for writing: red in DH, green in CH and blue in CL.
  const Registers one = Call(0x1015, 17);
  EXPECT_EQ(one.dx >> 8, 0x0C);
  EXPECT_EQ(one.cx, 0x2A3B);

  std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Entries 254 and 255 take 1 to 6. The bytes 7 to 9 are dropped and do not wrap round to entry
  // 0, whose red is still 0 below.
  Call(0x1012, 254, 3, 0, block.data());  // the third triple lies past entry 255
  EXPECT_EQ(Dac()[254].r, 1);
  EXPECT_EQ(Dac()[255].b, 6);
  EXPECT_EQ(Dac()[0].r, 0);
  std::vector<uint8_t> back(6);
  Call(0x1017, 254, 2, 0, back.data());
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(VideoBiosTest, FontsHaveThePcGlyphs) {
  EXPECT_EQ(FontAddress(6), Font8x16());
  EXPECT_EQ(FontAddress(3), Font8x8());
  // Code 4 gives the upper half of the 8x8 font: 128 glyphs of 8 bytes lie before it.
  EXPECT_EQ(FontAddress(4), Font8x8() + 128 * 8);
  // Counts the set pixels of a glyph, one byte a row, so that the tests need not fix exact shapes.
  auto inked = [](const uint8_t* glyph, int rows) {
    int bits = 0;
    for (int i = 0; i < rows; ++i) bits += __builtin_popcount(glyph[i]);
    return bits;
  };
  EXPECT_EQ(inked(Font8x16() + ' ' * 16, 16), 0);
  for (int code : {0x01, 0x02, 0x1A, 0x1B, 0x41, 0xB3, 0xC4, 0xC9, 0xCD, 0xDB}) {
    EXPECT_GT(inked(Font8x16() + code * 16, 16), 4) << code;
    EXPECT_GT(inked(Font8x8() + code * 8, 8), 2) << code;
  }
  // A full block fills its cell; the vertical line reaches top and bottom.
  EXPECT_EQ(inked(Font8x16() + 0xDB * 16, 16), 128);
  EXPECT_NE(Font8x16()[0xB3 * 16], 0);
  EXPECT_NE(Font8x16()[0xB3 * 16 + 15], 0);
}

TEST_F(VideoBiosTest, ControllerInformation) {
  // Filled with EEh so that the zero expected at offset 100h proves that the call writes beyond
  // the first 256 bytes.
  std::vector<uint8_t> block(512, 0xEE);
  const Registers r = Call(0x4F00, 0, 0, 0, block.data());
  ASSERT_EQ(r.ax, 0x004F);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 4), "VESA");
  EXPECT_EQ(WordAt(block.data(), 4), 0x0200);
  EXPECT_EQ(DwordAt(block.data(), 0x0A), 0u);
  EXPECT_EQ(WordAt(block.data(), 0x12), 128);  // 8 MB in 64 KB units
  EXPECT_EQ(block[0x100], 0);

  // 22 bytes are the 21 characters of the name and its closing zero; the whole range must resolve.
  const uint8_t* oem = ResolveFarPointer(DwordAt(block.data(), 6), 22);
  ASSERT_NE(oem, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(oem), "LYV virtual Super-VGA");

  const uint32_t listPointer = DwordAt(block.data(), 0x0E);
  const VesaDescription& description = CurrentVesaDescription();
  // Two bytes for each mode and two for the FFFFh that ends the list, on which the loop below
  // relies to stop.
  const uint8_t* list = ResolveFarPointer(listPointer, static_cast<uint32_t>(2 * description.modes.size() + 2));
  ASSERT_NE(list, nullptr);
  std::vector<uint16_t> numbers;
  for (size_t i = 0; WordAt(list, 2 * i) != 0xFFFF; ++i) numbers.push_back(WordAt(list, 2 * i));
  ASSERT_EQ(numbers.size(), description.modes.size());
  for (uint16_t number : {0x100, 0x101, 0x102, 0x107, 0x110, 0x11B, 0x120, 0x124, 0x12C})
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), number), numbers.end()) << number;
}

TEST_F(VideoBiosTest, DefaultDescriptionFollowsVideoMemory) {
  auto listed = [](uint32_t bytes, uint16_t number) {
    const VesaDescription d = DefaultVesaDescription(bytes);
    for (const VesaModeDescription& mode : d.modes)
      if (mode.number == number) return true;
    return false;
  };
  // 1024 x 768 in 256 colours needs 768 KB, so it is listed with 1 MB but not with 512 KB.
  EXPECT_TRUE(listed(1024 * 1024, 0x105));
  EXPECT_FALSE(listed(512 * 1024, 0x105));
  // Four planes of 96 KB make 384 KB, which fits.
  EXPECT_TRUE(listed(512 * 1024, 0x104));   // 96 KB per plane
  EXPECT_FALSE(listed(4096 * 1024, 0x12C));  // 7.5 MB
  EXPECT_TRUE(listed(8192 * 1024, 0x12C));
}

// One expected mode description. For the planar mode bytesPerLine counts one plane: 800 pixels / 8
// = 100. The pages field is the number of whole images that fit, less one: in 101h an image takes
// 307200 bytes, 8 MB hold 27 of them, and the field reads 26.
struct ModeInfoCase {
  uint16_t number;
  uint16_t bytesPerLine, width, height;
  uint8_t planes, bits, model, pages;
  std::array<uint8_t, 8> masks;  // sizes and positions: red, green, blue, reserved
};

class ModeInfoTest : public VideoBiosTest, public ::testing::WithParamInterface<ModeInfoCase> {};

TEST_P(ModeInfoTest, BlockBytes) {
  const ModeInfoCase& c = GetParam();
  std::vector<uint8_t> block(256, 0xEE);
  // The mode number goes in CX here, not in BX as for setting a mode.
  ASSERT_EQ(Call(0x4F01, 0, c.number, 0, block.data()).ax, 0x004F);
  const uint8_t* b = block.data();
  EXPECT_EQ(WordAt(b, 0), 0x1B);
  EXPECT_EQ(b[2], 0x07);
  // Window granularity and size are both 64 KB, with the window at segment A000h.
  EXPECT_EQ(WordAt(b, 4), 64);
  EXPECT_EQ(WordAt(b, 6), 64);
  EXPECT_EQ(WordAt(b, 8), 0xA000);
  EXPECT_EQ(WordAt(b, 0x10), c.bytesPerLine);
  EXPECT_EQ(WordAt(b, 0x12), c.width);
  EXPECT_EQ(WordAt(b, 0x14), c.height);
  EXPECT_EQ(b[0x16], 8);
  EXPECT_EQ(b[0x17], 16);
  EXPECT_EQ(b[0x18], c.planes);
  EXPECT_EQ(b[0x19], c.bits);
  EXPECT_EQ(b[0x1A], 1);
  EXPECT_EQ(b[0x1B], c.model);
  EXPECT_EQ(b[0x1C], 0);
  EXPECT_EQ(b[0x1D], c.pages);
  // Each pair is a field's width and its lowest bit: in the 15-bit mode red has 5 bits from bit
  // 10, and the spare bit is bit 15.
  EXPECT_EQ((std::array<uint8_t, 8>{b[0x1F], b[0x20], b[0x21], b[0x22], b[0x23], b[0x24], b[0x25], b[0x26]}),
            c.masks);
  EXPECT_EQ(b[0x27], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeInfoTest,
    ::testing::Values(ModeInfoCase{0x101, 640, 640, 480, 1, 8, 4, 26, {0, 0, 0, 0, 0, 0, 0, 0}},
                      ModeInfoCase{0x102, 100, 800, 600, 4, 4, 3, 33, {0, 0, 0, 0, 0, 0, 0, 0}},
                      ModeInfoCase{0x110, 1280, 640, 480, 1, 15, 6, 12, {5, 10, 5, 5, 5, 0, 1, 15}},
                      ModeInfoCase{0x117, 2048, 1024, 768, 1, 16, 6, 4, {5, 11, 6, 5, 5, 0, 0, 0}},
                      ModeInfoCase{0x115, 2400, 800, 600, 1, 24, 6, 4, {8, 16, 8, 8, 8, 0, 0, 0}},
                      ModeInfoCase{0x12C, 6400, 1600, 1200, 1, 32, 6, 0, {8, 16, 8, 8, 8, 0, 8, 24}}));

TEST_F(VideoBiosTest, ModeInfoOfAnUnlistedModeFails) {
  std::vector<uint8_t> block(256, 0xEE);
  EXPECT_EQ(Call(0x4F01, 0, 0x10C, 0, block.data()).ax, 0x014F);
  // 13h can be set but is no VESA mode, so it has no description either.
  EXPECT_EQ(Call(0x4F01, 0, 0x13, 0, block.data()).ax, 0x014F);
}

TEST_F(VideoBiosTest, OtherDescriptionsAnswerTheQueries) {
  VesaDescription description;
  description.signature = "VBE?";
  description.version = 0x0102;
  description.oem = "761295520";
  VesaModeDescription small;
  small.number = 0x101;
  small.granularityKb = 4;
  small.bytesPerLine = 640;
  small.width = 640;
  small.height = 480;
  small.bitsPerPixel = 8;
  small.memoryModel = 4;
  // The copy differs only in its number and in not being settable: it must appear in the list, yet
  // setting it must fail.
  VesaModeDescription listedOnly = small;
  listedOnly.number = 0x103;
  listedOnly.settable = false;
  description.modes = {small, listedOnly};
  SetVesaDescription(description);

  std::vector<uint8_t> block(512);
  ASSERT_EQ(Call(0x4F00, 0, 0, 0, block.data()).ax, 0x004F);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 4), "VBE?");
  EXPECT_EQ(WordAt(block.data(), 4), 0x0102);
  EXPECT_STREQ(reinterpret_cast<const char*>(ResolveFarPointer(DwordAt(block.data(), 6), 10)), "761295520");
  const uint8_t* list = ResolveFarPointer(DwordAt(block.data(), 0x0E), 6);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(WordAt(list, 0), 0x101);
  EXPECT_EQ(WordAt(list, 2), 0x103);
  EXPECT_EQ(WordAt(list, 4), 0xFFFF);
  ASSERT_EQ(Call(0x4F01, 0, 0x101, 0, block.data()).ax, 0x004F);
  EXPECT_EQ(WordAt(block.data(), 4), 4);
  EXPECT_EQ(WordAt(block.data(), 6), 4);
  // 105h is missing from this description, so the query fails although the card can set the mode,
  // as the last mode set below shows.
  EXPECT_EQ(Call(0x4F01, 0, 0x105, 0, block.data()).ax, 0x014F);
  // The card still sets its own modes, but not one the description cannot set.
  EXPECT_EQ(Call(0x4F02, 0x103).ax, 0x014F);
  EXPECT_EQ(Call(0x4F02, 0x105).ax, 0x004F);

  description.present = false;
  SetVesaDescription(description);
  // Without a VESA BIOS the call is not answered at all: AX comes back unchanged, where a refusal
  // would give 014Fh.
  EXPECT_EQ(Call(0x4F00, 0, 0, 0, block.data()).ax, 0x4F00);
}

TEST_F(VideoBiosTest, FarPointersResolveInsideKnownAreasOnly) {
  const uint8_t* arena = dos::ConventionalBase();
  ASSERT_NE(arena, nullptr);
  // Segment * 16 + offset: 12340h + 5 = 12345h.
  EXPECT_EQ(ResolveFarPointer(0x12340005, 16), arena + 0x12345);
  EXPECT_EQ(ResolveFarPointer(0x9FFF000F, 1), arena + 0x9FFFF);
  // 9FFF:000F is the last byte below A0000h, so a second byte would leave the arena and the whole
  // range is refused.
  EXPECT_EQ(ResolveFarPointer(0x9FFF000F, 2), nullptr);
  EXPECT_EQ(ResolveFarPointer(0xA0000000, 1), nullptr);
  EXPECT_NE(ResolveFarPointer(0xC0000000, 2), nullptr);
  // 55h is the first byte of the signature that opens an adapter ROM.
  EXPECT_EQ(ResolveFarPointer(0xC0000000, 2)[0], 0x55);
  EXPECT_EQ(ResolveFarPointer(0xC2000000, 1), nullptr);
}

}  // namespace
}  // namespace platform::video
