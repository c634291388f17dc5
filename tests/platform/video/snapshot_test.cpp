/*
 * Checks the checksum routines against published values and against split input, then checks the
 * PNG snapshots that are built from the current screen. The snapshot tests share a fixture that
 * brings up the ports, the card, the text screen and the mouse, so each starts in text mode with a
 * directory of its own. A test fills screen memory, writes a snapshot and compares the decoded
 * pixels with Scanout, or inspects the raw bytes of the file.
 */
#include "platform/video/snapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/checksum.h"
#include "platform/input/mouse.h"
#include "platform/ports.h"
#include "platform/video/card.h"
#include "platform/video/scanout.h"
#include "platform/video/text_screen.h"
#include "support/test_support.h"


namespace platform::video {
namespace {

TEST(ChecksumTest, KnownValues) {
  struct Case {
    std::string text;
    uint32_t crc, adler;
  };
  // The low half of an Adler-32 is 1 plus the sum of the bytes: the digits 1 to 9 add up to 477,
  // so it reads 478, or 01DEh.
  for (const Case& c : {Case{"", 0x00000000u, 0x00000001u}, Case{"123456789", 0xCBF43926u, 0x091E01DEu},
                        Case{"Wikipedia", 0xADAAC02Eu, 0x11E60398u}}) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.text.data());
    EXPECT_EQ(Crc32(data, c.text.size()), c.crc) << c.text;
    EXPECT_EQ(Adler32(data, c.text.size()), c.adler) << c.text;
  }
}

TEST(ChecksumTest, ContinuesAcrossPiecesAndLongRuns) {
  std::vector<uint8_t> data(100000);
  // Bytes from F9h to FFh make the Adler sums grow quickly, so the modulo cannot be put off to the
  // end of the run.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xFF - i % 7);
  const uint32_t crc = Crc32(data.data(), data.size());
  const uint32_t adler = Adler32(data.data(), data.size());
  EXPECT_EQ(Crc32(data.data() + 777, data.size() - 777, Crc32(data.data(), 777)), crc);
  // 6000 bytes of about 252 bring the second sum to some 4.54 billion, past 32 bits, so even the
  // first piece needs a modulo on the way.
  EXPECT_EQ(Adler32(data.data() + 6000, data.size() - 6000, Adler32(data.data(), 6000)), adler);
  // Adler-32 by its definition, modulo after every byte.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(adler, b << 16 | a);
}

#ifdef LYV_HAVE_LIBPNG
// On failure the frame's width and height stay as they were, so callers must check the result
// first.
bool DecodePng(const std::string& path, Frame& frame) {
  uint32_t width = 0, height = 0;
  if (!testing_support::ReadPngRgb(path, width, height, frame.rgb)) return false;
  frame.width = static_cast<int>(width);
  frame.height = static_cast<int>(height);
  return true;
}
#endif

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPorts();
    InitCard(8192);
    InitTextScreen();
    input::InitMouse(true);
  }
  void TearDown() override { InitCard(8192); }
  testing_support::TempDir dir;
};

TEST_F(SnapshotTest, RoundTripsThroughLibpng) {
#ifndef LYV_HAVE_LIBPNG
  GTEST_SKIP() << "libpng not found";
#else
  struct Case {
    uint16_t mode;
  };
  for (const Case& c : {Case{0x03}, Case{0x12}, Case{0x13}, Case{0x118}}) {
    ASSERT_TRUE(SetMode(c.mode, false));
    // A pattern that differs from row to row and from bank to bank.
    if (CurrentMode().model == MemoryModel::kText) {
      // The multiplier is odd, so the low 16 bits differ in all 2000 cells.
      for (size_t i = 0; i < 2000; ++i) TextMemory()[i] = static_cast<uint16_t>(i * 2654435761u);
    } else if (CurrentMode().model == MemoryModel::kPlanar) {
      // 38400 bytes are 640 x 480 / 8, one full plane; the factors 3 to 6 keep the planes apart.
      for (uint32_t i = 0; i < 38400; ++i)
        for (int plane = 0; plane < 4; ++plane) SetPlaneByte(plane, i, static_cast<uint8_t>(i * (plane + 3)));
    } else {
      // Bit 16 of the address lands in bit 7 of the value, so bytes 64 KB apart differ and a wrong
      // bank shows.
      for (uint32_t i = 0; i < 1024u * 768 * 3; ++i) VideoMemory()[i] = static_cast<uint8_t>(i ^ (i >> 9));
    }
    Frame expected;
    Scanout(expected);
    const std::string path = dir / "snap.png";
    ASSERT_TRUE(WriteSnapshot(path));
    Frame decoded;
    ASSERT_TRUE(DecodePng(path, decoded)) << c.mode;
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_TRUE(decoded.rgb == expected.rgb) << c.mode;
  }
#endif
}

TEST_F(SnapshotTest, FileStartsWithTheSignatureAndHeader) {
  const std::string path = dir / "text.png";
  ASSERT_TRUE(WriteSnapshot(path));
  const std::string bytes = testing_support::ReadHostFile(path);
  // The signature takes 8 bytes and the IHDR chunk 25: length, type, 13 bytes of data and CRC.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  // The explicit length keeps the zero bytes, which would otherwise end the string at once.
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));  // 640 x 400
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
}

// The window's title goes along as the PNG's Title text, and the picture is
// the same with it or without.
TEST_F(SnapshotTest, ATitleTravelsAsTheTitleText) {
  const std::string plain = dir / "plain.png", titled = dir / "titled.png";
  ASSERT_TRUE(WriteSnapshot(plain));
  ASSERT_TRUE(WriteSnapshot(titled, "PHOTO.JPG - LYV/386 1.6c"));
  const std::string plainBytes = testing_support::ReadHostFile(plain);
  const std::string titledBytes = testing_support::ReadHostFile(titled);
  EXPECT_EQ(testing_support::SnapshotTitle(plainBytes), "");
  EXPECT_EQ(testing_support::SnapshotTitle(titledBytes), "PHOTO.JPG - LYV/386 1.6c");
  EXPECT_EQ(testing_support::SnapshotPicture(titledBytes), plainBytes);
#ifdef LYV_HAVE_LIBPNG
  Frame decoded;
  EXPECT_TRUE(DecodePng(titled, decoded));
#endif
}

TEST_F(SnapshotTest, UnwritablePathFails) { EXPECT_FALSE(WriteSnapshot(dir / "missing/snap.png")); }

}  // namespace
}  // namespace platform::video
