/*
 * Checks that large blocks come zero-filled, are counted while held and are refused past a shared
 * limit.
 */
#include "platform/memory/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform::memory {
namespace {

TEST(LargeBlocks, ZeroFilledAndCountedUntilFreed) {
  const uint64_t before = LargeBytesInUse();
  auto* block = static_cast<uint8_t*>(AllocateLarge(1 << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[(1 << 20) - 1], 0);
  EXPECT_EQ(LargeBytesInUse(), before + (1 << 20));
  FreeLarge(block);
  EXPECT_EQ(LargeBytesInUse(), before);
}

TEST(LargeBlocks, RefusesWhatPassesTheLimitAndIgnoresForeignPointers) {
  EXPECT_EQ(AllocateLarge(kLargeBlockLimit + 1), nullptr);
  void* half = AllocateLarge(kLargeBlockLimit / 2 + 1);
  ASSERT_NE(half, nullptr);
  // This size alone would fit; it is refused because of what half already holds.
  EXPECT_EQ(AllocateLarge(kLargeBlockLimit / 2), nullptr);
  int local = 0;
  FreeLarge(&local);
  FreeLarge(nullptr);
  FreeLarge(half);
  // Zero holds only if no earlier test kept a block.
  EXPECT_EQ(LargeBytesInUse(), 0u);
}

}  // namespace
}  // namespace platform::memory
