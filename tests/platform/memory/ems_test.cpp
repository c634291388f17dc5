/*
 * Checks the expanded memory functions, from presence and page counts up to block moves. The
 * fixture copies a byte pattern from conventional memory into a three-page handle, and move tests
 * compare those pages with a copy changed the same way by memcpy. The manager and the conventional
 * arena are global state, so a test or its fixture begins with the Init calls it needs.
 */
#include "platform/memory/ems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dos/conventional_memory.h"

namespace platform::memory {
namespace {

TEST(EmsManager, AbsentWhenTheSizeIsZero) {
  InitEms(0);
  uint16_t freePages = 0, totalPages = 0, handle = 0;
  EXPECT_FALSE(EmsPresent());
  EXPECT_FALSE(EmsFreePages(freePages, totalPages));
  EXPECT_FALSE(EmsAllocate(1, handle));
}

TEST(EmsManager, PagesAreTakenAndGivenBack) {
  // 65520 KB make 4095 pages of 16 KB.
  InitEms(65520);
  uint16_t freePages = 0, totalPages = 0;
  EXPECT_TRUE(EmsPresent());
  EXPECT_EQ(EmsVersion(), 0x40);
  ASSERT_TRUE(EmsFreePages(freePages, totalPages));
  EXPECT_EQ(freePages, 4095);
  EXPECT_EQ(totalPages, 4095);
  uint16_t a = 0, b = 0;
  EXPECT_FALSE(EmsAllocate(0, a));
  EXPECT_FALSE(EmsAllocate(4096, a));
  ASSERT_TRUE(EmsAllocate(4000, a));
  ASSERT_TRUE(EmsAllocate(95, b));
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  ASSERT_TRUE(EmsFreePages(freePages, totalPages));
  EXPECT_EQ(freePages, 0);
  EXPECT_TRUE(EmsRelease(a));
  EXPECT_FALSE(EmsRelease(a));
  EXPECT_FALSE(EmsRelease(0));
  ASSERT_TRUE(EmsFreePages(freePages, totalPages));
  // The handle in b still holds its 95 pages, so 4095 - 95 are free.
  EXPECT_EQ(freePages, 4000);
}

constexpr uint16_t kPages = 3;
constexpr uint32_t kBytes = kPages * kEmsPageBytes;

// Splits the distance from the arena's base so that the offset stays below 16: 0x12345 becomes
// segment 0x1234, offset 5. The pointer must lie inside the arena.
EmsAddress Conventional(const void* p) {
  auto linear = static_cast<uint32_t>(static_cast<const uint8_t*>(p) - dos::ConventionalBase());
  return EmsAddress{0, 0, static_cast<uint16_t>(linear & 0xF), static_cast<uint16_t>(linear >> 4)};
}

// Turns a byte position in the handle into page and offset, so kEmsPageBytes + 1 gives page 1,
// offset 1.
EmsAddress Expanded(uint16_t handle, uint32_t offset) {
  return EmsAddress{1, handle, static_cast<uint16_t>(offset % kEmsPageBytes),
                    static_cast<uint16_t>(offset / kEmsPageBytes)};
}

class EmsMoves : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::InitConventionalMemory(560);
    InitEms(1024);
    ASSERT_TRUE(EmsAllocate(kPages, handle));
    ASSERT_TRUE(EmsAllocate(1, other));
    conventional = static_cast<uint8_t*>(dos::AllocateBytes(kBytes));
    // 13 is odd, so 256 neighbouring bytes all differ and a copy that is off by a few bytes shows.
    for (uint32_t i = 0; i < kBytes; ++i) conventional[i] = static_cast<uint8_t>(i * 13 + 5);
    ASSERT_TRUE(EmsMove({kBytes, Conventional(conventional), Expanded(handle, 0)}));
  }
  // Reads the pages through EmsMove into the conventional buffer, then puts the buffer's old bytes
  // back, so callers can compare conventional memory before and after. ASSERT would not compile in
  // a function that returns a value.
  std::vector<uint8_t> Pages() {
    std::vector<uint8_t> saved(conventional, conventional + kBytes);
    EXPECT_TRUE(EmsMove({kBytes, Expanded(handle, 0), Conventional(conventional)}));
    std::vector<uint8_t> bytes(conventional, conventional + kBytes);
    std::memcpy(conventional, saved.data(), kBytes);
    return bytes;
  }
  uint16_t handle = 0, other = 0;
  uint8_t* conventional = nullptr;
};

TEST_F(EmsMoves, ARegionRunsAcrossPages) {
  std::vector<uint8_t> expected(conventional, conventional + kBytes);
  EXPECT_EQ(Pages(), expected);
  // 100 bytes from the end of page 0 into page 1, read back from page 1.
  uint8_t* row = conventional + 200;
  ASSERT_TRUE(EmsMove({100, Conventional(row), Expanded(handle, kEmsPageBytes - 44)}));
  std::memcpy(expected.data() + kEmsPageBytes - 44, row, 100);
  EXPECT_EQ(Pages(), expected);
  // The region left 44 bytes in page 0 and 56 in page 1. Bytes 0 to 55 of the buffer do not
  // overlap the compared bytes 244 to 299.
  ASSERT_TRUE(EmsMove({56, EmsAddress{1, handle, 0, 1}, Conventional(conventional)}));
  EXPECT_EQ(std::memcmp(conventional, row + 44, 56), 0);
}

TEST_F(EmsMoves, BetweenHandlesAndOddLengths) {
  std::vector<uint8_t> expected = Pages();
  ASSERT_TRUE(EmsMove({kEmsPageBytes, Expanded(handle, kEmsPageBytes), Expanded(other, 0)}));
  ASSERT_TRUE(EmsMove({7, Expanded(other, 1), Expanded(handle, 3)}));
  std::memcpy(expected.data() + 3, expected.data() + kEmsPageBytes + 1, 7);
  EXPECT_EQ(Pages(), expected);
}

struct RefusedRegion {
  const char* name;
  uint32_t length;
  EmsAddress source;  // handle 1 is the test's handle
  EmsAddress dest;
};

class EmsRefusedMoves : public EmsMoves, public ::testing::WithParamInterface<RefusedRegion> {};

TEST_P(EmsRefusedMoves, ChangeNothing) {
  RefusedRegion c = GetParam();
  // Parameters are built before SetUp runs, so the real handle is filled in here. Type 2 keeps its
  // handle number, as do 0 and 77.
  for (EmsAddress* address : {&c.source, &c.dest})
    if (address->memoryType == 1 && address->handle == 1) address->handle = handle;
  std::vector<uint8_t> arena(dos::ConventionalBase(), dos::ConventionalBase() + dos::kConventionalBytes);
  std::vector<uint8_t> pages = Pages();
  EXPECT_FALSE(EmsMove({c.length, c.source, c.dest}));
  EXPECT_EQ(std::memcmp(arena.data(), dos::ConventionalBase(), arena.size()), 0);
  EXPECT_EQ(Pages(), pages);
}

constexpr EmsAddress kLowMemory{0, 0, 0, 0x2000};

// Page 2 is the last one and has 50 bytes left where 100 are asked for. Page number 3 is one too
// high for pages 0 to 2. An offset of a whole page is refused although page 1 exists.
INSTANTIATE_TEST_SUITE_P(
    Moves, EmsRefusedMoves,
    ::testing::Values(RefusedRegion{"PastTheLastPage", 100, kLowMemory, EmsAddress{1, 1, kEmsPageBytes - 50, 2}},
                      RefusedRegion{"PageNotOwned", 2, EmsAddress{1, 1, 0, kPages}, kLowMemory},
                      RefusedRegion{"OffsetBeyondAPage", 2, kLowMemory, EmsAddress{1, 1, kEmsPageBytes, 0}},
                      RefusedRegion{"UnknownHandle", 2, kLowMemory, EmsAddress{1, 77, 0, 0}},
                      RefusedRegion{"HandleZero", 2, EmsAddress{1, 0, 0, 0}, kLowMemory},
                      RefusedRegion{"UnknownMemoryType", 2, EmsAddress{2, 1, 0, 0}, kLowMemory},
                      RefusedRegion{"ConventionalPastTheArena", 32, EmsAddress{1, 1, 0, 0}, EmsAddress{0, 0, 0xFFF0, 0x9FFF}},
                      RefusedRegion{"LongerThanOneMegabyte", 0x100002, EmsAddress{1, 1, 0, 0}, kLowMemory}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmsMoves, ReleasedHandleIsRefused) {
  ASSERT_TRUE(EmsRelease(other));
  EXPECT_FALSE(EmsMove({2, Expanded(other, 0), Conventional(conventional)}));
}

}  // namespace
}  // namespace platform::memory
