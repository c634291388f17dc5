// Scanline writers on video-memory bytes and planes: offsets, bank switches
// exactly when they are due, pixels split across banks, planar bits.
#include "viewer/display/scanline_writers.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/video/card.h"
#include "platform/video/video_bios.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {

// Checks the scanline writers against the emulated card's memory. A test first calls SetMode,
// which sets a real VESA mode, hooks the driver's bank switch and fixes the line length; it then
// calls a writer and reads back bytes or planes. The list of switches below is shared by the hook
// and the tests, so a test can tell a switch that was due from a superfluous one. Tests that look
// at several calls empty the list between them.
std::vector<int> switches;
// Records the bank and still passes it on to the card, so the bytes land where they should while
// the switches are counted.
void CountingBankSwitch(uint8_t bank) {
  switches.push_back(bank);
  platform::video::SetBank(bank);
}

class ScanlineWriters : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  void SetMode(uint16_t vesaMode, uint16_t lineBytes) {
    platform::video::Registers r;
    r.ax = 0x4F02;
    r.bx = vesaMode;
    platform::video::Int10(r);
    // VESA reports success as 0x4F in AX. A failed ASSERT leaves SetMode but not the calling test.
    ASSERT_EQ(r.ax, 0x4F) << std::hex << vesaMode;
    InitDriver();
    // The hook goes in after InitDriver, and the list is emptied after the switch to bank 0, so
    // the setup's own switch is not counted.
    driver.bankSwitch = CountingBankSwitch;
    SwitchBank(0);
    switches.clear();
    graphics.currentMode.lineBytes = lineBytes;
  }
  static std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The factor 7 is odd, so values repeat only after 256 bytes and a small shift of the row
    // shows up.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
  }
  static uint8_t Vram(uint32_t offset) { return platform::video::VideoMemory()[offset]; }
};

TEST_F(ScanlineWriters, EightBitRunCrossesIntoTheNextBankAfter896Bytes) {
  SetMode(0x101, 640);
  const auto row = Ramp(1000);
  // 101 * 640 = 64640, which leaves 896 bytes in bank 0; the other 104 go to bank 1 after a single
  // switch.
  WriteRow8(0, 101, 1000, row.data());
  EXPECT_EQ(switches, std::vector<int>({1}));
  EXPECT_EQ(driver.currentBank, 1);
  const uint32_t start = 101 * 640;
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(Vram(start + i), row[i]) << i;
  // Line 102, column 256 is offset 65536: bank 1, window offset 0.
  switches.clear();
  // Offset 65536 held row[896], which is 129, and now gets row[0], which is 1, so the check sees
  // the new write.
  WriteRow8(256, 102, 4, row.data());
  EXPECT_TRUE(switches.empty());
  EXPECT_EQ(Vram(65536), row[0]);
}

TEST_F(ScanlineWriters, RunEndingAtABankEndLeavesTheNextBankSelected) {
  SetMode(0x101, 640);
  const auto row = Ramp(896);
  // The last byte lands on offset 65535. The switch to bank 1 is expected at once, although
  // nothing is written there yet.
  WriteRow8(0, 101, 896, row.data());
  EXPECT_EQ(switches, std::vector<int>({1}));
  switches.clear();
  WriteRow8(0, 103, 16, row.data());  // offset 65920, bank 1
  EXPECT_TRUE(switches.empty());
}

TEST_F(ScanlineWriters, TruecolorPixelSplitAcrossBanks) {
  SetMode(0x112, 1920);  // 640x480, 3 bytes a pixel
  // 65535 = 34 * 1920 + 255: pixel 85 of line 34 starts on the last byte of bank 0.
  const std::vector<uint8_t> pixel{0x11, 0x22, 0x33};
  WriteRow24(85, 34, 1, pixel.data());
  EXPECT_EQ(Vram(65535), 0x11);
  EXPECT_EQ(Vram(65536), 0x22);
  EXPECT_EQ(Vram(65537), 0x33);
  EXPECT_EQ(switches, std::vector<int>({1}));
}

TEST_F(ScanlineWriters, FourBytePixelsKeepTheirFourthByte) {
  SetMode(0x101, 2560);  // any packed mode: only the bytes matter
  uint8_t* vram = platform::video::VideoMemory();
  for (int i = 0; i < 16; ++i) vram[2560 + i] = 0xEE;
  const std::vector<uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The source has three bytes a pixel and the screen four; the writer steps over the fourth, so
  // the 0xEE filler survives.
  WriteRow32(0, 1, 4, pixels.data());
  const std::vector<uint8_t> expected{1, 2, 3, 0xEE, 4, 5, 6, 0xEE, 7, 8, 9, 0xEE, 10, 11, 12, 0xEE};
  EXPECT_EQ(std::vector<uint8_t>(vram + 2560, vram + 2576), expected);
  ClearRow32(0, 1, 2);
  EXPECT_EQ(std::vector<uint8_t>(vram + 2560, vram + 2568), std::vector<uint8_t>({0, 0, 0, 0xEE, 0, 0, 0, 0xEE}));
}

TEST_F(ScanlineWriters, SixteenBitClearAcrossABank) {
  SetMode(0x111, 1280);
  uint8_t* vram = platform::video::VideoMemory();
  std::fill(vram, vram + 131072, 0x55);
  ClearRow16(0, 51, 640);  // 51 * 1280 = 65280: 256 bytes in bank 0, 1024 in bank 1
  for (uint32_t i = 65280; i < 65280 + 1280; ++i) ASSERT_EQ(vram[i], 0) << i;
  // The bytes on either side of the cleared line show an error of one at its start or end.
  EXPECT_EQ(vram[65279], 0x55);
  EXPECT_EQ(vram[65280 + 1280], 0x55);
  EXPECT_EQ(switches, std::vector<int>({1}));
}

TEST_F(ScanlineWriters, PlanarRowFromColumnFive) {
  SetMode(0x102, 100);  // 800x600, 16 colours
  const std::vector<uint8_t> colours{0x1, 0x2, 0x4, 0x8, 0xF};  // x = 5 .. 9
  WriteRow4(5, 2, 5, colours.data());
  const uint32_t byte = 2 * 100;
  // Bits 2, 1, 0 of the first byte, then bits 7 and 6 of the next.
  EXPECT_EQ(platform::video::PlaneByte(0, byte), 0x04);
  EXPECT_EQ(platform::video::PlaneByte(1, byte), 0x02);
  EXPECT_EQ(platform::video::PlaneByte(2, byte), 0x01);
  EXPECT_EQ(platform::video::PlaneByte(3, byte + 1), 0x80 | 0x40);
  for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(platform::video::PlaneByte(plane, byte + 1), 0x40) << plane;
  // Neighbouring pixels keep their colours.
  const std::vector<uint8_t> one{0x0};
  // Pixel 6 alone had set plane 1 in this byte. Clearing it must leave pixel 5's bit in plane 0.
  WriteRow4(6, 2, 1, one.data());
  EXPECT_EQ(platform::video::PlaneByte(0, byte), 0x04);
  EXPECT_EQ(platform::video::PlaneByte(1, byte), 0x00);
  ClearScreen4(600);
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(platform::video::PlaneByte(plane, byte + 1), 0) << plane;
}

TEST_F(ScanlineWriters, NothingOutsideVideoMemory) {
  SetMode(0x101, 65535);
  const auto row = Ramp(65535);
  // Line 65535 lies far beyond the card's memory: the writes are lost.
  WriteRow8(0, 65535, 65535, row.data());
  WriteRow32(65535, 65535, 100, row.data());
  WriteRow4(65535, 65535, 100, row.data());
  SUCCEED();
}

}  // namespace
}  // namespace viewer
