// Viewing from the directory list without the decoders: the walk to the
// next and previous viewable entry, the keys of the viewing loop and of
// image maps, with ShowImage standing in for showing (it records the name
// and opens an image window of its size).
#include "viewer/ui/view_entries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/timer.h"
#include "support/test_support.h"
#include "support/ui_screen.h"
#include "viewer/display/image_store.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/image_map.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using testing_support::TempDir;
using testing_support::WriteHostFile;

struct Shown {
  std::string name;
  bool fitToScreen;
  int depth;
};
std::vector<Shown> shown;

// Every file shows except those named *.BAD; an image of 128x96.
bool FakeShowImage(const std::string& name) {
  shown.push_back({name, options.FIT_TO_SCREEN, MapDepth()});
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".BAD") == 0) return false;
  output.sourceWidth = 128;
  output.sourceHeight = 96;
  OpenImageWindow(128, 96, 1, 640, 480, 0, 0);
  return true;
}

std::vector<std::string> ShownNames() {
  std::vector<std::string> names;
  for (const Shown& s : shown) names.push_back(s.name);
  return names;
}

class ViewEntriesTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<testing_support::VirtualPc> pc;

  // The list of C:\ from the files named (sorted by name), the marker on
  // the first (index files known as no images); input is the headless
  // script.
  void List(const std::vector<std::string>& files, const std::string& input = "") {
    for (const std::string& file : files) WriteHostFile(dir / file, "x");
    pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path(), input);
    testing_support::SetUiScreen(true);
    options.USE_MOUSE = false;
    options.FILE_INFO = false;
    run.ShowImage = FakeShowImage;
    listState = ListState{};
    currentDir = "C:\\";
    ReadDirectoryList(0, "");
    // Index files as the file information knows them: no images.
    for (DirEntry* e = listState.dirList; e; e = e->next)
      if (std::string_view(e->name).ends_with(".IDX")) e->kind = kKindNotImage;
    shown.clear();
  }
  void TearDown() override {
    FreeDirectoryList();
    listState = ListState{};
  }
  static DirEntry& Entry(int index) { return *EntryAt(index); }
  static void Tag(int index) { Entry(index).infoBits |= kEntryTagged; }
  static void Kind(int index, uint8_t kind) { Entry(index).kind = kind; }
};

// Entries A..F: B a directory, D not an image; tags on C and F.
struct WalkCase {
  int from;
  bool forward, tagOnly;
  int to;  // -1: none, the marker stays
};

class ViewableWalk : public ViewEntriesTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ViewableWalk, SkipsFoldersFilesThatAreNoImageAndUntaggedInTaggedMode) {
  const WalkCase& c = GetParam();
  List({"A.GIF", "B.GIF", "C.GIF", "D.TXT", "E.GIF", "F.GIF"});
  Kind(1, kKindDirectory);
  Kind(3, kKindNotImage);
  Tag(2);
  Tag(5);
  MoveMarkerTo(c.from);
  const bool found = c.forward ? NextViewable(c.tagOnly) : PreviousViewable(c.tagOnly);
  EXPECT_EQ(found, c.to >= 0);
  EXPECT_EQ(listState.currentIndex, c.to >= 0 ? c.to : c.from);
  EXPECT_EQ(listState.current, EntryAt(listState.currentIndex));
}

INSTANTIATE_TEST_SUITE_P(Walks, ViewableWalk,
                         ::testing::Values(WalkCase{0, true, false, 2},    // B (a folder) is skipped
                                           WalkCase{2, true, false, 4},    // D (no image) too
                                           WalkCase{5, true, false, -1},   // the last
                                           WalkCase{4, false, false, 2},
                                           WalkCase{2, false, false, 0},
                                           WalkCase{0, false, false, -1},  // the first
                                           WalkCase{0, true, true, 2},     // tagged: C
                                           WalkCase{2, true, true, 5},     // then F
                                           WalkCase{5, true, true, -1},
                                           WalkCase{5, false, true, 2},
                                           WalkCase{2, false, true, -1},   // A is not tagged
                                           WalkCase{3, true, true, 5}));   // from D

TEST_F(ViewEntriesTest, EnterAndTheWalkingKeys) {
  List({"A.GIF", "B.GIF", "C.GIF"}, "N SPACE P BACKSPACE BACKSPACE");
  ViewFromList(false);
  // A, B (N), C (Space tags B), B (P), A (Backspace); Backspace on the
  // first ends the loop with the marker on it.
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"C:\\A.GIF", "C:\\B.GIF", "C:\\C.GIF", "C:\\B.GIF", "C:\\A.GIF"}));
  EXPECT_EQ(listState.currentIndex, 0);
  EXPECT_NE(Entry(1).infoBits & kEntryTagged, 0);
  EXPECT_EQ(Entry(0).infoBits & kEntryTagged, 0);
}

TEST_F(ViewEntriesTest, NothingForAFileThatIsNoImage) {
  List({"A.TXT"}, "ESC");
  Kind(0, kKindNotImage);
  ViewFromList(false);
  EXPECT_TRUE(shown.empty());
}

TEST_F(ViewEntriesTest, UnidentifiedEntriesAreViewedAndOneThatFailsEndsTheLoop) {
  List({"A.GIF", "B.BAD", "C.GIF"}, "N N");
  ASSERT_EQ(Entry(1).kind, kKindUnidentified);
  ViewFromList(false);
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"C:\\A.GIF", "C:\\B.BAD"}));
  EXPECT_EQ(listState.currentIndex, 1);  // the marker on the entry that failed
}

TEST_F(ViewEntriesTest, ShiftEnterWithNoTaggedImageBeepsAndStays) {
  List({"A.GIF", "B.GIF"});
  options.ERROR_BEEP = true;
  MoveMarkerTo(1);
  platform::input::ClearSpeakerLog();
  ViewFromList(true);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(platform::input::SpeakerLog().empty());
  EXPECT_EQ(listState.currentIndex, 1);
}

TEST_F(ViewEntriesTest, ShiftEnterLooksBehindTheMarkerToo) {
  List({"A.GIF", "B.GIF", "C.GIF"}, "N");
  Tag(0);
  MoveMarkerTo(2);
  ViewFromList(true);
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"C:\\A.GIF"}));
  EXPECT_EQ(listState.currentIndex, 0);
}

TEST_F(ViewEntriesTest, GoToNewFileKeepsThePosition) {
  List({"A.GIF", "B.GIF"}, "f TYPE:OTHER.BAD ENTER ESC");
  ViewFromList(false);
  // The typed name fails: the current entry again.
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"C:\\A.GIF", "C:\\OTHER.BAD", "C:\\A.GIF"}));
  EXPECT_EQ(listState.currentIndex, 0);
}

TEST_F(ViewEntriesTest, AltXStops) {
  List({"A.GIF", "B.GIF"}, "ALT+X");
  ViewFromList(false);
  EXPECT_TRUE(run.stopRequested);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ViewEntriesTest, MapsAreFittedForTheirCallOnly) {
  WriteHostFile(dir / "A.IDX", "*IDX\nB.GIF 0 0 127 95\n");
  List({"A.GIF", "B.GIF", "C.GIF"}, "ENTER ESC N ESC");
  options.FIT_TO_SCREEN = false;
  ViewFromList(false);
  // The map A; Enter: B; Esc: the map again; N: the next file, B.
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"C:\\A.GIF", "C:\\B.GIF", "C:\\A.GIF", "C:\\B.GIF"}));
  EXPECT_TRUE(shown[0].fitToScreen);
  EXPECT_FALSE(shown[1].fitToScreen);
  EXPECT_TRUE(shown[2].fitToScreen);
  EXPECT_FALSE(shown[3].fitToScreen);
  EXPECT_FALSE(options.FIT_TO_SCREEN);
  EXPECT_EQ(MapDepth(), 0);
}

TEST_F(ViewEntriesTest, AMapLeadingToItselfNestsNoDeeperThanTheBound) {
  WriteHostFile(dir / "A.IDX", "*IDX\nA.GIF 0 0 127 95\n");
  std::string input;
  for (int i = 0; i < 3 * kMaxMapDepth; ++i) input += "ENTER ";
  for (int i = 0; i <= kMaxMapDepth; ++i) input += "ESC ";
  List({"A.GIF"}, input);
  ViewFromList(false);
  int deepest = 0;
  for (const Shown& s : shown) deepest = std::max(deepest, s.depth);
  EXPECT_EQ(deepest, kMaxMapDepth);
  EXPECT_EQ(MapDepth(), 0);
  EXPECT_FALSE(run.stopRequested);
}

TEST_F(ViewEntriesTest, RegionsWalkAndPseudoTargets) {
  WriteHostFile(dir / "B.IDX", "*IDX\nX.GIF 0 0 9 9\nY.BAD 10 0 19 9\nZ.GIF 20 0 29 9\n/+ 30 0 39 9\n");
  // The map B; Enter on the first region: X; N: Y fails, back to the map,
  // the cross on Y; Right Right... to the fourth region's middle: "/+" is C.
  List({"A.GIF", "B.GIF", "C.GIF"}, "ENTER N RIGHT RIGHT ENTER ESC");
  MoveMarkerTo(1);
  ViewFromList(false);
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"C:\\B.GIF", "C:\\X.GIF", "C:\\Y.BAD", "C:\\B.GIF", "C:\\C.GIF"}));
  EXPECT_EQ(listState.currentIndex, 3);  // A, B, B.IDX, C
}

struct TargetCase {
  const char* map;
  const char* target;
  const char* path;
};

TEST(RegionTargetPath, AfterTheDriveTheDirectoryOrAsGiven) {
  const TargetCase cases[] = {
      {"D:\\MAPS\\WORLD.GIF", "\\PICS\\X.JPG", "D:\\PICS\\X.JPG"},
      {"d:\\MAPS\\WORLD.GIF", "\\X.JPG", "D:\\X.JPG"},
      {"D:\\MAPS\\WORLD.GIF", "C:X.JPG", "C:X.JPG"},
      {"D:\\MAPS\\WORLD.GIF", "C:\\X.JPG", "C:\\X.JPG"},
      {"D:\\MAPS\\WORLD.GIF", "SUB\\X.JPG", "D:\\MAPS\\SUB\\X.JPG"},
      {"D:\\MAPS\\WORLD.GIF", "/+", "D:\\MAPS\\/+"},
  };
  for (const TargetCase& c : cases) EXPECT_EQ(RegionTargetPath(c.map, c.target), c.path) << c.target;
}

TEST(RunImageMap, PseudoTargets) {
  EXPECT_EQ(RunImageMap("C:\\MAPS\\/+"), kMapPseudoNext);
  EXPECT_EQ(RunImageMap("/-"), kMapPseudoPrevious);
  EXPECT_EQ(RunImageMap("C:\\A/x"), kMapNone);
  EXPECT_EQ(RunImageMap("C:\\A/"), kMapNone);
}

}  // namespace
}  // namespace viewer
