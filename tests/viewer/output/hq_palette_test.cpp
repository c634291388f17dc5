// The 3-3-2 cube and the high-quality palette: the dithered cube indices, the
// companion file's length and tree checks, the colour map it yields, and the
// converters that use the map.
#include "viewer/output/hq_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/conventional_memory.h"
#include "support/test_support.h"
#include "viewer/decoders/image_info.h"
#include "viewer/output/converters.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

namespace dos = platform::dos;
using Bytes = std::vector<uint8_t>;

// One tree node as its two bytes stand in the companion file. The top two bits of b1 tell the
// kinds apart: 0 to 2 name the component to compare, 3 marks a leaf. b0 is a leaf's palette index
// or the low eight bits of the first child's number.
struct Node {
  uint8_t b0, b1;
};
Node Leaf(uint8_t index) { return {index, 0xC0}; }
// component 0 blue, 1 green, 2 red; children = the pair from index `first`.
Node Inner(int component, int threshold, int first) {
  // The ninth bit of the child number goes into bit 0 of b1, with the threshold (0..31) in bits 1
  // to 5. Inner(2, 15, 509) gives b0 = 0xFD and b1 = 0x80 | 0x1E | 1 = 0x9F.
  return {static_cast<uint8_t>(first & 0xFF), static_cast<uint8_t>(component << 6 | threshold << 1 | (first >> 8 & 1))};
}

// A companion file: palette entry i = (i, 255 - i, 4), then 511 nodes (the
// given ones first, leaves of index 0 after them).
std::string Companion(const std::vector<std::pair<int, Node>>& nodes) {
  // The result is 256 * 3 + 511 * 2 = 1790 bytes long, the length the checks accept. Node numbers
  // in the argument must lie below 511, as they index the tree unchecked.
  std::string file;
  for (int i = 0; i < 256; ++i) {
    file += static_cast<char>(i);
    file += static_cast<char>(255 - i);
    file += static_cast<char>(4);
  }
  std::vector<Node> tree(511, Leaf(0));
  for (const auto& [index, node] : nodes) tree[static_cast<size_t>(index)] = node;
  for (const Node& n : tree) {
    file += static_cast<char>(n.b0);
    file += static_cast<char>(n.b1);
  }
  return file;
}

// The colour's place in the map, equal to its 15-bit word: 5-bit components, red highest, so the
// last index is 32767.
int MapIndex(int r5, int g5, int b5) { return r5 * 1024 + g5 * 32 + b5; }

// The map outlives a single call, so it is freed before and after a test. TearDown runs while pc
// still exists and also when an ASSERT has left the test early.
class HqPalette : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  std::vector<Bytes> rows = std::vector<Bytes>(kRowBuffers, Bytes(64, 0));
  void SetUp() override {
    imageInfo = ImageInfo{};
    output = OutputState{};
    FreeHqMap();
    for (int i = 0; i < kRowBuffers; ++i) output.rowBuffers[static_cast<size_t>(i)] = rows[static_cast<size_t>(i)].data();
  }
  void TearDown() override { FreeHqMap(); }
  // The companion has the image's name with the extension 256, so this one file serves PIC.TGA,
  // PIC.JPG and the others.
  void WriteCompanion(const std::string& contents) { testing_support::WriteHostFile(dir / "PIC.256", contents); }
};

struct CubeCase {
  const char* name;
  uint8_t b, g, r;
  int row, column;
  int index;
};

// An index is R3, G3 and B2 packed as 3-3-2 bits. Mid grey is 100 100 10 = 146 at the three
// parities tried, so the dither offsets there do not move 128 to another level.
TEST_F(HqPalette, CubeIndicesAreDitheredByRowAndColumnParity) {
  const CubeCase cases[] = {
      {"red, even row, even column", 0, 0, 255, 0, 0, 224},
      {"mid grey, even, even", 128, 128, 128, 0, 0, 146},
      {"mid grey, even, odd", 128, 128, 128, 0, 1, 146},
      {"mid grey, odd, even", 128, 128, 128, 1, 0, 146},
      {"white", 255, 255, 255, 1, 1, 255},
      {"black", 0, 0, 0, 1, 1, 0},
  };
  for (const CubeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    imageInfo.colourCode = 280;
    // The row ends at the tested pixel. SetUp does not clear the rows, so pixels left of it may be
    // stale; only the tested column is compared.
    imageInfo.width = static_cast<uint16_t>(c.column + 1);
    uint8_t* p = rows[static_cast<size_t>(c.row)].data() + 3 * c.column;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    TrueTo332();
    EXPECT_EQ(rows[static_cast<size_t>(c.row)][static_cast<size_t>(c.column)], c.index);
  }
}

struct CompanionCase {
  const char* name;
  std::vector<std::pair<int, Node>> nodes;
  int extraBytes;  // appended (> 0) or cut (< 0)
  bool accepted;
};

// A pair starting at 509 uses nodes 509 and 510, the last ones; a pair starting at 510 would need
// node 511. In the lower cycle, node 2 leads to 4 and 4 back to the pair 1, 2. A node reached by
// two paths is no cycle and stays allowed.
TEST_F(HqPalette, CompanionFileIsCheckedBeforeItsTreeIsUsed) {
  const CompanionCase cases[] = {
      {"one leaf", {{0, Leaf(77)}}, 0, true},
      {"one byte appended", {{0, Leaf(77)}}, 1, false},
      {"one byte short", {{0, Leaf(77)}}, -1, false},
      {"children at the last pair", {{0, Inner(2, 15, 509)}, {509, Leaf(1)}, {510, Leaf(2)}}, 0, true},
      {"children beyond node 510", {{0, Inner(2, 15, 510)}}, 0, false},
      {"children far beyond", {{0, Inner(1, 3, 511)}}, 0, false},
      {"cycle to the root", {{0, Inner(2, 15, 1)}, {1, Inner(0, 3, 0)}}, 0, false},
      {"cycle below the root", {{0, Inner(2, 15, 1)}, {2, Inner(1, 7, 3)}, {4, Inner(0, 7, 1)}}, 0, false},
      {"shared subtree", {{0, Inner(2, 15, 1)}, {1, Inner(1, 15, 3)}, {2, Inner(0, 15, 3)}, {3, Leaf(5)}, {4, Leaf(6)}},
       0, true},
  };
  for (const CompanionCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string file = Companion(c.nodes);
    if (c.extraBytes > 0) file += std::string(static_cast<size_t>(c.extraBytes), 'x');
    if (c.extraBytes < 0) file.resize(file.size() - static_cast<size_t>(-c.extraBytes));
    WriteCompanion(file);
    const uint32_t freeBefore = dos::LargestFreeBytes();
    EXPECT_EQ(BuildHqPalette("C:\\PIC.TGA"), c.accepted);
    EXPECT_EQ(output.hqPaletteReady, c.accepted);
    EXPECT_EQ(HqMap() != nullptr, c.accepted);
    // Checked before FreeHqMap below, so a refusal has to give back its memory itself.
    if (!c.accepted) {
      EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
    }
    FreeHqMap();
    EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
  }
}

TEST_F(HqPalette, MissingCompanionOrShortMemoryMeansNoMap) {
  EXPECT_FALSE(BuildHqPalette("C:\\NONE.PNG"));
  WriteCompanion(Companion({{0, Leaf(1)}}));
  // Leaves at most 30000 bytes, less than the 32768 that one byte per 15-bit colour takes.
  void* hog = dos::AllocateBytes(dos::LargestFreeBytes() - 30000);
  ASSERT_NE(hog, nullptr);
  EXPECT_FALSE(BuildHqPalette("C:\\PIC.PNG"));
  EXPECT_EQ(HqMap(), nullptr);
  dos::FreeBytes(hog);
}

TEST_F(HqPalette, OneLeafMapsEveryColourToIt) {
  WriteCompanion(Companion({{0, Leaf(77)}}));
  ASSERT_TRUE(BuildHqPalette("C:\\PIC.JPG"));
  const uint8_t* map = HqMap();
  ASSERT_NE(map, nullptr);
  // The map starts on a 16-byte paragraph boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(map) % 16, 0u);
  EXPECT_EQ(Bytes(map, map + kHqMapBytes), Bytes(kHqMapBytes, 77));
  // The palette is the companion's, in 6-bit values.
  EXPECT_EQ(imageInfo.palette[3 * 200], 50);
  // Entry 200 of the companion is (200, 55, 4); divided by 4 that is 50, 13 and 1.
  EXPECT_EQ(imageInfo.palette[3 * 200 + 1], 13);
  EXPECT_EQ(imageInfo.palette[3 * 200 + 2], 1);
}

TEST_F(HqPalette, TreeSplitsByComponentAndThreshold) {
  // Red up to 15 -> node 1 (green up to 3 -> leaf 10, else leaf 11); red above
  // 15 -> node 2: leaf 20.
  WriteCompanion(Companion({{0, Inner(2, 15, 1)}, {1, Inner(1, 3, 3)}, {2, Leaf(20)}, {3, Leaf(10)}, {4, Leaf(11)}}));
  ASSERT_TRUE(BuildHqPalette("C:\\PIC.BMP"));
  const uint8_t* map = HqMap();
  // A component equal to the threshold takes the first child: red 15 goes to node 1, green 3 on to
  // leaf 10.
  EXPECT_EQ(map[MapIndex(15, 3, 31)], 10);
  EXPECT_EQ(map[MapIndex(15, 4, 0)], 11);
  EXPECT_EQ(map[MapIndex(16, 0, 0)], 20);
  EXPECT_EQ(map[MapIndex(31, 31, 31)], 20);

  // The converters of mode 11 look the map up without dither.
  imageInfo.colourCode = 280;
  imageInfo.width = 3;
  // The low three bits are cut, not rounded: red 127 is still 15, while 128 is 16 and crosses the
  // threshold.
  const Bytes truePixels = {0, 24, 120, 0, 32, 127, 0, 0, 128};  // R5 15 G5 3, R5 15 G5 4, R5 16
  std::copy(truePixels.begin(), truePixels.end(), rows[1].begin());
  TrueToHq();
  EXPECT_EQ(Bytes(rows[1].begin(), rows[1].begin() + 3), (Bytes{10, 11, 20}));
  // A 15-bit word's top bit is not part of the colour.
  imageInfo.colourCode = 271;
  imageInfo.width = 2;
  const Bytes words = {0xFF, 0xFF, 0x63, 0xBC};  // FFFFh, 8000h | R5 15 G5 3 B5 3
  std::copy(words.begin(), words.end(), rows[0].begin());
  HicolorToHq();
  EXPECT_EQ(Bytes(rows[0].begin(), rows[0].begin() + 2), (Bytes{20, 10}));
}

TEST_F(HqPalette, OutputMode11UsesTheMapWhenTheCompanionIsThere) {
  const uint32_t freeBefore = dos::LargestFreeBytes();
  struct ModeCase {
    bool companion;
    uint16_t colourCode;
    StageProc convert;
    uint8_t entry1Red;
  };
  const ModeCase cases[] = {
      {true, 280, TrueToHq, 0},       // companion entry 1 = (1, 254, 4) -> 6-bit red 0
      {true, 271, HicolorToHq, 0},
      {false, 280, TrueTo332, 0},     // cube entry 1: blue level 1
      {false, 271, HicolorTo332, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.companion << " " << c.colourCode);
    SetUp();
    // SetUp pointed these at the fixture's vectors; here BeginOutput is to supply the buffers.
    output.rowBuffers.fill(nullptr);
    // Writing "short" also replaces the companion of an earlier case, and fails by its length, not
    // by being absent.
    testing_support::WriteHostFile(dir / "PIC.256", c.companion ? Companion({{0, Leaf(9)}}) : "short");
    imageInfo.width = imageInfo.height = 4;
    imageInfo.colourCode = c.colourCode;
    imageInfo.bytesPerPixel = c.colourCode == 271 ? 2 : 3;
    imageInfo.bytesPerRow = 4u * imageInfo.bytesPerPixel;
    imageInfo.outputMode = 11;
    output.hqImageName = "C:\\PIC.TGA";
    ASSERT_TRUE(BeginOutput());
    EXPECT_EQ(output.convertRows, c.convert);
    EXPECT_EQ(output.displayColours, 256);
    EXPECT_EQ(imageInfo.palette[3], c.entry1Red);
    // Red of entry 1 is 0 in both palettes, so blue tells them apart: 4 div 4 = 1 in the
    // companion, 63 / 3 = 21 in the cube.
    EXPECT_EQ(imageInfo.palette[5], c.companion ? 1 : 21);
    EndOutput();
    EXPECT_EQ(HqMap(), nullptr);
    EXPECT_FALSE(output.hqPaletteReady);
    EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
  }
}

}  // namespace
}  // namespace viewer
