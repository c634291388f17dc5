// Viewing from the directory screen as a user meets it: Enter on an image,
// the keys that walk the folder and tag, Shift+Enter for the tagged images,
// image maps with their .IDX files, and the "go to new file" prompt. The
// images are solid colours, told apart by the pixel in the screen's middle
// (640x480 truecolor, mode 6).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/lyv_screen.h"
#include "support/test_support.h"

namespace {

using testing_support::Rgb;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// A binary PPM of width x height: the left `split` columns in `left`, the rest in `right`.
std::string Ppm(int width, int height, Rgb left, Rgb right, int split) {
  std::string file = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb& c = x < split ? left : right;
      file += static_cast<char>(c.r);
      file += static_cast<char>(c.g);
      file += static_cast<char>(c.b);
    }
  return file;
}
std::string Solid(Rgb colour) { return Ppm(64, 48, colour, colour, 64); }

const Rgb kRed{200, 0, 0}, kGreen{0, 200, 0}, kBlue{0, 0, 200}, kYellow{200, 200, 0}, kGrey{100, 100, 100};
const Rgb kListBar = testing_support::Grey(11);

class ViewEntries : public testing_support::ScriptedLyv {
 protected:
  TempDir base;
  std::string extraOptions;
  void SetUp() override {
    // The list without file information, images in 640x480 truecolor; the
    // options file on a drive of its own, out of the list.
    WriteHostFile(base / "BASE.INI", "FILE_INFO=OFF\nIMAGE_DESCRIPTION=NONE\n" + extraOptions);
    env["LYV_DRIVES"] += ";E=" + base.path();
    firstArguments.insert(firstArguments.end(), {"/IE:\\BASE", "/6"});
  }
  // The colour in the middle of the screen of each snapshot.
  std::vector<Rgb> Middles(const std::string& script, int expectedExit = 0) {
    std::vector<Snapshot> shots;
    const auto result = Run({}, script, &shots);
    EXPECT_EQ(result.exitCode, expectedExit) << result.err;
    std::vector<Rgb> colours;
    for (const Snapshot& shot : shots) colours.push_back(shot.width == 640 ? shot.At(320, 240) : Rgb{1, 2, 3});
    return colours;
  }
  // The list is on screen (640x480 in the interface mode) with the marker
  // on list row `row` of the first column (right of a tag's mark, left of
  // a short size).
  static bool ListWithMarkerAt(const Snapshot& shot, int row) {
    return shot.width == 640 && shot.At(110, row * 12 + 115) == kListBar;
  }
};

TEST_F(ViewEntries, EnterShowsTheMarkedImageAndTheKeysWalkTheFolder) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  WriteHostFile(dir / "c.txt", "no image");
  WriteHostFile(dir / "d.ppm", Solid(kBlue));
  std::vector<Snapshot> shots;
  auto result = Run({}, "DOWN ENTER SNAP P SNAP N SNAP BACKSPACE SNAP ESC SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].At(320, 240), kGreen);
  EXPECT_EQ(shots[1].At(320, 240), kRed);
  EXPECT_EQ(shots[2].At(320, 240), kGreen);
  EXPECT_EQ(shots[3].At(320, 240), kRed);
  // Esc: the list again, the marker on the image last shown.
  EXPECT_TRUE(ListWithMarkerAt(shots[4], 0));
}

TEST_F(ViewEntries, NOnTheLastImageReturnsWithTheMarkerOnIt) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  std::vector<Snapshot> shots;
  auto result = Run({}, "ENTER N SNAP N SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].At(320, 240), kGreen);
  EXPECT_TRUE(ListWithMarkerAt(shots[1], 1));
}

TEST_F(ViewEntries, SpaceTagsAndShiftEnterShowsOnlyTheTagged) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  WriteHostFile(dir / "c.ppm", Solid(kBlue));
  WriteHostFile(dir / "d.ppm", Solid(kYellow));
  // Space on a, c and d tags them; Space on d, the last, returns to the
  // list with the marker on it. Shift+Enter from a: a, c; Space there
  // untags c and shows d; P skips c; N N from a: d, then the list.
  std::vector<Snapshot> shots;
  auto result =
      Run({}, "ENTER SPACE N SPACE SPACE SNAP HOME SHIFT+ENTER SNAP N SNAP SPACE SNAP P SNAP N N SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_TRUE(ListWithMarkerAt(shots[0], 3));
  EXPECT_EQ(shots[1].At(320, 240), kRed);
  EXPECT_EQ(shots[2].At(320, 240), kBlue);
  EXPECT_EQ(shots[3].At(320, 240), kYellow);
  EXPECT_EQ(shots[4].At(320, 240), kRed);
  EXPECT_TRUE(ListWithMarkerAt(shots[5], 3));
  // The tags stay in the list: a tagged, b and c not.
  const auto tagMark = [&](int row) { return shots[5].At(60, row * 12 + 115); };
  EXPECT_FALSE(tagMark(0) == tagMark(1));
  EXPECT_TRUE(tagMark(1) == tagMark(2));
}

// In a slideshow the next image comes when the delay has passed, also on a
// map, which then leaves for the next file.
TEST_F(ViewEntries, TheSlideshowWalksTheFolder) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  WriteHostFile(dir / "c.ppm", Solid(kBlue));
  WriteHostFile(dir / "b.idx", "*IDX\nA.PPM 0 0 63 47\n");
  WriteHostFile(base / "MAPS.INI", "FILE_EXCLUDE=*.IDX\n");
  firstArguments.insert(firstArguments.end(), {"/IE:\\MAPS", "/S2"});
  std::vector<Snapshot> shots;
  auto result = Run({}, "ENTER WAIT:1000 SNAP WAIT:1500 SNAP WAIT:2500 SNAP WAIT:2500 SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].At(320, 240), kRed);
  EXPECT_EQ(shots[1].At(300, 225), kGreen);  // the map, after 2 s
  EXPECT_EQ(shots[2].At(320, 240), kBlue);   // N on the map: the next file
  EXPECT_TRUE(ListWithMarkerAt(shots[3], 2));  // past the last: the list
}

// With the mouse: the pointer comes back where it was when viewing began.
TEST_F(ViewEntries, ThePointerComesBackWhereItWas) {
  env.erase("LYV_MOUSE");
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  std::vector<Snapshot> shots;
  auto result = Run({}, "MOUSE:300,300 SNAP ENTER SNAP MOVE:50,50 ESC SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[1].At(320, 240), kRed);
  // The pointer's tip at (300, 300) before and after; nothing else there.
  const Rgb black{0, 0, 0};
  EXPECT_FALSE(shots[0].At(301, 302) == black);
  EXPECT_TRUE(shots[2].At(301, 302) == shots[0].At(301, 302));
  EXPECT_TRUE(shots[2].At(351, 352) == black);
}

TEST_F(ViewEntries, ShiftEnterWithNothingTaggedStaysInTheList) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  std::vector<Snapshot> shots;
  auto result = Run({}, "DOWN SNAP SHIFT+ENTER SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[1].rgb == shots[0].rgb);
}

TEST_F(ViewEntries, ShiftEnterFindsATaggedImageBehindTheMarker) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  WriteHostFile(dir / "c.ppm", Solid(kBlue));
  EXPECT_EQ(Middles("SPACE END SHIFT+ENTER SNAP ALT+X"), (std::vector<Rgb>{kRed}));
}

TEST_F(ViewEntries, EscReturnsWithTheListAsItWas) {
  for (int i = 0; i < 40; ++i) WriteHostFile(dir / ("f" + std::to_string(10 + i) + ".ppm"), Solid(kGrey));
  std::vector<Snapshot> shots;
  auto result = Run({}, "RIGHT DOWN SPACE UP SNAP ENTER ESC SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 2u);
  // The list area below the header (whose memory figures are the
  // decoders' to change).
  const size_t listStart = size_t{108} * 640 * 3;
  ASSERT_EQ(shots[1].rgb.size(), shots[0].rgb.size());
  EXPECT_TRUE(std::equal(shots[1].rgb.begin() + listStart, shots[1].rgb.end(), shots[0].rgb.begin() + listStart))
      << "the list changed";
}

TEST_F(ViewEntries, AFileThatIsNoImageEndsTheWalk) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.txt", "no image");
  WriteHostFile(dir / "c.ppm", Solid(kBlue));
  std::vector<Snapshot> shots;
  auto result = Run({}, "ENTER N SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(ListWithMarkerAt(shots[0], 1));  // the marker on the entry that failed
}

TEST_F(ViewEntries, GoToNewFileLeavesThePositionAlone) {
  WriteHostFile(dir / "a.ppm", Solid(kRed));
  WriteHostFile(dir / "b.ppm", Solid(kGreen));
  WriteHostFile(dir / "c.ppm", Solid(kBlue));
  testing_support::MakeHostDirectory(dir / "sub");
  WriteHostFile(dir / "sub/x.ppm", Solid(kYellow));
  // From a (below the folder SUB): F shows SUB\X.PPM; N goes on from a to
  // b. A name that is missing shows b again.
  EXPECT_EQ(Middles("DOWN ENTER f TYPE:sub\\x.ppm ENTER SNAP N SNAP f TYPE:gone.ppm ENTER SNAP ESC ALT+X"),
            (std::vector<Rgb>{kYellow, kGreen, kGreen}));
}

// Image maps: A.PPM with A.IDX; its regions lead to B and C. The index
// files are not listed (unidentified entries are viewed, and one that is no
// image would end a walk).
class ImageMaps : public ViewEntries {
 protected:
  void SetUp() override {
    extraOptions = "FILE_EXCLUDE=*.IDX\n";
    ViewEntries::SetUp();
    WriteHostFile(dir / "a.ppm", Ppm(128, 96, kGrey, kGrey, 128));
    WriteHostFile(dir / "b.ppm", Solid(kGreen));
    WriteHostFile(dir / "c.ppm", Solid(kBlue));
    WriteHostFile(dir / "d.ppm", Solid(kYellow));
  }
};

// The middle of the screen: the 128x96 map lies at (256, 192).
constexpr int kMapLeft = 256, kMapTop = 192;

TEST_F(ImageMaps, TheCrossHairAndTheRegionsInTurn) {
  WriteHostFile(dir / "a.idx", "*IDX\r\nB.PPM 0 0 63 95\r\nc.ppm\t64 0  127 95 \r\n");
  std::vector<Snapshot> shots;
  auto result = Run({}, "ENTER SNAP ENTER SNAP N SNAP N SNAP ENTER SNAP P SNAP ESC SNAP ESC SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 8u);
  // The map with the cross-hair at the middle of the first region (31, 47).
  EXPECT_EQ(shots[0].At(kMapLeft + 100, kMapTop + 20), kGrey);
  EXPECT_FALSE(shots[0].At(kMapLeft + 31, kMapTop + 47) == kGrey);
  // Enter: B; N: C (the next region); N past the last region: the map
  // again, the cross on the region last shown.
  EXPECT_EQ(shots[1].At(320, 240), kGreen);
  EXPECT_EQ(shots[2].At(320, 240), kBlue);
  EXPECT_EQ(shots[3].At(kMapLeft + 31, kMapTop + 47), kGrey);
  EXPECT_FALSE(shots[3].At(kMapLeft + 95, kMapTop + 47) == kGrey);
  EXPECT_EQ(shots[4].At(320, 240), kBlue);
  EXPECT_EQ(shots[5].At(320, 240), kGreen);
  // Esc: back to the map; Esc there: the list, the marker on the map.
  EXPECT_FALSE(shots[6].At(kMapLeft + 31, kMapTop + 47) == kGrey);
  EXPECT_TRUE(ListWithMarkerAt(shots[7], 0));
}

TEST_F(ImageMaps, NAndPLeaveTheMapForTheFolder) {
  WriteHostFile(dir / "b.idx", "*IDX\nC.PPM 0 0 63 47\n");
  // B is the map: N shows C, P the map again, P there A.
  std::vector<Snapshot> shots;
  auto result = Run({}, "DOWN ENTER N SNAP P SNAP P SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].At(320, 240), kBlue);
  EXPECT_EQ(shots[1].At(300, 225), kGreen);
  EXPECT_EQ(shots[2].At(320, 240), kGrey);
}

TEST_F(ImageMaps, PseudoTargetsLeaveForTheNextOrPreviousFile) {
  WriteHostFile(dir / "c.idx", "*IDX\n/+ 0 0 31 47\n/- 32 0 63 47\n");
  // The map C: Enter on the first region ("/+") shows D. Then the second
  // region ("/-"), reached with the cursor keys: B.
  EXPECT_EQ(Middles("END UP ENTER ENTER SNAP ESC END UP ENTER RIGHT RIGHT RIGHT ENTER SNAP ALT+X"),
            (std::vector<Rgb>{kYellow, kGreen}));
}

TEST_F(ImageMaps, ABackslashTargetIsLookedUpOnTheMapsDrive) {
  TempDir other;
  env["LYV_DRIVES"] += ";D=" + other.path();
  testing_support::MakeHostDirectory(other / "pics");
  WriteHostFile(other / "pics/m.ppm", Ppm(128, 96, kGrey, kGrey, 128));
  WriteHostFile(other / "pics/m.idx", "*IDX\n\\X.PPM 0 0 127 95\n");
  WriteHostFile(other / "x.ppm", Solid(kRed));
  WriteHostFile(dir / "x.ppm", Solid(kGreen));  // the same name on C
  std::vector<Snapshot> shots;
  auto result = Run({"D:\\PICS"}, "DOWN ENTER ENTER SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].At(320, 240), kRed);
}

// Index files that are no map: the image is shown plainly (no cross-hair)
// and Enter goes on to the next file.
TEST_F(ImageMaps, AnInvalidIndexShowsAPlainImage) {
  const char* indexes[] = {
      "*IDX\nB.PPM 0 0 63 95\nC.PPM 64 0 127\n",  // a four-field last line
      "*IDX\nB.PPM 0 0 63 95\n\nC.PPM 64 0 127 95\n",  // an empty line
      "IDX\nB.PPM 0 0 63 95\n",                   // no *IDX
      "*IDX\nB.PPM 0 0 63 x5\n",                  // junk
      "*IDX\nB.PPM 0 0 99999999999 95\n",         // a huge number
      "*IDX\nB.PPM 0 0 65536 95\n",               // past 16 bits
      "*IDX\n",                                   // no region
      "\x01\x02\xff\xfe junk\n\x1a",
  };
  for (const char* index : indexes) {
    WriteHostFile(dir / "a.idx", index);
    std::vector<Snapshot> shots;
    auto result = Run({}, "ENTER SNAP ENTER SNAP ALT+X", &shots);
    EXPECT_EQ(result.exitCode, 0) << index << result.err;
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].At(kMapLeft + 31, kMapTop + 47), kGrey) << index;
    EXPECT_EQ(shots[1].At(320, 240), kGreen) << index;  // Enter: the next file, B
  }
}

// A region leading to its own map: every Enter goes one map deeper, up to
// the bound, where the map is shown as a plain image; as many Esc come back.
TEST_F(ImageMaps, AMapLeadingToItselfNestsBoundedly) {
  WriteHostFile(dir / "a.idx", "*IDX\nA.PPM 0 0 127 95\n");
  std::string script = "ENTER";
  for (int i = 0; i < 20; ++i) script += " ENTER";
  script += " SNAP ESC SNAP";
  for (int i = 0; i < 8; ++i) script += " ESC";
  script += " SNAP ALT+X";
  std::vector<Snapshot> shots;
  auto result = Run({}, script, &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].width, 640u);
  EXPECT_TRUE(ListWithMarkerAt(shots[2], 0));
}

TEST_F(ImageMaps, TenThousandRegions) {
  std::string index = "*IDX\r\n";
  for (int i = 0; i < 10000; ++i) index += "C.PPM " + std::to_string(i % 128) + " 0 127 95\r\n";
  index += "B.PPM 0 0 127 95\r\n";
  WriteHostFile(dir / "a.idx", index);
  // The first region holds the cross; its target is C. P: the region before
  // the first: none, back to the map.
  EXPECT_EQ(Middles("ENTER ENTER SNAP P END ENTER SNAP ALT+X"), (std::vector<Rgb>{kBlue, kBlue}));
}

// A big map is fitted to the screen and its regions scaled with it; the
// option is as it was for the images after it.
TEST_F(ImageMaps, ABigMapIsFittedAndItsRegionsScaled) {
  WriteHostFile(dir / "a.ppm", Ppm(1280, 960, kGrey, kGrey, 1280));
  WriteHostFile(dir / "a.idx", "*IDX\nB.PPM 0 0 639 959\nC.PPM 640 0 1279 959\n");
  WriteHostFile(dir / "b.ppm", Ppm(1280, 960, kRed, kGreen, 640));
  std::vector<Snapshot> shots;
  auto result = Run({}, "ENTER SNAP ENTER SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 2u);
  // The first region's middle, (319, 479) in the file, is (159, 239) shown.
  EXPECT_FALSE(shots[0].At(159, 239) == kGrey);
  EXPECT_EQ(shots[0].At(319, 479), kGrey);
  // B is not fitted: its left half fills the screen.
  EXPECT_EQ(shots[1].At(600, 240), kRed);
}

}  // namespace
