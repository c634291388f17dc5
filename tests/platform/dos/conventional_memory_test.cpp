/*
 * Checks a DOS memory arena that hands out blocks counted in paragraphs of 16 bytes, each preceded
 * by a header of one paragraph. The arena is state shared by the whole process, so each test first
 * calls InitConventionalMemory, through the fixture or by itself. Most expectations are segment
 * arithmetic: a block of n paragraphs moves the next one n + 1 further. The paragraph calls are
 * tested first, then the byte calls that rest on the same arena, then the conversion between
 * segments and host pointers.
 */
#include "platform/dos/conventional_memory.h"

#include <gtest/gtest.h>

namespace platform::dos {
namespace {

// One KB is 64 paragraphs, so 560 KB gives 35840.
constexpr uint16_t kFreeParagraphs560 = 560 * 64;
// The free memory ends at 640 KB, so the first block starts at (640 - 560) * 64 = 5120 and its
// header lies in paragraph 5119, below the configured size.
constexpr uint16_t kFirstSegment560 = (640 - 560) * 64;

class ConventionalMemory : public ::testing::Test {
 protected:
  void SetUp() override { InitConventionalMemory(560); }
  // For allocations that must succeed. A failure is reported but does not stop the test, and the
  // returned segment is then no usable block.
  uint16_t Allocate(uint16_t paragraphs) {
    uint16_t segment = 0;
    EXPECT_EQ(AllocateParagraphs(paragraphs, segment), kOk);
    return segment;
  }
};

struct FreeSizeCase {
  uint32_t freeKb;
  uint16_t largestParagraphs;
};

class FreeSizeAtStart : public ::testing::TestWithParam<FreeSizeCase> {};

TEST_P(FreeSizeAtStart, LargestBlockIsTheSetting) {
  InitConventionalMemory(GetParam().freeKb);
  EXPECT_EQ(LargestFreeParagraphs(), GetParam().largestParagraphs);
  // Widened before the multiplication because the result, 573440 for the first case, does not fit
  // in 16 bits.
  EXPECT_EQ(LargestFreeBytes(), uint32_t{GetParam().largestParagraphs} * 16);
}

// At 640 KB there is no room below for the header, so it comes out of the block: 40960 - 1 =
// 40959. Larger settings are cut to the same size.
INSTANTIATE_TEST_SUITE_P(Settings, FreeSizeAtStart,
                         ::testing::Values(FreeSizeCase{560, 35840}, FreeSizeCase{1, 64}, FreeSizeCase{0, 0},
                                           // All 640 KB but the one arena header.
                                           FreeSizeCase{640, 40959}, FreeSizeCase{9999, 40959}));

TEST_F(ConventionalMemory, BlocksFollowEachOtherWithTheirHeaders) {
  uint16_t a = Allocate(100);
  uint16_t b = Allocate(200);
  EXPECT_EQ(a, kFirstSegment560);
  EXPECT_EQ(b, a + 101);
  // Both blocks and their two headers are gone from the free rest: 100 + 1 + 200 + 1 = 302.
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560 - 302);
  // The header in the paragraph before a block, as DOS keeps it.
  const uint8_t* header = SegmentPointer(b - 1);
  // 'M' marks a header that others follow and 'Z' the last one. Bytes 1 and 2 hold the owner,
  // where zero means free, and bytes 3 and 4 the size in paragraphs, low byte first.
  EXPECT_EQ(header[0], 'M');
  EXPECT_NE(header[1] | header[2], 0);
  EXPECT_EQ(header[3] | (header[4] << 8), 200);
  EXPECT_EQ(SegmentPointer(b + 200)[0], 'Z');
}

TEST_F(ConventionalMemory, FirstFitReusesTheFirstHoleLargeEnough) {
  uint16_t a = Allocate(100);
  uint16_t b = Allocate(10);
  uint16_t c = Allocate(300);
  // Keeps c from merging with the free rest when it is freed, so that its hole stays 300
  // paragraphs.
  Allocate(10);
  ASSERT_EQ(FreeBlock(a), kOk);
  ASSERT_EQ(FreeBlock(c), kOk);
  EXPECT_EQ(Allocate(200), c);     // a is too small
  EXPECT_EQ(Allocate(50), a);      // the first hole that fits
  // Taking 50 from the hole of 100 leaves 100 - 50 - 1 = 49 paragraphs, which start after the new
  // header at a + 51.
  EXPECT_EQ(Allocate(49), a + 51); // the rest of it, header included
  EXPECT_EQ(b, a + 101);
}

TEST_F(ConventionalMemory, FreeingMergesWithBothNeighbours) {
  uint16_t a = Allocate(100);
  uint16_t b = Allocate(100);
  uint16_t c = Allocate(100);
  ASSERT_EQ(FreeBlock(a), kOk);
  ASSERT_EQ(FreeBlock(c), kOk);  // merges with the free rest of the arena
  // The free rest now starts at c, behind a, b and the headers of b and c: 100 + 1 + 100 + 1 =
  // 202. The hole at a is separate and smaller.
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560 - 202);
  ASSERT_EQ(FreeBlock(b), kOk);  // merges with a and with c
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560);
  EXPECT_EQ(Allocate(kFreeParagraphs560), a);
}

TEST_F(ConventionalMemory, ResizeGrowsIntoAFreeNeighbour) {
  uint16_t a = Allocate(100);
  uint16_t b = Allocate(50);
  uint16_t c = Allocate(10);
  ASSERT_EQ(FreeBlock(b), kOk);
  uint16_t largest = 0;
  // A resize that fails still reports the largest size the block could reach in place.
  EXPECT_EQ(ResizeBlock(a, 200, largest), kInsufficientMemory);
  EXPECT_EQ(largest, 151);  // its own 100, the header and the 50 after it
  // Taking all 151 uses up the neighbour together with its header, so no hole is left before c.
  EXPECT_EQ(ResizeBlock(a, 151, largest), kOk);
  EXPECT_EQ(FreeBlock(c), kOk);  // c is untouched and still a block
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560 - 152);
}

TEST_F(ConventionalMemory, ResizeCannotGrowOverAUsedBlock) {
  uint16_t a = Allocate(100);
  Allocate(1);
  uint16_t largest = 0;
  EXPECT_EQ(ResizeBlock(a, 101, largest), kInsufficientMemory);
  EXPECT_EQ(largest, 100);
}

TEST_F(ConventionalMemory, ShrinkingLeavesAFreeBlock) {
  uint16_t a = Allocate(100);
  uint16_t largest = 0;
  EXPECT_EQ(ResizeBlock(a, 10, largest), kOk);
  EXPECT_EQ(largest, 10);
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560 - 11);  // merged with the free rest
  uint16_t b = Allocate(20);
  // Separates b from the free rest, so that shrinking b leaves a hole of its own.
  Allocate(1);
  EXPECT_EQ(ResizeBlock(b, 5, largest), kOk);
  EXPECT_EQ(Allocate(14), b + 6);  // the hole: 20 - 5 less one header
}

TEST_F(ConventionalMemory, SegmentsThatAreNoBlockAreRefused) {
  uint16_t a = Allocate(100);
  uint16_t largest = 0;
  // In turn: zero, the header of a, a paragraph inside a, the free block behind a, and a segment
  // beyond the arena. A free block has a valid header, yet it may be neither freed nor resized.
  for (uint16_t segment : {uint16_t{0}, uint16_t(a - 1), uint16_t(a + 1), uint16_t(a + 101), uint16_t{0xFFFF}}) {
    EXPECT_EQ(FreeBlock(segment), kInvalidBlock) << segment;
    EXPECT_EQ(ResizeBlock(segment, 1, largest), kInvalidBlock) << segment;
  }
  ASSERT_EQ(FreeBlock(a), kOk);
  EXPECT_EQ(FreeBlock(a), kInvalidBlock);  // already free
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560);
}

TEST_F(ConventionalMemory, AllocationFailsWhenNoBlockIsLargeEnough) {
  uint16_t segment = 0;
  EXPECT_EQ(AllocateParagraphs(kFreeParagraphs560 + 1, segment), kInsufficientMemory);
  Allocate(kFreeParagraphs560);
  EXPECT_EQ(AllocateParagraphs(1, segment), kInsufficientMemory);
  EXPECT_EQ(LargestFreeParagraphs(), 0);
}

TEST_F(ConventionalMemory, InitFreesEverything) {
  Allocate(1000);
  InitConventionalMemory(560);
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560);
}

struct ByteCase {
  uint32_t bytes;
  uint16_t paragraphs;  // taken from the free block, header included
};

class ByteAllocation : public ::testing::TestWithParam<ByteCase> {};

// The first start finds the memory untouched; every later one (a test, a
// program run again in one process) clears what the run before left.
TEST_F(ConventionalMemory, InitClearsWhatWasWritten) {
  const uint16_t segment = Allocate(16);
  // The pointer is used again after the second init, which relies on the arena staying at the same
  // host address.
  uint8_t* bytes = SegmentPointer(segment);
  for (int i = 0; i < 256; ++i) bytes[i] = 0xA5;
  InitConventionalMemory(560);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_P(ByteAllocation, RoundsUpToParagraphs) {
  InitConventionalMemory(560);
  void* pointer = AllocateBytes(GetParam().bytes);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer, SegmentPointer(kFirstSegment560));
  EXPECT_EQ(SegmentOf(pointer), kFirstSegment560);
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560 - GetParam().paragraphs);
  FreeBytes(pointer);
  EXPECT_EQ(LargestFreeParagraphs(), kFreeParagraphs560);
}

// The counts include the header. Zero bytes still take one paragraph, 1 + 1 = 2; 17 bytes take 2 +
// 1 = 3; 65536 bytes take 4096 + 1 = 4097.
INSTANTIATE_TEST_SUITE_P(Sizes, ByteAllocation,
                         ::testing::Values(ByteCase{0, 2}, ByteCase{1, 2}, ByteCase{16, 2}, ByteCase{17, 3},
                                           ByteCase{65536, 4097}));

TEST(ConventionalBytes, TooLargeGivesNull) {
  InitConventionalMemory(560);
  EXPECT_EQ(AllocateBytes(560 * 1024 + 1), nullptr);
  // Rounding up in 32 bits would wrap: 0xFFFFFFFF + 15 gives 14, which is no paragraph at all. The
  // request must be refused, not turned into a tiny block.
  EXPECT_EQ(AllocateBytes(0xFFFFFFFFu), nullptr);
  EXPECT_NE(AllocateBytes(560 * 1024), nullptr);
  FreeBytes(nullptr);
}

TEST(ConventionalArena, AddressesInsideAndOutside) {
  InitConventionalMemory(560);
  EXPECT_TRUE(InArena(0, kConventionalBytes));
  // An empty range at the very end still counts as inside.
  EXPECT_TRUE(InArena(kConventionalBytes, 0));
  EXPECT_FALSE(InArena(kConventionalBytes - 1, 2));
  // In 32 bits this sum wraps to 1, so a check of start + length alone would accept it.
  EXPECT_FALSE(InArena(0xFFFFFFFFu, 2));
  EXPECT_EQ(SegmentPointer(0x1234), ConventionalBase() + 0x12340);
  // 0xA000 * 16 is 655360, the first byte past 640 KB.
  EXPECT_EQ(SegmentPointer(0xA000), nullptr);
  int outside = 0;
  EXPECT_EQ(SegmentOf(&outside), 0);
  // An address inside the arena but off a paragraph boundary has no segment of its own, and gives
  // the same 0 as an address outside.
  EXPECT_EQ(SegmentOf(ConventionalBase() + 0x12341), 0);
}

}  // namespace
}  // namespace platform::dos
