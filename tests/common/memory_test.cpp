// Text blocks from the DOS arena and the fill helpers.
#include "common/memory.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/conventional_memory.h"

namespace {

TEST(CommonMemory, AllocTextNeedsABlockLargerThanNPlusOne) {
  platform::dos::InitConventionalMemory(64);
  const size_t largest = platform::dos::LargestFreeBytes();
  char* text = common::AllocText(100);
  ASSERT_NE(text, nullptr);
  EXPECT_LT(platform::dos::LargestFreeBytes(), largest);
  // The length given at allocation is passed again, and the caller's pointer is set to null.
  common::FreeText(text, 100);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(platform::dos::LargestFreeBytes(), largest);

  // The block must be larger than n + 1 bytes. Here n + 1 equals the largest free block, so it
  // fails; with largest - 2 one byte is to spare and it succeeds.
  EXPECT_EQ(common::AllocText(largest - 1), nullptr);
  EXPECT_EQ(common::AllocText(largest), nullptr);
  char* most = common::AllocText(largest - 2);
  EXPECT_NE(most, nullptr);
  common::FreeText(most, largest - 2);
}

TEST(CommonMemory, Fills) {
  std::vector<uint8_t> bytes(14, 0xEE);
  // The count is in words, stored low byte first: 3 words change 6 bytes and the 0xEE behind them
  // must survive.
  common::FillWords(bytes.data(), 0x1234, 3);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                         0xEE, 0xEE}));
  const uint8_t bgr[3] = {1, 2, 3};
  common::Fill3(bytes.data(), bgr, 4);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0xEE, 0xEE}));
  // Three 4-byte values from offset 1 cover bytes 1 to 12, so the start need not be aligned; bytes
  // 0 and 13 keep their values.
  common::Fill4(bytes.data() + 1, 0x0A0B0C0D, 3);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0x0D, 0x0C, 0x0B, 0x0A, 0x0D, 0x0C, 0x0B, 0x0A, 0x0D, 0x0C, 0x0B, 0x0A,
                                         0xEE}));
  common::FillBytes(bytes.data(), 7, 2);
  // The target comes first, then the source.
  common::CopyBytes(bytes.data() + 12, bytes.data(), 2);
  EXPECT_EQ(bytes[12], 7);
  EXPECT_EQ(bytes[13], 7);
}

}  // namespace
