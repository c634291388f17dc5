// The image store's memory: all the extended memory there is, and expanded
// memory from version 4.0 on, up to 4095 pages.
#include "viewer/display/image_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/keyboard.h"
#include "platform/dos/conventional_memory.h"
#include "platform/input/keyboard.h"
#include "platform/memory/ems.h"
#include "platform/memory/xms.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_view.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

// Each round sets the driver sizes, reserves, and then asks the drivers themselves what is left.
// After ReserveStore no extended memory may be free, and after ReleaseStore it must all be back,
// so a store that keeps or loses part of a block fails here.
TEST(ImageStore, ReservesAndReleasesTheDriversMemory) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  struct Case {
    // 65520 KB is 4095 pages of 16 KB, the largest expanded size in the table. Both sizes still
    // fit the 16-bit KB fields they are compared with.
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
    // The driver queries run just for a memory kind the case gave a size to. The last case has
    // neither, so it checks the store's own two fields alone.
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


// A screen kept on the host: the writers record what the store paints.
struct FakeScreen {
  uint16_t width = 0, height = 0, bytes = 1;
  std::vector<uint8_t> pixels;
  // The offset counts pixels first and scales by the pixel size last: in a 101-wide, 3-byte
  // screen, (2, 1) is byte (101 + 2) * 3 = 309. The pointer goes stale when Screen() assigns a new
  // FakeScreen.
  uint8_t* At(uint16_t x, uint16_t y) { return &pixels[(size_t{y} * width + x) * bytes]; }
};
FakeScreen screen;

// A fatal assertion leaves just this function, so a row reaching past the edge is reported and not
// copied. x + count is computed as int and cannot wrap at 16 bits.
void FakeWrite(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  ASSERT_LE(x + count, screen.width);
  ASSERT_LT(y, screen.height);
  std::copy(source, source + size_t{count} * screen.bytes, screen.At(x, y));
}
void FakeClear(uint16_t x, uint16_t y, uint16_t count) {
  ASSERT_LE(x + count, screen.width);
  // 0xEE differs from the 0 that Screen() fills in, so a cleared pixel can be told from one that
  // was not touched.
  std::fill(screen.At(x, y), screen.At(x, y) + size_t{count} * screen.bytes, 0xEE);
}

// The byte of stored pixel (x, y), channel b, of the test pattern.
uint8_t Pattern(uint32_t x, uint32_t y, uint32_t b) { return static_cast<uint8_t>(x * 7 + y * 13 + b * 101); }

// Tests call Reserve, then Screen, then OpenImageWindow, and fill the store with StorePattern.
// What Redraw paints arrives through FakeWrite in the global screen, where ExpectShown compares it
// with the same pattern formula shifted by the pan position.
class Store : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  // Declared after dir because its initializer uses dir.path(): members are built in declaration
  // order and destroyed in reverse.
  testing_support::VirtualPc pc{"C=" + dir.path()};
  void SetUp() override {
    options = OptionVariables{};
    options.PAN_MOUSE = false;
    run = RunState{};
    // The whole state is replaced first and the writers are installed after it. The other way
    // round, the reset would wipe the two function pointers.
    graphics = GraphicsState{};
    graphics.writeRow = FakeWrite;
    graphics.clearRow = FakeClear;
  }
  // This also runs after a failed ASSERT. Tests that free and release inside their loops reach it
  // with nothing held, so both calls have to accept being repeated.
  void TearDown() override {
    FreeWindowRow();
    ReleaseStore();
  }
  void Reserve(uint32_t xmsKb, uint32_t emsKb) {
    platform::memory::InitXms(xmsKb);
    platform::memory::InitEms(emsKb);
    ReserveStore();
  }
  void Screen(uint16_t width, uint16_t height, uint16_t bytes) {
    screen = FakeScreen{width, height, bytes, std::vector<uint8_t>(size_t{width} * height * bytes, 0)};
    graphics.screenWidth = width;
    graphics.screenHeight = height;
  }
  // Stores the pattern into every row of the open window.
  void StorePattern() {
    // One buffer serves all rows. Byte i belongs to pixel i / pixelBytes and channel i %
    // pixelBytes: with 3-byte pixels, byte 7 is channel 1 of pixel 2.
    std::vector<uint8_t> row(size_t{imageWindow.storedWidth} * imageWindow.pixelBytes);
    for (uint16_t y = 0; y < imageWindow.storedHeight; ++y) {
      for (size_t i = 0; i < row.size(); ++i)
        row[i] = Pattern(static_cast<uint32_t>(i / imageWindow.pixelBytes), y, static_cast<uint32_t>(i % imageWindow.pixelBytes));
      StoreRow(y, row.data());
    }
  }
  // The screen shows the stored image from (panX, panY) at (left, top).
  void ExpectShown(int16_t left, int16_t top, uint16_t cols, uint16_t rows) {
    for (uint16_t y = 0; y < rows; ++y)
      for (uint16_t x = 0; x < cols; ++x)
        for (uint16_t b = 0; b < screen.bytes; ++b)
          ASSERT_EQ(screen.At(static_cast<uint16_t>(left + x), static_cast<uint16_t>(top + y))[b],
                    Pattern(imageWindow.panX + x, imageWindow.panY + y, b))
              << x << "," << y;
  }
};

// A row takes width * pixelBytes, rounded up to even, and extended memory is filled with whole
// rows first: 1000 KB / 3072 bytes gives 333 rows. With 300 KB and 160 KB at 1024 bytes a row, 300
// + 160 = 460 rows are kept. Where memory is ample, the image height is the limit.
TEST_F(Store, CapacityFillsExtendedThenExpandedMemory) {
  struct Case {
    uint32_t xmsKb, emsKb;
    uint16_t width, height, pixelBytes;
    uint16_t rowBytes, xmsRows, storedRows;
  } cases[] = {
      {1000, 0, 1024, 768, 3, 3072, 333, 333},   // rows from 333 on are not kept
      {1000, 0, 641, 480, 2, 1282, 480, 480},
      {1000, 0, 641, 480, 1, 642, 480, 480},
      {300, 160, 1024, 768, 1, 1024, 300, 460},  // 300 rows in XMS, 160 in EMS
      {300, 1024, 1024, 768, 1, 1024, 300, 768}, // the rest fits in EMS
      {0, 0, 640, 480, 4, 2560, 0, 0},
      {1000, 0, 3, 5, 3, 10, 5, 5},              // odd row lengths round up to even
      {4000, 0, 21842, 100, 3, 65526, 62, 62},   // the widest truecolor row
      {4000, 0, 16382, 10, 4, 65528, 10, 10},    // the widest four-byte row
      {4000, 0, 21843, 10, 3, 0, 0, 0},          // longer rows are never kept
      {4000, 0, 21846, 10, 3, 0, 0, 0},          // (this one's length wrapped to 2)
  };
  for (const auto& c : cases) {
    Reserve(c.xmsKb, c.emsKb);
    OpenImageWindow(c.width, c.height, c.pixelBytes, 800, 600, 0, 0);
    EXPECT_EQ(imageWindow.storeRowBytes, c.rowBytes) << c.width;
    EXPECT_EQ(imageWindow.xmsRows, c.xmsRows) << c.width << "x" << c.pixelBytes;
    EXPECT_EQ(imageWindow.storedRows, c.storedRows) << c.width << "x" << c.pixelBytes;
    // The window row and the store are given up before the next case, because Reserve sets up both
    // drivers anew with other sizes.
    FreeWindowRow();
    ReleaseStore();
  }
}

TEST_F(Store, NoConventionalMemoryMeansNothingStored) {
  Reserve(1000, 0);
  // Conventional memory is used up in 1000-byte blocks until the allocator returns null, which
  // leaves no room for a window row of 3072 bytes. The pointers are kept so the blocks can be
  // freed at the end.
  std::vector<void*> blocks;
  while (void* b = platform::dos::AllocateBytes(1000)) blocks.push_back(b);
  OpenImageWindow(1024, 10, 3, 800, 600, 0, 0);
  EXPECT_EQ(imageWindow.windowRow, nullptr);
  // Extended memory would hold all ten rows, yet the count is 0: without the window row the store
  // is not used.
  EXPECT_EQ(imageWindow.storedRows, 0);
  Screen(800, 600, 3);
  Redraw();  // draws nothing, never crashes
  EXPECT_EQ(screen.pixels[0], 0);
  for (void* b : blocks) platform::dos::FreeBytes(b);
}

// A negative option is a percentage of the view and a positive one is a count of pixels: -25 of
// 800 gives 200. The result is at least 1, as 1 percent of 50 would round down to 0.
TEST_F(Store, PanStepsAndLimits) {
  struct Case {
    int16_t option;
    uint16_t view, step;
  } cases[] = {{-25, 800, 200}, {0, 800, 1}, {8, 800, 8}, {-1, 50, 1}, {-100, 640, 640}};
  for (const auto& c : cases) EXPECT_EQ(PanStep(c.option, c.view), c.step) << c.option << " " << c.view;

  Reserve(1000, 0);
  struct Limit {
    uint16_t width, height, maxX, maxY;
  } limits[] = {{640, 480, 0, 0}, {1000, 300, 360, 0}, {100, 1000, 0, 520}};
  // The limit is the image size less the view size, and 0 when the image is smaller: 1000 - 640 =
  // 360 across, 1000 - 480 = 520 down.
  for (const auto& l : limits) {
    OpenImageWindow(l.width, l.height, 1, 640, 480, 0, 0);
    EXPECT_EQ(imageWindow.maxPanX, l.maxX);
    EXPECT_EQ(imageWindow.maxPanY, l.maxY);
  }
}

TEST_F(Store, RedrawShowsTheStoreAtEveryPanPosition) {
  // Rows across the XMS/EMS border, in a 24-bit and an 8-bit format, with odd
  // pan positions so moves start at odd byte offsets.
  struct Case {
    uint32_t xmsKb, emsKb;
    uint16_t pixelBytes;
    uint16_t panX, panY;
  } cases[] = {{40, 320, 3, 0, 0}, {40, 320, 3, 77, 31}, {40, 320, 3, 100, 60}, {1000, 0, 1, 13, 7}, {10, 100, 1, 99, 3}};
  for (const auto& c : cases) {
    Reserve(c.xmsKb, c.emsKb);
    Screen(101, 40, c.pixelBytes);
    OpenImageWindow(201, 100, c.pixelBytes, 101, 40, 0, 0);
    // Stops the test if the memory sizes no longer hold the image, since the pattern comparison
    // needs every row to be stored.
    ASSERT_EQ(imageWindow.storedRows, 100);
    StorePattern();
    imageWindow.panX = c.panX;
    imageWindow.panY = c.panY;
    Redraw();
    EXPECT_FALSE(imageWindow.redrawPending);
    ExpectShown(0, 0, 101, 40);
    FreeWindowRow();
    ReleaseStore();
  }
}

TEST_F(Store, RepaintGivesWayToAWaitingKeyAndResumes) {
  Reserve(1000, 0);
  Screen(64, 48, 1);
  OpenImageWindow(64, 48, 1, 64, 48, 0, 0);
  StorePattern();
  // The waiting key makes Redraw return early with redrawPending set. The key has to be flushed
  // before ContinueRedraw, which would otherwise give way again.
  platform::input::PutKey({0x13, 'r', 0});
  Redraw();
  EXPECT_TRUE(imageWindow.redrawPending);
  EXPECT_EQ(screen.pixels[0], 0);  // nothing painted yet
  common::FlushKeys();
  ContinueRedraw();
  EXPECT_FALSE(imageWindow.redrawPending);
  ExpectShown(0, 0, 64, 48);
}

TEST_F(Store, SmallImageIsCentredAndTheRestCleared) {
  Reserve(1000, 0);
  Screen(40, 30, 2);
  OpenImageWindow(10, 6, 2, 40, 30, 15, 12);
  StorePattern();
  RefreshScreen();
  ExpectShown(15, 12, 10, 6);
  // The image covers columns 15 to 24 and rows 12 to 17. Four of these points lie directly beside
  // its left, right, bottom and top edges, which catches a clear that is off by one.
  const std::pair<uint16_t, uint16_t> outside[] = {{0, 0}, {14, 12}, {25, 12}, {39, 17}, {20, 18}, {20, 11}};
  for (auto [x, y] : outside) EXPECT_EQ(screen.At(x, y)[0], 0xEE) << x << "," << y;
}

TEST_F(Store, ResizeKeepsTheCentre) {
  Reserve(1000, 0);
  Screen(1000, 1000, 1);
  OpenImageWindow(1000, 1000, 1, 200, 100, 0, 0);
  imageWindow.panX = 300;
  imageWindow.panY = 450;
  // The old centre is (300 + 200 / 2, 450 + 100 / 2). Half the new size is taken off again: 400 -
  // 200 = 200 and 500 - 150 = 350.
  ResizeWindow(400, 300, 0, 0);  // centre (400, 500) stays
  EXPECT_EQ(imageWindow.panX, 200);
  EXPECT_EQ(imageWindow.panY, 350);
  imageWindow.panX = 0;
  // The 400-wide view at 0 has its centre at 200, so a 200-wide view starts at 200 - 100 = 100.
  ResizeWindow(200, 100, 0, 0);
  EXPECT_EQ(imageWindow.panX, 100);
  ResizeWindow(1000, 1000, 0, 0);  // no room to pan: back to 0
  EXPECT_EQ(imageWindow.panX, 0);
  EXPECT_EQ(imageWindow.panY, 0);
}

TEST_F(Store, MagnifierDoublesTheCentre) {
  Reserve(1000, 0);
  Screen(80, 80, 1);
  OpenImageWindow(80, 80, 1, 80, 80, 0, 0);
  StorePattern();
  // Set after the pattern is stored, so the glass affects the painting and not the stored pixels.
  // Each source pixel covers a 2 x 2 block: screen column 33 is x = 3 and shows source column 35 +
  // 1 = 36.
  options.MAGNIFYING_GLASS = true;
  Redraw();
  // n = 10: source square from (35, 35), shown 20 x 20 from (30, 30).
  for (uint16_t y = 0; y < 20; ++y)
    for (uint16_t x = 0; x < 20; ++x)
      ASSERT_EQ(screen.At(30 + x, 30 + y)[0], Pattern(35 + x / 2, 35 + y / 2, 0)) << x << "," << y;
  EXPECT_EQ(screen.At(29, 29)[0], Pattern(29, 29, 0));
}

}  // namespace
}  // namespace viewer
