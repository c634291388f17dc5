// The image store's memory: all the extended memory there is, and expanded
// memory from version 4.0 on, up to 4095 pages.
#include "viewer/display/image_store.h"

#include <gtest/gtest.h>

#include "platform/memory/ems.h"
#include "platform/memory/xms.h"
#include "support/test_support.h"

namespace viewer {
namespace {

TEST(ImageStore, ReservesAndReleasesTheDriversMemory) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  struct Case {
    uint32_t xmsKb, emsKb;
    uint16_t expectedXms, expectedEms;
  } cases[] = {
      {1000, 0, 1000, 0},
      {0, 320, 0, 320},
      {65535, 65520, 65535, 65520},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    platform::memory::InitXms(c.xmsKb);
    platform::memory::InitEms(c.emsKb);
    ReserveStore();
    EXPECT_EQ(imageStore.storeXmsKb, c.expectedXms) << c.xmsKb;
    EXPECT_EQ(imageStore.storeEmsKb, c.expectedEms) << c.emsKb;
    uint16_t largest = 0, total = 0;
    if (c.xmsKb) {
      platform::memory::XmsQueryFree(largest, total);
      EXPECT_EQ(total, 0);
    }
    ReleaseStore();
    if (c.xmsKb) {
      platform::memory::XmsQueryFree(largest, total);
      EXPECT_EQ(total, c.xmsKb);
    }
    uint16_t freePages = 0, totalPages = 0;
    if (c.emsKb) {
      platform::memory::EmsFreePages(freePages, totalPages);
      EXPECT_EQ(freePages, totalPages);
    }
  }
}

}  // namespace
}  // namespace viewer
