/*
 * Checks the extended memory driver: sizes and handles first, then moves between blocks and
 * conventional memory. In a move, handle 0 marks the conventional side, and its offset is then a
 * far pointer with the segment in the upper 16 bits. The fixture fills a 4 KB block with a
 * pattern, and move tests compare it with a copy changed by ordinary memory functions.
 */
#include "platform/memory/xms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dos/conventional_memory.h"

namespace platform::memory {
namespace {

constexpr uint16_t kBlockKb = 4;
constexpr uint32_t kBlockBytes = kBlockKb * 1024;

TEST(XmsDriver, AbsentWhenTheSizeIsZero) {
  InitXms(0);
  // Both results start at 1, so the zeros below must come from XmsQueryFree.
  uint16_t handle = 0, largest = 1, total = 1;
  EXPECT_FALSE(XmsPresent());
  EXPECT_EQ(XmsVersion(), 0);
  EXPECT_FALSE(XmsAllocate(1, handle));
  XmsQueryFree(largest, total);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(total, 0);
}

TEST(XmsDriver, HandlesTakeAndGiveBackFreeMemory) {
  InitXms(65535);
  uint16_t largest = 0, total = 0;
  EXPECT_TRUE(XmsPresent());
  EXPECT_EQ(XmsVersion(), 0x0300);
  XmsQueryFree(largest, total);
  EXPECT_EQ(largest, 65535);
  EXPECT_EQ(total, 65535);
  uint16_t a = 0, b = 0;
  ASSERT_TRUE(XmsAllocate(1000, a));
  ASSERT_TRUE(XmsAllocate(535, b));
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  XmsQueryFree(largest, total);
  // 65535 - 1000 - 535 = 64000.
  EXPECT_EQ(largest, 64000);
  // One KB more than is free. The refused call must leave a alone, because the 1000 KB block is
  // still freed through it below.
  EXPECT_FALSE(XmsAllocate(64001, a));
  EXPECT_TRUE(XmsResize(b, 35));
  XmsQueryFree(largest, total);
  EXPECT_EQ(total, 64500);
  EXPECT_TRUE(XmsFree(a));
  EXPECT_FALSE(XmsFree(a));
  EXPECT_FALSE(XmsFree(0));
  EXPECT_FALSE(XmsResize(a, 1));
}

TEST(XmsDriver, AllOfItCanBeReservedAndIsZero) {
  InitXms(65535);
  uint16_t handle = 0;
  ASSERT_TRUE(XmsAllocate(65535, handle));
  dos::InitConventionalMemory(560);
  auto* buffer = static_cast<uint8_t*>(dos::AllocateBytes(16));
  std::memset(buffer, 0xAA, 16);
  // Reads the last 16 bytes of the block; the 0xAA filling shows that the zeros were really
  // copied.
  ASSERT_TRUE(XmsMove({16, handle, 65535u * 1024 - 16, 0, FarPointer(buffer)}));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), std::vector<uint8_t>(16, 0));
}

class XmsMoves : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::InitConventionalMemory(560);
    InitXms(1024);
    ASSERT_TRUE(XmsAllocate(kBlockKb, handle));
    conventional = static_cast<uint8_t*>(dos::AllocateBytes(kBlockBytes));
    for (uint32_t i = 0; i < kBlockBytes; ++i) conventional[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(XmsMove({kBlockBytes, 0, FarPointer(conventional), handle, 0}));
  }
  // The extended block, read back through the driver.
  std::vector<uint8_t> Extended() {
    // The buffer serves as the landing place and gets its bytes back afterwards, so a call leaves
    // both sides as they were.
    std::vector<uint8_t> saved(conventional, conventional + kBlockBytes);
    EXPECT_TRUE(XmsMove({kBlockBytes, handle, 0, 0, FarPointer(conventional)}));
    std::vector<uint8_t> bytes(conventional, conventional + kBlockBytes);
    std::memcpy(conventional, saved.data(), kBlockBytes);
    return bytes;
  }
  uint16_t handle = 0;
  uint8_t* conventional = nullptr;
};

TEST_F(XmsMoves, ConventionalAndExtendedBothWays) {
  std::vector<uint8_t> expected(conventional, conventional + kBlockBytes);
  EXPECT_EQ(Extended(), expected);
  // Within the block, overlapping.
  ASSERT_TRUE(XmsMove({100, handle, 10, handle, 12}));
  // Bytes 10 to 109 go to 12 to 111, so source and target overlap. memmove gives the result of a
  // copy through a temporary, and XmsMove must match it.
  std::memmove(expected.data() + 12, expected.data() + 10, 100);
  EXPECT_EQ(Extended(), expected);
  // Out to a far pointer with a non-zero offset part.
  uint32_t far = FarPointer(conventional + 3);
  // An offset of 3 needs the buffer to start on a 16-byte boundary.
  EXPECT_EQ(far & 0xFFFF, 3u);
  ASSERT_TRUE(XmsMove({2, handle, 0, 0, far}));
  EXPECT_EQ(conventional[3], expected[0]);
  EXPECT_EQ(conventional[4], expected[1]);
}

// The source offset is the block's end, which is accepted when no byte is read.
TEST_F(XmsMoves, LengthZeroMovesNothing) { EXPECT_TRUE(XmsMove({0, handle, kBlockBytes, 0, FarPointer(conventional)})); }

struct RefusedMove {
  const char* name;
  uint32_t length;
  uint16_t sourceHandle;  // 1 means the test's handle
  uint32_t sourceOffset;
  uint16_t destHandle;
  uint32_t destOffset;  // for handle 0: far pointer
};

class XmsRefusedMoves : public XmsMoves, public ::testing::WithParamInterface<RefusedMove> {};

TEST_P(XmsRefusedMoves, ChangeNothing) {
  const RefusedMove& c = GetParam();
  std::vector<uint8_t> arena(dos::ConventionalBase(), dos::ConventionalBase() + dos::kConventionalBytes);
  std::vector<uint8_t> extended = Extended();
  // The handle numbers are passed on unchanged, so the rows count on the fixture's block having
  // handle 1.
  EXPECT_FALSE(XmsMove({c.length, c.sourceHandle, c.sourceOffset, c.destHandle, c.destOffset}));
  EXPECT_EQ(std::memcmp(arena.data(), dos::ConventionalBase(), arena.size()), 0);
  EXPECT_EQ(Extended(), extended);
}

// In a block of 4096 bytes, 4094 + 4 ends two bytes too far. 0xFFFFFFFE + 4 wraps to 2 in 32 bits,
// so an end check on the wrapped sum would let it through. 9FFF:0000 is 0x9FFF0, and 0x20 bytes
// from there end at 0xA0010.
INSTANTIATE_TEST_SUITE_P(
    Moves, XmsRefusedMoves,
    ::testing::Values(RefusedMove{"OddLength", 3, 1, 0, 0, 0x10000000},
                      RefusedMove{"SourcePastTheEnd", 4, 1, kBlockBytes - 2, 0, 0x10000000},
                      RefusedMove{"DestPastTheEnd", 4, 0, 0x10000000, 1, kBlockBytes - 2},
                      RefusedMove{"OffsetWrapsAround", 4, 0, 0x10000000, 1, 0xFFFFFFFE},
                      RefusedMove{"UnknownSource", 2, 7, 0, 1, 0},
                      RefusedMove{"UnknownDest", 2, 1, 0, 9, 0},
                      RefusedMove{"ConventionalPastTheArena", 0x20, 1, 0, 0, 0x9FFF0000},
                      RefusedMove{"ConventionalAboveTheArena", 2, 0, 0xFFFFFFFF, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmsMoves, ResizeKeepsTheBytesAndZeroesTheNewPart) {
  std::vector<uint8_t> before = Extended();
  ASSERT_TRUE(XmsResize(handle, kBlockKb * 2));
  ASSERT_TRUE(XmsMove({kBlockBytes, handle, kBlockBytes, 0, FarPointer(conventional)}));
  EXPECT_EQ(std::vector<uint8_t>(conventional, conventional + kBlockBytes), std::vector<uint8_t>(kBlockBytes, 0));
  EXPECT_EQ(Extended(), before);
}

TEST_F(XmsMoves, FreedHandleIsRefused) {
  ASSERT_TRUE(XmsFree(handle));
  EXPECT_FALSE(XmsMove({2, handle, 0, 0, FarPointer(conventional)}));
}

TEST(XmsFarPointer, OutsideTheArenaIsRefused) {
  int outside = 0;
  EXPECT_EQ(FarPointer(&outside), 0xFFFFFFFFu);
  // The offset part stays below 16: segment 0x1234, offset 5.
  EXPECT_EQ(FarPointer(dos::ConventionalBase() + 0x12345), 0x12340005u);
}

}  // namespace
}  // namespace platform::memory
