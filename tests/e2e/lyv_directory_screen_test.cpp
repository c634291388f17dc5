// The directory screen as a user meets it: lyv started without file names or
// with a folder, driven by the headless host's script, its screen read back
// from snapshots (no mouse pointer unless a test uses the mouse).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "support/test_support.h"
#include "support/lyv_screen.h"

namespace {

using testing_support::MakeHostDirectory;
using testing_support::RunLyv;
using testing_support::TempDir;
using testing_support::WriteHostFile;

using testing_support::Dac;
using testing_support::Grey;
using testing_support::Rgb;
using testing_support::Snapshot;

// The four columns of the list without the file information; its options
// file lies on a drive of its own, out of the list.
class DirectoryScreen : public testing_support::ScriptedLyv {
 protected:
  TempDir base;
  std::string BaseDrive() const { return ";E=" + base.path(); }
  void SetUp() override {
    WriteHostFile(base / "BASE.INI", "FILE_INFO=OFF\n");
    env["LYV_DRIVES"] += BaseDrive();
    firstArguments.push_back("/IE:\\BASE");
  }
};

// Colour roles of the 16-colour interface (grey levels).
const Rgb kPathText16 = Grey(11), kMarkerName16 = Grey(0), kMarkerBar16 = Grey(11), kListName16 = Grey(11);
const Rgb kSwitchValue16 = Grey(11);
// The 256-colour interface: pathText and markerBar are entry 80, (8, 48, 8).
const Rgb kGreen80 = Dac(8, 48, 8);

// The marker bar at list row `row` of column `column` (file information off).
bool MarkerAt(const Snapshot& shot, int column, int row, Rgb bar) {
  return shot.At(column * 159 + 5 + 150, row * 12 + 114 + 1) == bar;
}

TEST_F(DirectoryScreen, NoNamesOpensTheWorkingFolder) {
  WriteHostFile(dir / "a.jpg", "x");
  std::vector<Snapshot> shots;
  auto result = Run({}, "SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  ASSERT_EQ(shots[0].width, 640u);
  ASSERT_EQ(shots[0].height, 480u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\", kPathText16));
  // The title, centred on x = 288 at y = 6 in colour 15.
  const std::string title = "LYV/386 1.6c";
  EXPECT_TRUE(shots[0].TextAt(288 - 4 * int(title.size()), 6, title, Grey(15)));
  // The first entry under the marker, its name in markerName.
  EXPECT_TRUE(MarkerAt(shots[0], 0, 0, kMarkerBar16));
  EXPECT_TRUE(shots[0].TextAt(5, 114, "A.JPG", kMarkerName16));
}

TEST_F(DirectoryScreen, AFolderNamedAloneOpensIt) {
  MakeHostDirectory(dir / "pics");
  WriteHostFile(dir / "pics/b.gif", "x");
  for (const std::string& argument : {dir / "pics", std::string("C:\\PICS"), std::string("C:\\PICS\\"),
                                      std::string("pics")}) {
    std::vector<Snapshot> shots;
    auto result = Run({argument}, "SNAP ALT+X", &shots);
    EXPECT_EQ(result.exitCode, 0) << argument << result.err;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\PICS\\", kPathText16)) << argument;
    // ".." first, then the file.
    EXPECT_TRUE(shots[0].TextAt(5, 126, "B.GIF", kListName16)) << argument;
  }
}

TEST_F(DirectoryScreen, InterfaceIn256Colours) {
  UseIni("INTERFACE_256_COLORS=ON\n");
  WriteHostFile(dir / "a.jpg", "x");
  std::vector<Snapshot> shots;
  auto result = Run({"/Imy"}, "SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\", kGreen80));
  EXPECT_TRUE(MarkerAt(shots[0], 0, 0, kGreen80));
  // The outer frame's corner: ramp 16 at level 15, (60, 45, 0).
  EXPECT_EQ(shots[0].At(0, 0), Dac(60, 45, 0));
}

TEST_F(DirectoryScreen, BackspaceLandsOnTheFolderLeft) {
  for (const char* name : {"pics", "pics/aaa", "pics/trips", "pics/zzz"}) MakeHostDirectory(dir / name);
  std::vector<Snapshot> shots;
  auto result = Run({"C:\\PICS\\TRIPS"}, "BACKSPACE SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\PICS\\", kPathText16));
  // "..", AAA, TRIPS, ZZZ: the marker on the third row.
  EXPECT_TRUE(MarkerAt(shots[0], 0, 2, kMarkerBar16));
  EXPECT_TRUE(shots[0].TextAt(5, 138, "TRIPS", kMarkerName16));
}

TEST_F(DirectoryScreen, EnterOpensAFolderAndBackspaceAtTheRootDoesNothing) {
  MakeHostDirectory(dir / "sub");
  std::vector<Snapshot> shots;
  auto result = Run({}, "BACKSPACE SNAP ENTER SNAP ENTER SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\", kPathText16));
  EXPECT_TRUE(shots[1].TextAt(6, 94, "C:\\SUB\\", kPathText16));
  // Enter on ".." is the parent, the marker back on SUB.
  EXPECT_TRUE(shots[2].TextAt(6, 94, "C:\\", kPathText16));
  EXPECT_TRUE(shots[2].TextAt(5, 114, "SUB", kMarkerName16));
}

TEST_F(DirectoryScreen, DriveChangeAndBackReturnsToTheSameEntry) {
  TempDir other;
  env["LYV_DRIVES"] = "C=" + dir.path() + ";D=" + other.path() + BaseDrive();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) WriteHostFile(dir / name, "x");
  WriteHostFile(other / "z.gif", "x");
  std::vector<Snapshot> shots;
  auto result = Run({}, "DOWN DOWN SHIFT+D SNAP SHIFT+C SNAP SHIFT+Q SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "D:\\", kPathText16));
  EXPECT_TRUE(shots[0].TextAt(5, 114, "Z.GIF", kMarkerName16));
  EXPECT_TRUE(shots[1].TextAt(6, 94, "C:\\", kPathText16));
  EXPECT_TRUE(MarkerAt(shots[1], 0, 2, kMarkerBar16));
  EXPECT_TRUE(shots[1].TextAt(5, 138, "C.JPG", kMarkerName16));
  // An unmapped drive changes nothing.
  EXPECT_TRUE(shots[2].TextAt(6, 94, "C:\\", kPathText16));
  EXPECT_TRUE(MarkerAt(shots[2], 0, 2, kMarkerBar16));
}

TEST_F(DirectoryScreen, JumpWrapsToTheFirstMatch) {
  for (const char* name : {"apple.jpg", "kiwi.jpg", "zoo.jpg"}) WriteHostFile(dir / name, "x");
  std::vector<Snapshot> shots;
  auto result = Run({}, "CTRL+PGDN SNAP a SNAP k SNAP q SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_TRUE(MarkerAt(shots[0], 0, 2, kMarkerBar16));
  EXPECT_TRUE(MarkerAt(shots[1], 0, 0, kMarkerBar16));
  EXPECT_TRUE(MarkerAt(shots[2], 0, 1, kMarkerBar16));
  EXPECT_TRUE(MarkerAt(shots[3], 0, 1, kMarkerBar16));  // no Q: it stays
}

TEST_F(DirectoryScreen, PagingWithTwoHundredFiles) {
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.jpg", i);
    WriteHostFile(dir / name, "x");
  }
  std::vector<Snapshot> shots;
  auto result = Run({}, "RIGHT SNAP PGDN SNAP PGDN SNAP PGUP SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_TRUE(MarkerAt(shots[0], 1, 0, kMarkerBar16));
  EXPECT_TRUE(shots[0].TextAt(164, 114, "F030.JPG", kMarkerName16));
  // Page 2 keeps the row: entry 150.
  EXPECT_TRUE(MarkerAt(shots[1], 1, 0, kMarkerBar16));
  EXPECT_TRUE(shots[1].TextAt(164, 114, "F150.JPG", kMarkerName16));
  EXPECT_TRUE(shots[1].TextAt(5, 114, "F120.JPG", kListName16));
  // On the last page: the last entry (row 19 of the third column).
  EXPECT_TRUE(MarkerAt(shots[2], 2, 19, kMarkerBar16));
  EXPECT_TRUE(shots[2].TextAt(323, 114 + 19 * 12, "F199.JPG", kMarkerName16));
  EXPECT_TRUE(MarkerAt(shots[3], 2, 19, kMarkerBar16));
  EXPECT_TRUE(shots[3].TextAt(323, 114 + 19 * 12, "F079.JPG", kMarkerName16));
}

TEST_F(DirectoryScreen, ShiftedSymbolsReachTheirToggles) {
  WriteHostFile(dir / "a.jpg", "x");
  std::vector<Snapshot> shots;
  // "$" and "#" need Shift on a main keyboard.
  auto result = Run({}, "SNAP $ SNAP # SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(shots[0].TextAt(424, 48, "off", kSwitchValue16));
  EXPECT_TRUE(shots[1].TextAt(424, 48, "on", kSwitchValue16));
  EXPECT_TRUE(shots[1].TextAt(424, 60, "off", kSwitchValue16));
  EXPECT_TRUE(shots[2].TextAt(424, 60, "on", kSwitchValue16));
}

TEST_F(DirectoryScreen, PlusAndMinusChangeTheModeShown) {
  WriteHostFile(dir / "a.jpg", "x");
  std::vector<Snapshot> shots;
  auto result = Run({}, "SNAP + SNAP - - SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  const Rgb modeLine = Grey(11);
  EXPECT_TRUE(shots[0].TextAt(6, 82, "320\x02" "200, 16 colors", modeLine));
  EXPECT_TRUE(shots[1].TextAt(6, 82, "640\x02" "480, 16 colors", modeLine));
  EXPECT_TRUE(shots[2].TextAt(6, 82, "320\x02" "200, 16 colors", modeLine));  // not below the first
}

TEST_F(DirectoryScreen, TheMarkerFollowsThePointer) {
  env.erase("LYV_MOUSE");
  UseIni("FOLLOW_MOUSE=ON\n");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteHostFile(dir / name, "x");
  std::vector<Snapshot> shots;
  // F12 has no action: it only lets a pass of the loop see the pointer.
  auto result = Run({"/Imy"}, "MOUSE:40,140 F12 SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(MarkerAt(shots[0], 0, 2, kMarkerBar16));
}

TEST_F(DirectoryScreen, ClickWithCursorReturnEntersTheFolderClicked) {
  env.erase("LYV_MOUSE");
  UseIni("MENU_MOUSE_BUTTON_LEFT=CURSOR+RETURN\n");
  for (const char* name : {"one", "two"}) MakeHostDirectory(dir / name);
  std::vector<Snapshot> shots;
  // Row 1 is TWO.
  auto result = Run({"/Imy"}, "MOUSE:40,132 CLICK:L SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\TWO\\", kPathText16));
}

TEST_F(DirectoryScreen, ClickInThe256ColourInterface) {
  // The driver runs eight units a pixel there; MOUSE still names a pixel.
  env.erase("LYV_MOUSE");
  UseIni("INTERFACE_256_COLORS=ON\nMENU_MOUSE_BUTTON_LEFT=MOVE+RETURN\n");
  for (const char* name : {"one", "two", "three"}) MakeHostDirectory(dir / name);
  std::vector<Snapshot> shots;
  // Rows: ONE, THREE, TWO; the click lands on row 2.
  auto result = Run({"/Imy"}, "MOUSE:100,145 CLICK:L SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\TWO\\", kGreen80));
}

TEST_F(DirectoryScreen, HelpPagesShowAndAltXOnThemEnds) {
  struct Page {
    const char* key;
    int titleX, titleY;
    std::string title;
  };
  const Page pages[] = {
      {"F1", 320 - 4 * 29, 78, "Keys in the directory screen:"},
      {"?", 184, 150, "Keys while viewing an image:"},
  };
  for (const Page& page : pages) {
    std::vector<Snapshot> shots;
    auto result = Run({}, std::string(page.key) + " SNAP ALT+X", &shots);
    EXPECT_EQ(result.exitCode, 0) << page.key << result.err;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].TextAt(page.titleX, page.titleY, page.title, Grey(15))) << page.key;
  }
  // Any other key closes the page and the screen goes on.
  std::vector<Snapshot> shots;
  auto result = Run({}, "F1 SPACE SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].TextAt(6, 94, "C:\\", kPathText16));
}

TEST_F(DirectoryScreen, AWideFolderListsAndEnds) {
  // Names of every kind: long, with blanks, non-ASCII, case twins; a FIFO.
  for (const char* name : {"a very long name.jpeg", "photo.jpeg", "x y.gif", "\xc3\xa9t\xc3\xa9.png", "a.jpg",
                           "A.JPG", ".hidden"})
    WriteHostFile(dir / name, "x");
  MakeHostDirectory(dir / "locked");
  ASSERT_EQ(system(("mkfifo '" + dir / "pipe" + "' && chmod 000 '" + dir / "locked" + "'").c_str()), 0);
  auto result = Run({}, "ENTER END ENTER ENTER ALT+X");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(system(("chmod 755 '" + dir / "locked" + "'").c_str()), 0);
}

}  // namespace
