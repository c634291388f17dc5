/*
 * Tests the graphics card model through its I/O ports, through planar reads and writes, and
 * through the banked window onto packed memory. A planar read loads the latches, and a planar
 * write combines them with the written byte as the registers say, so registers, read and write
 * must come in that order. SetMode picks the memory layout and resets bank and palette. The card
 * is global, and the fixtures put its memory size back to 8 MB when they finish.
 */
#include "platform/video/card.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ports.h"
#include "platform/video/text_screen.h"
#include "platform/video/video_bios.h"

namespace platform::video {
namespace {

void Graphics(uint8_t index, uint8_t value) {
  OutByte(0x3CE, index);
  OutByte(0x3CF, value);
}

// Sequencer register 2 holds one enable bit for each plane: 0x05 lets writes reach planes 0 and 2.
void MapMask(uint8_t value) {
  OutByte(0x3C4, 2);
  OutByte(0x3C5, value);
}

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPorts();
    InitCard(8192);
    InitTextScreen();
    ASSERT_TRUE(SetMode(0x12, false));
  }
  void TearDown() override { InitCard(8192); }

  static void SetPlanes(uint32_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    SetPlaneByte(0, offset, p0);
    SetPlaneByte(1, offset, p1);
    SetPlaneByte(2, offset, p2);
    SetPlaneByte(3, offset, p3);
  }
  static std::array<uint8_t, 4> Planes(uint32_t offset) {
    return {PlaneByte(0, offset), PlaneByte(1, offset), PlaneByte(2, offset), PlaneByte(3, offset)};
  }
};

// One planar write with its register values and the four plane bytes afterwards. function holds
// the rotation count in bits 0 to 2 and the logical operation in bits 3 and 4: 0x08 is AND, 0x10
// OR, 0x18 XOR.
struct PlanarCase {
  const char* name;
  uint8_t mode, setReset, enableSetReset, function, bitMask, mapMask;
  uint8_t value;
  std::array<uint8_t, 4> expected;  // before: planes AAh, 55h, F0h, 0Fh
};

class PlanarWriteTest : public CardTest, public ::testing::WithParamInterface<PlanarCase> {};

TEST_P(PlanarWriteTest, ReadThenWriteGivesThePlanes) {
  const PlanarCase& c = GetParam();
  SetPlanes(100, 0xAA, 0x55, 0xF0, 0x0F);
  Graphics(0, c.setReset);
  Graphics(1, c.enableSetReset);
  Graphics(3, c.function);
  Graphics(5, c.mode);
  Graphics(8, c.bitMask);
  MapMask(c.mapMask);
  // Loads the latches with AAh, 55h, F0h and 0Fh. Without it, bits outside the bit mask would be
  // filled from whatever an earlier read left there.
  PlanarRead(100);
  PlanarWrite(100, c.value);
  EXPECT_EQ(Planes(100), c.expected);
}

// Traced for plane 0, which holds AAh: mode0_masked takes the low four bits from FFh and the high
// four from the latch, A0h + 0Fh = AFh. mode3 narrows the mask to 3Ch AND F0h = 30h and sets those
// bits, AAh OR 30h = BAh. In mode2_one_pixel, colour 9 sets bit 5 in planes 0 and 3 and clears it
// in planes 1 and 2, so plane 2 goes from F0h to D0h.
INSTANTIATE_TEST_SUITE_P(
    WriteModes, PlanarWriteTest,
    ::testing::Values(
        // Write mode 0: the byte to every plane, only the masked bits.
        PlanarCase{"mode0_all", 0, 0, 0, 0, 0xFF, 0x0F, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
        PlanarCase{"mode0_masked", 0, 0, 0, 0, 0x0F, 0x0F, 0xFF, {0xAF, 0x5F, 0xFF, 0x0F}},
        // Set/reset replaces the byte in the enabled planes.
        PlanarCase{"mode0_set_reset", 0, 0x05, 0x0F, 0, 0xF0, 0x0F, 0x00, {0xFA, 0x05, 0xF0, 0x0F}},
        PlanarCase{"mode0_partly_enabled", 0, 0x01, 0x03, 0, 0xFF, 0x0F, 0x81, {0xFF, 0x00, 0x81, 0x81}},
        // The map mask keeps planes 1 and 3 as they were.
        PlanarCase{"mode0_map_mask", 0, 0, 0, 0, 0xFF, 0x05, 0x00, {0x00, 0x55, 0x00, 0x0F}},
        // Rotation and the logical functions AND, OR, XOR with the latches.
        PlanarCase{"mode0_rotate", 0, 0, 0, 0x04, 0xFF, 0x0F, 0x0F, {0xF0, 0xF0, 0xF0, 0xF0}},
        PlanarCase{"mode0_and", 0, 0, 0, 0x08, 0xFF, 0x0F, 0xCC, {0x88, 0x44, 0xC0, 0x0C}},
        PlanarCase{"mode0_or", 0, 0, 0, 0x10, 0xFF, 0x0F, 0x01, {0xAB, 0x55, 0xF1, 0x0F}},
        PlanarCase{"mode0_xor", 0, 0, 0, 0x18, 0xFF, 0x0F, 0xFF, {0x55, 0xAA, 0x0F, 0xF0}},
        // Write mode 1: the latches as they were read.
        PlanarCase{"mode1_latches", 1, 0, 0, 0, 0x00, 0x0F, 0x00, {0xAA, 0x55, 0xF0, 0x0F}},
        // Write mode 2: colour bits to the pixels of the bit mask.
        PlanarCase{"mode2_one_pixel", 2, 0, 0, 0, 0x20, 0x0F, 0x09, {0xAA, 0x55, 0xD0, 0x2F}},
        PlanarCase{"mode2_all", 2, 0, 0, 0, 0xFF, 0x0F, 0x06, {0x00, 0xFF, 0xFF, 0x00}},
        PlanarCase{"mode2_colour0_masked", 2, 0, 0, 0, 0x81, 0x0F, 0x00, {0x2A, 0x54, 0x70, 0x0E}},
        // Write mode 3: set/reset colour through (rotated byte AND bit mask).
        PlanarCase{"mode3", 3, 0x0F, 0, 0, 0xF0, 0x0F, 0x3C, {0xBA, 0x75, 0xF0, 0x3F}}),
    [](const ::testing::TestParamInfo<PlanarCase>& info) { return std::string(info.param.name); });

TEST_F(CardTest, ReadReturnsTheSelectedPlaneAndLoadsTheLatches) {
  SetPlanes(7, 0x11, 0x22, 0x33, 0x44);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    // Register 4 chooses the plane that a read returns; the latches take all four planes whatever
    // it says.
    Graphics(4, plane);
    EXPECT_EQ(PlanarRead(7), 0x11 * (plane + 1));
  }
  // Latches of offset 7 written to offset 8 with write mode 1 copy the byte.
  Graphics(5, 1);
  PlanarWrite(8, 0);
  EXPECT_EQ(Planes(8), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(CardTest, ReadModeOneComparesColours) {
  SetPlanes(3, 0xF0, 0xCC, 0x00, 0x00);  // pixels 3, 3, 1, 1, 2, 2, 0, 0
  Graphics(5, 0x08);
  // Colour 3 is compared with eight pixels at once, and a match gives a 1 bit: the two leftmost
  // pixels match, hence C0h.
  Graphics(2, 0x03);
  EXPECT_EQ(PlanarRead(3), 0xC0);
  Graphics(7, 0x01);  // only plane 0 counts
  // With plane 1 ignored, colour 1 matches as well as 3, so four pixels answer.
  EXPECT_EQ(PlanarRead(3), 0xF0);
}

TEST_F(CardTest, RegistersReadBackThroughPorts) {
  Graphics(8, 0x42);
  OutByte(0x3CE, 8);
  EXPECT_EQ(InByte(0x3CF), 0x42);
  MapMask(0x03);
  EXPECT_EQ(InByte(0x3C5), 0x03);
  EXPECT_EQ(InByte(0x3CC) & 1, 1);
}

TEST_F(CardTest, CrtControllerWritesAreRecordedAndChangeNothing) {
  ClearRecordedPortWrites();
  OutByte(0x3BF, 3);
  OutByte(0x3D8, 0xA0);
  OutByte(0x3D4, 0x13);
  OutByte(0x3D5, 0);
  OutByte(0x3B8, 0x29);
  ASSERT_EQ(RecordedPortWrites().size(), 5u);
  EXPECT_EQ(RecordedPortWrites()[1].port, 0x3D8);
  EXPECT_EQ(CurrentMode().number, 0x12);
}

TEST_F(CardTest, AttributeControllerFollowsItsFlipFlop) {
  InByte(0x3DA);
  // Writes to 3C0h alternate between index and data: register 5 gets 2Ah, then register 11h, the
  // overscan colour, gets 07h.
  OutByte(0x3C0, 0x05);
  OutByte(0x3C0, 0x2A);
  OutByte(0x3C0, 0x11);
  OutByte(0x3C0, 0x07);
  EXPECT_EQ(AttributePalette()[5], 0x2A);
  EXPECT_EQ(OverscanColour(), 0x07);
  // A read of 3DAh in between makes the next write an index again.
  OutByte(0x3C0, 0x06);
  InByte(0x3DA);
  OutByte(0x3C0, 0x06);
  OutByte(0x3C0, 0x01);
  // Without the reset, the second 06h would have been taken as data for register 6.
  EXPECT_EQ(AttributePalette()[6], 0x01);
}

TEST_F(CardTest, DacPortsWriteAndReadTriples) {
  OutByte(0x3C8, 200);
  // Three bytes fill one entry and the index then moves on, so six bytes fill 200 and 201. Values
  // keep six bits: 7Fh is stored as 3Fh.
  for (uint8_t v : {10, 20, 30, 40, 50, 0x7F}) OutByte(0x3C9, v);
  EXPECT_EQ(Dac()[200].r, 10);
  EXPECT_EQ(Dac()[201].b, 0x3F);
  EXPECT_EQ(InByte(0x3C8), 202);
  OutByte(0x3C7, 200);
  EXPECT_EQ(InByte(0x3C9), 10);
  EXPECT_EQ(InByte(0x3C9), 20);
  EXPECT_EQ(InByte(0x3C9), 30);
  EXPECT_EQ(InByte(0x3C9), 40);
}

TEST_F(CardTest, BanksShowPlaneOffsetsInPlanarModes) {
  // 1280x1024 needs 160 x 1024 = 163840 bytes in a plane, more than one 64 KB window. Bank 2
  // starts at plane offset 131072.
  ASSERT_TRUE(SetMode(0x106, false));
  Graphics(5, 0);
  SetBank(2);
  PlanarRead(5);
  PlanarWrite(5, 0x5A);
  EXPECT_EQ(PlaneByte(0, 2 * 65536 + 5), 0x5A);
  EXPECT_EQ(PlaneByte(3, 2 * 65536 + 5), 0x5A);
  EXPECT_EQ(CurrentBank(), 2);
  // Beyond the planes (2 MB each) a write goes nowhere and a read sees 0.
  SetBank(40);
  // 40 x 65536 = 2621440 lies past the 2097152 bytes of a plane.
  PlanarWrite(0, 0xFF);
  EXPECT_EQ(PlanarRead(0), 0);
}

TEST_F(CardTest, PackedWindowIsTheBankOrAScratchArea) {
  ASSERT_TRUE(SetMode(0x101, false));
  SetBank(3);
  PackedWindow()[10] = 0x77;
  EXPECT_EQ(VideoMemory()[3 * 65536 + 10], 0x77);
  SetBank(127);
  EXPECT_EQ(PackedWindow(), VideoMemory() + 127 * 65536);
  SetBank(128);  // 8 MB hold banks 0..127
  uint8_t* scratch = PackedWindow();
  EXPECT_TRUE(scratch < VideoMemory() || scratch >= VideoMemory() + VideoMemoryBytes());
  std::memset(scratch, 0xFF, 65536);
  SetBank(255);
  EXPECT_EQ(PackedWindow(), scratch);
}

TEST(CardMemoryTest, SizeIsRoundedToWholeBanks) {
  struct Case {
    uint32_t kb, bytes;
  };
  // 1000 KB round up to 16 banks of 64 KB. 100 KB would give 128 KB but is raised to 256 KB, and
  // 64 MB is cut to 16 MB.
  for (const Case& c : {Case{8192, 8192u * 1024}, Case{1000, 1024u * 1024}, Case{100, 256u * 1024},
                        Case{65536, 16384u * 1024}}) {
    InitCard(c.kb);
    EXPECT_EQ(VideoMemoryBytes(), c.bytes) << c.kb;
  }
  InitCard(8192);
}

struct ModeCase {
  uint16_t number;
  uint32_t vramKb;
  bool sets;
  uint16_t width, height;
  uint8_t bits;
  uint32_t lineBytes;
  MemoryModel model;
};

class ModeSetTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  void TearDown() override { InitCard(8192); }
};

TEST_P(ModeSetTest, SetsWhatTheCardHolds) {
  const ModeCase& c = GetParam();
  InitPorts();
  InitCard(c.vramKb);
  // A known mode comes first, so that a refused request can be seen to leave it in place.
  ASSERT_TRUE(SetMode(0x13, false));
  const bool set = SetMode(c.number, false);
  EXPECT_EQ(set, c.sets);
  const ModeState& mode = CurrentMode();
  if (!c.sets) {
    EXPECT_EQ(mode.number, 0x13);
    return;
  }
  EXPECT_EQ(mode.number, c.number);
  EXPECT_EQ(mode.width, c.width);
  EXPECT_EQ(mode.height, c.height);
  EXPECT_EQ(mode.bitsPerPixel, c.bits);
  EXPECT_EQ(mode.lineBytes, c.lineBytes);
  EXPECT_EQ(mode.model, c.model);
}

using MM = MemoryModel;
// A packed line takes the width times whole bytes per pixel, and 15 bits take two bytes: 640 x 2 =
// 1280. A planar line takes one bit per pixel in a plane: 1024 / 8 = 128. A text line is 80 cells
// of two bytes. Mode 12Ch needs 7680000 bytes, which 8 MB hold and 4 MB do not.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeSetTest,
    ::testing::Values(ModeCase{0x03, 8192, true, 640, 400, 4, 160, MM::kText},
                      ModeCase{0x0D, 8192, true, 320, 200, 4, 40, MM::kPlanar},
                      ModeCase{0x12, 8192, true, 640, 480, 4, 80, MM::kPlanar},
                      ModeCase{0x13, 8192, true, 320, 200, 8, 320, MM::kPacked},
                      ModeCase{0x100, 8192, true, 640, 400, 8, 640, MM::kPacked},
                      ModeCase{0x104, 8192, true, 1024, 768, 4, 128, MM::kPlanar},
                      ModeCase{0x105, 8192, true, 1024, 768, 8, 1024, MM::kPacked},
                      ModeCase{0x110, 8192, true, 640, 480, 15, 1280, MM::kPacked},
                      ModeCase{0x114, 8192, true, 800, 600, 16, 1600, MM::kPacked},
                      ModeCase{0x11B, 8192, true, 1280, 1024, 24, 3840, MM::kPacked},
                      ModeCase{0x120, 8192, true, 1600, 1200, 4, 200, MM::kPlanar},
                      ModeCase{0x128, 8192, true, 640, 480, 32, 2560, MM::kPacked},
                      ModeCase{0x12C, 8192, true, 1600, 1200, 32, 6400, MM::kPacked},
                      // Modes the card does not have.
                      ModeCase{0x07, 8192, false, 0, 0, 0, 0, MM::kText},
                      ModeCase{0x10C, 8192, false, 0, 0, 0, 0, MM::kText},
                      ModeCase{0x1FF, 8192, false, 0, 0, 0, 0, MM::kText},
                      // Video memory decides: 1024x768x8 needs 768 KB, 1280x1024x4 640 KB.
                      ModeCase{0x103, 512, true, 800, 600, 8, 800, MM::kPacked},
                      ModeCase{0x105, 512, false, 0, 0, 0, 0, MM::kText},
                      ModeCase{0x105, 768, true, 1024, 768, 8, 1024, MM::kPacked},
                      ModeCase{0x106, 512, false, 0, 0, 0, 0, MM::kText},
                      ModeCase{0x106, 1024, true, 1280, 1024, 4, 160, MM::kPlanar},
                      ModeCase{0x12C, 4096, false, 0, 0, 0, 0, MM::kText}));

TEST_F(CardTest, ModeSetClearsMemoryUnlessKept) {
  ASSERT_TRUE(SetMode(0x101, false));
  VideoMemory()[1234] = 9;
  Graphics(8, 0x0F);
  ASSERT_TRUE(SetMode(0x101, true));
  EXPECT_EQ(VideoMemory()[1234], 9);
  OutByte(0x3CE, 8);
  // Keeping the memory does not keep the registers: the bit mask is back at FFh.
  EXPECT_EQ(InByte(0x3CF), 0xFF);
  ASSERT_TRUE(SetMode(0x101, false));
  EXPECT_EQ(VideoMemory()[1234], 0);
}

TEST_F(CardTest, ModeSetResetsBankAndPalette) {
  SetBank(5);
  AttributePalette()[3] = 0x30;
  Dac()[1] = Rgb6{1, 2, 3};
  ASSERT_TRUE(SetMode(0x12, false));
  EXPECT_EQ(CurrentBank(), 0);
  EXPECT_EQ(AttributePalette(),
            (std::array<uint8_t, 16>{0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F}));
  // The EGA colours: 14h is brown, 3Fh white, 38h dark grey.
  EXPECT_EQ(Dac()[0x14].r, 42);
  EXPECT_EQ(Dac()[0x14].g, 21);
  EXPECT_EQ(Dac()[0x14].b, 0);
  EXPECT_EQ(Dac()[0x3F].g, 63);
  EXPECT_EQ(Dac()[0x38].b, 21);
}

TEST_F(CardTest, TextMemoryIsTheTextScreen) {
  ASSERT_TRUE(SetMode(0x03, false));
  EXPECT_EQ(&TextMemory(), &TextScreenCells());
  EXPECT_EQ(TextMemory()[0], 0x0720);
  SetCursor(0, 1);
  WriteCharAttr('A', 0x1E, 1);
  // Column 0 of row 1 is cell 80; attribute 1Eh fills the high byte and 'A' (41h) the low one.
  EXPECT_EQ(TextMemory()[80], 0x1E41);
}

}  // namespace
}  // namespace platform::video
