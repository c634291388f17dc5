// The index files of image maps: which files make a map, and which regions
// they give; the regions' memory.
#include "viewer/ui/map_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dos/conventional_memory.h"
#include "support/test_support.h"

namespace viewer {
namespace {

using testing_support::TempDir;
using testing_support::WriteHostFile;

// Tests index reading at two levels. Single lines go straight to ParseRegionLine, while whole
// files are written into a temporary host directory and read back through drive C of a virtual PC.
// The fixture holds one MapRegions object per test, so several reads in a test follow each other
// on it with no Free between them. The last two tests watch the DOS arena's largest free block to
// see that region memory is taken, and given back after Free or a failed read.
struct LineCase {
  const char* line;
  bool valid;
  // Not compared when valid is false, and neither is box.
  const char* target;
  // In the order x1, y1, x2, y2.
  std::array<uint16_t, 4> box;
};

class RegionLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RegionLineTest, FiveFieldsAfterTheBlanksAreNormalised) {
  const LineCase& c = GetParam();
  // No valid case expects "old" or four nines, so a parse that succeeds without writing its
  // outputs fails here.
  std::string target = "old";
  std::array<uint16_t, 4> box{9, 9, 9, 9};
  ASSERT_EQ(ParseRegionLine(c.line, target, box), c.valid) << c.line;
  if (!c.valid) return;
  EXPECT_EQ(target, c.target);
  EXPECT_EQ(box, c.box);
}

// A $ starts a hexadecimal number, so $10 gives 16 and $FFFF gives 65535. Targets keep their case.
// The long T name has 79 characters and is accepted; one more X makes 80 and the line is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegionLineTest,
    ::testing::Values(LineCase{"B.GIF 1 2 3 4", true, "B.GIF", {1, 2, 3, 4}},
                      LineCase{"\t  b.gif\t\t10   20 30\t40  ", true, "b.gif", {10, 20, 30, 40}},
                      LineCase{"/+ 0 0 65535 65535", true, "/+", {0, 0, 65535, 65535}},
                      LineCase{"\\PICS\\X.JPG $10 +2 0 $FFFF", true, "\\PICS\\X.JPG", {16, 2, 0, 65535}},
                      LineCase{"B.GIF 1 2 3", false, "", {}},             // four fields
                      LineCase{"B.GIF 1 2 3 4 5", false, "", {}},         // six
                      LineCase{"", false, "", {}},                        // empty
                      LineCase{"   \t ", false, "", {}},                  // blanks only
                      LineCase{"B.GIF 1 2 3 x", false, "", {}},           // junk
                      LineCase{"B.GIF 1 2 3 4x", false, "", {}},
                      LineCase{"B.GIF 1.5 2 3 4", false, "", {}},
                      LineCase{"B.GIF -1 2 3 4", false, "", {}},          // below 0
                      LineCase{"B.GIF 1 2 3 65536", false, "", {}},       // past 16 bits
                      LineCase{"B.GIF 1 2 3 99999999999999999999", false, "", {}},
                      LineCase{"B.GIF 1 2 3 $", false, "", {}},
                      LineCase{"B.GIF\x01 1 2 3 4", true, "B.GIF\x01", {1, 2, 3, 4}},
                      LineCase{"T123456789012345678901234567890123456789012345678901234567890123456789012345678 0 0 1 1", true,
                               "T123456789012345678901234567890123456789012345678901234567890123456789012345678",
                               {0, 0, 1, 1}},
                      LineCase{"T123456789012345678901234567890123456789012345678901234567890123456789012345678X 0 0 1 1", false,
                               "", {}}));  // a target of 80 characters

class MapIndexTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<testing_support::VirtualPc> pc;
  MapRegions regions;
  void SetUp() override { pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path()); }
  // Runs while pc still exists, since the regions live in its DOS memory. Some tests never read a
  // file or have already freed, so Free must also work on an empty object.
  void TearDown() override { regions.Free(); }
  bool Read(const std::string& contents) {
    WriteHostFile(dir / "MAP.IDX", contents);
    return regions.Read("C:\\MAP.IDX");
  }
};

// Only a dot in the last path part starts an extension: the one in PICS.D stays and .IDX is
// appended to WORLD.
TEST_F(MapIndexTest, IndexPathBesideTheImage) {
  EXPECT_EQ(MapIndexPath("C:\\PICS\\WORLD.GIF"), "C:\\PICS\\WORLD.IDX");
  EXPECT_EQ(MapIndexPath("C:\\PICS.D\\WORLD"), "C:\\PICS.D\\WORLD.IDX");
}

TEST_F(MapIndexTest, WholeFiles) {
  struct FileCase {
    const char* contents;
    int regions;  // -1: no map
  };
  // One bad line refuses the whole file, even when good regions come before it.
  const FileCase cases[] = {
      {"*IDX\r\nA.GIF 0 0 9 9\r\nB.GIF 10 0 19 9\r\n", 2},
      {"*IDX map of the world\nA.GIF 0 0 9 9", 1},         // no line end at the end
      {"*IDX\nA.GIF 0 0 9 9\n\x1a" "junk after Ctrl-Z\n", 1},
      {"*IDX\nA.GIF 0 0 9 9\nB.GIF 10 0 19\n", -1},        // the last line has four fields
      {"*IDX\nA.GIF 0 0 9 9\n\nB.GIF 10 0 19 9\n", -1},    // an empty line
      {"*IDX\nA.GIF 0 0 9 9\n\n", -1},                     // an empty last line
      {"*IDX\n", -1},                                      // no region
      {"", -1},
      {"*idx\nA.GIF 0 0 9 9\n", -1},
      {" *IDX\nA.GIF 0 0 9 9\n", -1},
      {"IDX\nA.GIF 0 0 9 9\n", -1},
      {"*IDX\nA.GIF 0 0 9 99999\n", -1},
      {"\xff\xfe\x00\x01 binary", -1},
  };
  for (const FileCase& c : cases) {
    EXPECT_EQ(Read(c.contents) ? regions.Count() : -1, c.regions) << c.contents;
  }
}

TEST_F(MapIndexTest, ALineLongerThanATextIsNoRegion) {
  // The five fields within 255 characters, blanks after them beyond.
  EXPECT_TRUE(Read("*IDX\nA.GIF 0 0 9 9" + std::string(200, ' ') + "\n"));
  // The fields take 13 characters, so this line has 313, against 213 in the one accepted above.
  EXPECT_FALSE(Read("*IDX\nA.GIF 0 0 9 9" + std::string(300, ' ') + "\n"));
}

TEST_F(MapIndexTest, MissingOrUnreadable) {
  EXPECT_FALSE(regions.Read("C:\\NONE.IDX"));
  testing_support::MakeHostDirectory(dir / "DIR.IDX");
  EXPECT_FALSE(regions.Read("C:\\DIR.IDX"));
}

TEST_F(MapIndexTest, RegionsInFileOrderFoundFirstFirst) {
  ASSERT_TRUE(Read("*IDX\nBIG.GIF 0 0 99 99\nSMALL.GIF 10 10 20 20\nLAST.GIF 100 0 100 0\n"));
  ASSERT_EQ(regions.Count(), 3);
  EXPECT_EQ(regions.Target(0), "BIG.GIF");
  EXPECT_EQ(regions.Target(2), "LAST.GIF");
  EXPECT_EQ(regions.Find(15, 15), 0);  // both hold it: the first in the file
  EXPECT_EQ(regions.Find(100, 0), 2);  // edges are inside
  // LAST.GIF covers the single point (100, 0) and BIG.GIF ends at x = 99, so nothing holds this
  // one.
  EXPECT_EQ(regions.Find(100, 1), -1);
  EXPECT_EQ(regions.Find(-1, 0), -1);
}

TEST_F(MapIndexTest, ScaledWithThirtyTwoBitProducts) {
  ASSERT_TRUE(Read("*IDX\nA.GIF 0 0 65535 1000\nB.GIF 1279 959 1279 959\n"));
  // Each pair is new size, then old size. The product comes before the division and the fraction
  // is dropped: 65535 * 640 / 1280 = 32767.5 gives 32767, and 1279 gives 639.
  regions.Scale(640, 1280, 480, 960);
  EXPECT_EQ(regions.At(0).x2, 32767);
  EXPECT_EQ(regions.At(0).y2, 500);
  EXPECT_EQ(regions.At(1).x1, 639);
  EXPECT_EQ(regions.At(1).y1, 479);
}

TEST_F(MapIndexTest, TenThousandRegionsFromTheArena) {
  std::string index = "*IDX\r\n";
  // Region i is the single column x = i, so Find(5000, 5) has just one right answer.
  for (int i = 0; i < 10000; ++i) index += "R" + std::to_string(i) + ".GIF " + std::to_string(i) + " 0 " +
                                           std::to_string(i) + " 9\r\n";
  const uint32_t before = platform::dos::LargestFreeBytes();
  ASSERT_TRUE(Read(index));
  EXPECT_EQ(regions.Count(), 10000);
  EXPECT_EQ(regions.Target(9999), "R9999.GIF");
  EXPECT_EQ(regions.Find(5000, 5), 5000);
  EXPECT_LT(platform::dos::LargestFreeBytes(), before);
  regions.Free();
  EXPECT_EQ(platform::dos::LargestFreeBytes(), before);
}

TEST_F(MapIndexTest, RegionsThatDoNotFitMakeNoMap) {
  std::string index = "*IDX\r\n";
  for (int i = 0; i < 10000; ++i) index += "R" + std::to_string(i) + ".GIF 0 0 9 9\r\n";
  // Leave less room than the regions need.
  void* hog = platform::dos::AllocateBytes(platform::dos::LargestFreeBytes() - 50000);
  ASSERT_NE(hog, nullptr);
  // Taken with the hog in place, so a failed read must return whatever it had allocated. The 50000
  // bytes left are 5 per region, while four 16-bit edges alone need 8.
  const uint32_t before = platform::dos::LargestFreeBytes();
  EXPECT_FALSE(Read(index));
  EXPECT_EQ(regions.Count(), 0);
  EXPECT_EQ(platform::dos::LargestFreeBytes(), before);
  platform::dos::FreeBytes(hog);
  // With the room back, the same object reads the same file, so the failure left nothing behind
  // that blocks a later read.
  EXPECT_TRUE(Read(index));
}

}  // namespace
}  // namespace viewer
