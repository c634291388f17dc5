// Alt+E as a user meets it: lyv in a folder, a description typed into the
// dialog and stored; DESCRIPT.ION's bytes afterwards and the screen read
// back from snapshots, with the file information off (four columns stay)
// and on (the description column appears), and a store that fails.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/lyv_screen.h"

namespace {

using testing_support::Grey;
using testing_support::ReadHostFile;
using testing_support::Rgb;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Colour roles of the 16-colour interface.
const Rgb kListName = Grey(11), kMarkerName = Grey(0), kMarkerInfo = Grey(3), kMarkerBar = Grey(11);
// The inner lines of a column bar (ramp 16, level 9).
const Rgb kBarLine = Grey(9);

constexpr int kListTop = 114, kRowHeight = 12;

class EditDescriptionScreen : public testing_support::ScriptedLyv {
 protected:
  TempDir work;  // the options file, on drive E out of the list

  void SetUp() override {
    env["LYV_DRIVES"] += ";E=" + work.path();
    firstArguments.push_back("/IE:\\OPTIONS");
    Options("");
  }
  void Options(const std::string& lines) { WriteHostFile(work / "OPTIONS.INI", lines); }
};

// With the file information off the file is read for the marked name first:
// a name with a line has it rewritten (another program's field kept), one
// without gets a line appended; the four columns stay.
TEST_F(EditDescriptionScreen, InformationOffRewritesOrAppendsAndKeepsFourColumns) {
  WriteHostFile(dir / "a.jpg", "x");
  WriteHostFile(dir / "b.gif", "x");
  WriteHostFile(dir / "DESCRIPT.ION", "b.gif keep\x04Zzz\r\n");
  Options("FILE_INFO=OFF\n");
  std::vector<Snapshot> shots;
  auto result = Run({}, "ALT+E TYPE:hello SPACE TYPE:world ENTER SNAP DOWN ALT+E TYPE:er ENTER SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadHostFile(dir / "DESCRIPT.ION"), "b.gif keeper\x04Zzz\r\na.jpg hello world\r\n");
  ASSERT_EQ(shots.size(), 2u);
  for (const Snapshot& shot : shots)
    for (int bar : {159, 318, 477}) EXPECT_TRUE(shot.At(bar + 1, 300) == kBarLine) << bar;
  EXPECT_TRUE(shots[0].TextAt(5, kListTop, "A.JPG", kMarkerName));
  EXPECT_TRUE(shots[1].TextAt(5, kListTop + kRowHeight, "B.GIF", kMarkerName));
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"DESCRIPT.ION", "a.jpg", "b.gif"}));
}

// A description stored with the file information off is the name's line
// when "*" identifies the files: its facts join it, no second line comes.
TEST_F(EditDescriptionScreen, InformationSwitchedOnAfterwardsKeepsOneLine) {
  WriteHostFile(dir / "a.jpg", "x");
  WriteHostFile(dir / "b.txt", "x");
  Options("FILE_INFO=OFF\n");
  std::vector<Snapshot> shots;
  auto result = Run({}, "ALT+E TYPE:hello ENTER * SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string file = ReadHostFile(dir / "DESCRIPT.ION");
  EXPECT_EQ(file.rfind("a.jpg hello\x04LX", 0), 0u) << file;
  EXPECT_EQ(file.find("a.jpg", 1), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nb.txt \x04LX"), std::string::npos) << file;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].At(319, 300) == Grey(0));
  EXPECT_TRUE(shots[0].TextAt(4 + 320, kListTop, "hello", kMarkerInfo));
}

// With the file information on, the first description turns the list into
// one wide column of 30 rows a page with the description beside the name.
TEST_F(EditDescriptionScreen, InformationOnShowsTheDescriptionColumn) {
  WriteHostFile(dir / "a.jpg", "x");
  for (int i = 0; i < 39; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    WriteHostFile(dir / name, "x");
  }
  std::vector<Snapshot> shots;
  auto result = Run({}, "SNAP ALT+E TYPE:hello ENTER SNAP PGDN SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadHostFile(dir / "DESCRIPT.ION"), "a.jpg hello\r\n");
  ASSERT_EQ(shots.size(), 3u);
  // Before: two columns, the 31st entry at the top of the second.
  EXPECT_TRUE(shots[0].At(319, 300) == kBarLine);
  EXPECT_TRUE(shots[0].TextAt(322, kListTop, "F29.TXT", kListName));
  // After: no bar, the marker across the whole width with the description.
  EXPECT_TRUE(shots[1].At(319, 300) == Grey(0));
  EXPECT_TRUE(shots[1].At(600, kListTop + 11) == kMarkerBar);
  EXPECT_TRUE(shots[1].TextAt(4 + 320, kListTop, "hello", kMarkerInfo));
  EXPECT_TRUE(shots[1].TextAt(4, kListTop + kRowHeight, "F00.TXT", kListName));
  EXPECT_FALSE(shots[1].TextAt(322, kListTop, "F29.TXT", kListName));
  // The next page of 30 begins with the 31st entry, under the marker.
  EXPECT_TRUE(shots[2].TextAt(4, kListTop + kRowHeight, "F30.TXT", kListName));
  EXPECT_TRUE(shots[2].At(600, kListTop + 11) == kMarkerBar);
}

// A read-only DESCRIPT.ION: the error beep and message, the file as it was,
// the old description still shown.
TEST_F(EditDescriptionScreen, AFailedStoreSaysSoAndShowsTheOldDescription) {
  WriteHostFile(dir / "a.jpg", "x");
  const std::string file = "a.jpg old\x04Zzz\r\n";
  WriteHostFile(dir / "DESCRIPT.ION", file);
  ASSERT_EQ(chmod((dir / "DESCRIPT.ION").c_str(), 0444), 0);
  std::vector<Snapshot> shots;
  auto result = Run({}, "ALT+E TYPE:x ENTER SNAP ESC SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadHostFile(dir / "DESCRIPT.ION"), file);
  ASSERT_EQ(shots.size(), 2u);
  const int x = 320 - (8 * 43 + 13) / 2 + 6;
  EXPECT_TRUE(shots[0].TextAt(x, 18, "I/O ERROR -- Description not stored!!!", Grey(15)));
  EXPECT_TRUE(shots[0].TextAt(x, 34, "(write protected?)  - any key to continue -", Grey(11)));
  EXPECT_TRUE(shots[1].TextAt(4 + 320, kListTop, "old", kMarkerInfo));
  EXPECT_FALSE(shots[1].TextAt(4 + 320, kListTop, "oldx", kMarkerInfo));
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"DESCRIPT.ION", "a.jpg"}));
}

// Esc with the fast preview on: the dialog gone, the header and the
// preview's box as they were.
TEST_F(EditDescriptionScreen, EscLeavesTheScreenAsItWasWithThePreview) {
  WriteHostFile(dir / "a.jpg", ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg"));
  WriteHostFile(dir / "b.txt", "x");
  for (const char* interface : {"OFF", "ON"}) {
    Options(std::string("FILE_INFO=OFF\nPREVIEW=ON\nINTERFACE_256_COLORS=") + interface + "\n");
    std::vector<Snapshot> shots;
    auto result = Run({}, "WAIT:300 SNAP ALT+E TYPE:x SNAP ESC WAIT:300 SNAP ALT+X", &shots);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_FALSE(shots[1].rgb == shots[0].rgb) << "no dialog";
    EXPECT_TRUE(shots[2].rgb == shots[0].rgb) << interface;
  }
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"a.jpg", "b.txt"}));
}

}  // namespace
