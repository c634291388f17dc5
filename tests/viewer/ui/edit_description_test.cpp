// Alt+E in the directory screen: the dialog read back from the card in both
// interfaces (texts, positions, colours, the field as it is typed, scrolled
// and shortened, the cursor's blink under the virtual clock), and what
// DESCRIPT.ION holds afterwards: the line rewritten in place, a line
// appended, nothing after Esc, and nothing shown that was not stored.
#include "viewer/ui/edit_description.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/input/timer.h"
#include "support/test_support.h"
#include "support/ui_screen.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/descriptions.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using screen_test::Screen;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

const std::string kBlock = "\xDB";

struct DialogBox {
  int x, width, columns;
};
// The window for a prompt: as wide as the prompt or 40 characters.
DialogBox BoxFor(const std::string& name) {
  const int prompt = static_cast<int>(("Enter description for " + name + " (Esc=cancel):").size());
  const int columns = std::max(40, prompt);
  const int width = 8 * columns + 13;
  return {320 - width / 2, width, columns};
}

// Pixels of the rectangle that are not colour 0.
int Lit(const Screen& screen, int x, int y, int w, int h) {
  int lit = 0;
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) lit += !screen.Is(px, py, 0);
  return lit;
}

struct Area {
  int x, y, w, h;
};
// The mode and memory line of the status panel.
constexpr Area kStatusLine{6, 82, 565, 12};

// Pixels that differ between two screens outside an area.
int Differences(const Screen& a, const Screen& b, Area except) {
  int differ = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= except.x && x < except.x + except.w && y >= except.y && y < except.y + except.h;
      differ += !inside && a.At(x, y) != b.At(x, y);
    }
  return differ;
}

class EditDescriptionTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  screen_test::PaletteLoaderInstalled paletteLoader;
  std::string pics = dir / "pics";
  std::unique_ptr<testing_support::VirtualPc> pc;
  int shots = 0;

  EditDescriptionTest() { testing_support::MakeHostDirectory(pics); }
  ~EditDescriptionTest() override {
    FreeDirectoryList();
    listState = ListState{};
    layout = LayoutState{};
  }

  // A snapshot token for the script; Shot(n) reads the n-th back.
  std::string Snap() { return "SNAP:" + dir / ("shot" + std::to_string(shots++) + ".png"); }
  Screen Shot(int n) {
    Screen screen;
    EXPECT_TRUE(Screen::FromPng(dir / ("shot" + std::to_string(n) + ".png"), screen)) << n;
    return screen;
  }

  // The directory screen over C:\PICS\ with the marker on the entry named
  // marked, the script waiting to run.
  void ShowList(const std::string& script, bool use256, bool fileInfo, const std::string& marked) {
    pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path(), script);
    screen_test::InstallInterfaceModes(dir, *pc, use256);
    options.USE_MOUSE = false;
    options.FILE_INFO = fileInfo;
    run.defaultModeIndex = 1;
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "C:\\PICS\\";
    ReadDirectoryList(0, "");
    if (fileInfo && DescriptionsExist(currentDir)) PassDescriptions(false, TakeDescription);
    for (int i = 0; i < listState.entryCount; ++i)
      if (marked == EntryAt(i)->name) MoveMarkerTo(i);
    DrawWholeScreen();
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
    uiPrims.finishDrawing();
    listState.listChanged = listState.markerMoved = false;
  }

  void Edit() {
    const auto result = testing_support::RunUntilHalt(EditDescription);
    EXPECT_FALSE(result.halted) << "the script ran out";
  }

  // The bytes of the folder's DESCRIPT.ION, "" when there is none.
  std::string DescriptionsFile() const {
    for (const std::string& name : testing_support::HostNames(pics))
      if (strcasecmp(name.c_str(), "DESCRIPT.ION") == 0) return ReadHostFile(pics + "/" + name);
    return "";
  }

  static std::string DescriptionOf(const std::string& name) {
    for (const DirEntry* e = listState.dirList; e; e = e->next)
      if (name == e->name) return e->description ? e->description : "";
    return "<no entry>";
  }
};

struct DialogCase {
  const char* label;
  bool use256;
  const char* file;  // host name
  const char* name;  // as listed
};

class EditDialogTest : public EditDescriptionTest, public ::testing::WithParamInterface<DialogCase> {};

// The window, the prompt and the field with the entry's description and the
// cursor; the warning beep as the dialog opens.
TEST_P(EditDialogTest, PromptAndFieldInPlace) {
  const DialogCase& c = GetParam();
  WriteHostFile(pics + "/" + c.file, "x");
  WriteHostFile(pics + "/DESCRIPT.ION", std::string(c.file) + " Old words\r\n");
  const std::string snap = Snap();
  ShowList(snap + " ESC", c.use256, false, c.name);
  const Screen before;
  platform::input::ClearSpeakerLog();
  Edit();
  const auto& log = platform::input::SpeakerLog();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& e) { return e.frequencyHz == 1000; }));

  const Screen shot = Shot(0);
  const DialogBox box = BoxFor(c.name);
  const uint8_t ramp = c.use256 ? 48 : 0;
  // The frame's outer edge in ramp 48: level 12 along the top, 3 in the
  // bottom right corner, 15 in the top left one.
  EXPECT_TRUE(shot.Is(box.x, 10, ramp + 15));
  EXPECT_TRUE(shot.Is(box.x + 1, 10, ramp + 12));
  EXPECT_TRUE(shot.Is(box.x + box.width - 1, 10 + 43, ramp + 3));
  EXPECT_FALSE(shot.Is(box.x - 1, 20, ramp + 12));
  EXPECT_EQ(shot.TextDiffers(box.x + 6, 18, 15, "Enter description for " + std::string(c.name) + " (Esc=cancel):", 0, 7),
            0);
  EXPECT_EQ(shot.TextDiffers(box.x + 6, 34, 11, "Old words" + kBlock), 0);
  EXPECT_EQ(Lit(shot, box.x + 6 + 8 * 10, 34, 8 * (box.columns - 10), 12), 0);
  // Esc: the screen as it was (but for the free memory, which the
  // description read took from), the description as it was.
  EXPECT_EQ(Differences(Screen(), before, kStatusLine), 0);
  EXPECT_EQ(DescriptionOf(c.name), "Old words");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EditDialogTest,
                         ::testing::Values(DialogCase{"Short16", false, "a", "A"},
                                           DialogCase{"Short256", true, "a", "A"},
                                           DialogCase{"Long16", false, "abcdefgh.jpg", "ABCDEFGH.JPG"},
                                           DialogCase{"Long256", true, "abcdefgh.jpg", "ABCDEFGH.JPG"}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.label; });

TEST_F(EditDescriptionTest, NoWarningBeepWithWarnBeepOff) {
  WriteHostFile(pics + "/a.jpg", "x");
  ShowList("ESC", false, false, "A.JPG");
  options.WARN_BEEP = false;
  platform::input::ClearSpeakerLog();
  Edit();
  EXPECT_TRUE(platform::input::SpeakerLog().empty());
}

class EditFieldTest : public EditDescriptionTest, public ::testing::WithParamInterface<bool> {};

// Typing, Backspace, the field scrolling once the text is longer than its
// 39 visible characters and back, the 200-character limit; extended keys do
// nothing.
TEST_P(EditFieldTest, TypingScrollsAndBackspaceReturns) {
  WriteHostFile(pics + "/a", "x");
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 52
  // One part at a time: the snapshots are numbered in the order they are named.
  std::string script = "TYPE:abc " + Snap();
  script += " BACKSPACE LEFT F1 " + Snap();
  script += " TYPE:" + letters + " " + Snap();
  for (int i = 0; i < 15; ++i) script += " BACKSPACE";
  script += " " + Snap();
  for (int i = 0; i < 4; ++i) script += " TYPE:" + letters;
  script += " " + Snap() + " ENTER";
  ShowList(script, GetParam(), false, "A");
  Edit();
  const DialogBox box = BoxFor("A");  // 40 columns: 39 characters and the cursor
  ASSERT_EQ(box.columns, 40);
  struct Expected {
    std::string shown;
  };
  const std::string typed = "ab" + letters;  // 54 characters
  const std::string shortened = typed.substr(0, 39);
  const std::string full = (shortened + letters + letters + letters + letters).substr(0, 200);
  const Expected expected[] = {{"abc"}, {"ab"}, {typed.substr(54 - 39)}, {shortened}, {full.substr(200 - 39)}};
  for (int n = 0; n < 5; ++n) {
    const Screen shot = Shot(n);
    const std::string& shown = expected[n].shown;
    EXPECT_EQ(shot.TextDiffers(box.x + 6, 34, 11, shown + kBlock), 0) << n;
    const int used = 8 * static_cast<int>(shown.size() + 1);
    EXPECT_EQ(Lit(shot, box.x + 6 + used, 34, 8 * box.columns - used, 12), 0) << n;
  }
  EXPECT_EQ(DescriptionOf("A"), full);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, EditFieldTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Colours256" : "Colours16"; });

// The cursor's blink: it changes every 6 BIOS ticks while no key comes, and
// the waiting turns come at those changes only (the host waits between
// them; nothing polls).
struct Turn {
  uint32_t tick;
  int cursor;
};
struct BlinkWatch {
  platform::Host original;
  int cursorX = 0;
  std::vector<Turn> turns;
};
BlinkWatch blinkWatch;

void WatchedTurn() {
  blinkWatch.turns.push_back({platform::input::TickCount(), testing_support::UiPixel(blinkWatch.cursorX + 3, 40)});
  blinkWatch.original.waitForInput();
}

TEST_F(EditDescriptionTest, CursorBlinksEverySixTicksWithoutPolling) {
  WriteHostFile(pics + "/a", "x");
  ShowList("TYPE:ab WAIT:3000 ESC", false, false, "A");
  blinkWatch = BlinkWatch{platform::CurrentHost(), BoxFor("A").x + 6 + 16, {}};
  platform::Host watched = blinkWatch.original;
  watched.waitForInput = WatchedTurn;
  platform::InstallHost(watched);
  Edit();
  platform::InstallHost(blinkWatch.original);
  const std::vector<Turn>& turns = blinkWatch.turns;
  // The turn before the keys, the turn the keys came in, then one a blink
  // for 3 s (54.9 ms a tick: 9 changes), the last one where the wait ends.
  ASSERT_GE(turns.size(), 11u);
  EXPECT_LE(turns.size(), 13u);
  EXPECT_EQ(turns[1].cursor, 11);
  for (size_t i = 2; i < turns.size(); ++i) {
    EXPECT_EQ(turns[i].tick - turns[i - 1].tick, 6u) << i;
    EXPECT_EQ(turns[i].cursor, turns[i - 1].cursor == 11 ? 0 : 11) << i;
  }
}

// What DESCRIPT.ION holds after Alt+E.
struct StoreCase {
  const char* label;
  bool fileInfo;
  const char* before;  // "" for no file
  const char* script;
  const char* after;   // "" for no file
  const char* shown;   // the entry's description afterwards
};

class StoreTest : public EditDescriptionTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreTest, FileHoldsWhatWasAccepted) {
  const StoreCase& c = GetParam();
  WriteHostFile(pics + "/a.jpg", "x");
  WriteHostFile(pics + "/b.gif", "x");
  if (*c.before) WriteHostFile(pics + "/DESCRIPT.ION", c.before);
  ShowList(c.script, false, c.fileInfo, "A.JPG");
  Edit();
  EXPECT_EQ(DescriptionsFile(), c.after);
  EXPECT_EQ(DescriptionOf("A.JPG"), c.shown);
  EXPECT_EQ(testing_support::HostNames(pics).size(), *c.after ? 3u : 2u) << "a temporary file left";
  if (c.fileInfo && *c.shown) {
    EXPECT_TRUE(listState.descShown);
  }
}

const char kOthers[] = "b.gif the other\x04Zzdata\r\n";

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreTest,
    ::testing::Values(
        // The line rewritten in place: other programs' fields and lines kept.
        StoreCase{"RewriteInPlace", true, "a.jpg old\x04Qq1\x04L07\r\nb.gif the other\x04Zzdata\r\n",
                  "BACKSPACE BACKSPACE BACKSPACE TYPE:new ENTER",
                  "a.jpg new\x04Qq1\x04L07\r\nb.gif the other\x04Zzdata\r\n", "new"},
        // With the file information off the file is read first: the name's
        // line is rewritten, never a second one appended.
        StoreCase{"InfoOffRewrites", false, "a.jpg old\r\nb.gif the other\x04Zzdata\r\n", "TYPE:er ENTER",
                  "a.jpg older\r\nb.gif the other\x04Zzdata\r\n", "older"},
        StoreCase{"InfoOffAppends", false, kOthers, "TYPE:words ENTER",
                  "b.gif the other\x04Zzdata\r\na.jpg words\r\n", "words"},
        StoreCase{"InfoOnAppends", true, kOthers, "TYPE:words ENTER",
                  "b.gif the other\x04Zzdata\r\na.jpg words\r\n", "words"},
        StoreCase{"CreatesTheFile", false, "", "TYPE:first ENTER", "a.jpg first\r\n", "first"},
        // An emptied description leaves the line with its fields.
        StoreCase{"Emptied", true, "a.jpg old\x04Qq1\r\n", "BACKSPACE BACKSPACE BACKSPACE ENTER",
                  "a.jpg \x04Qq1\r\n", ""},
        // Nothing to store: Esc, Enter on the same text, Enter on nothing.
        StoreCase{"EscStoresNothing", true, "a.jpg old\r\n", "TYPE:er ESC", "a.jpg old\r\n", "old"},
        StoreCase{"EscCreatesNothing", false, "", "TYPE:er ESC", "", ""},
        StoreCase{"EmptyTextAppendsNothing", false, kOthers, "ENTER", kOthers, ""}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return info.param.label; });

// An empty list, and "..", whose line belongs to the folder above: no
// dialog (nothing waits for a key, which the empty script would end), no
// file.
TEST_F(EditDescriptionTest, NothingForAnEmptyListOrTheParent) {
  testing_support::TempDir empty;
  for (const bool parent : {false, true}) {
    pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path() + ";D=" + empty.path());
    screen_test::InstallInterfaceModes(dir, *pc, false);
    options.USE_MOUSE = false;
    listState = ListState{};
    currentDir = parent ? "C:\\PICS\\" : "D:\\";
    ReadDirectoryList(0, "");
    ASSERT_EQ(listState.entryCount, parent ? 1 : 0);
    DrawWholeScreen();
    const Screen before;
    Edit();
    EXPECT_TRUE(Screen() == before) << parent;
    EXPECT_EQ(DescriptionsFile(), "");
    EXPECT_TRUE(testing_support::HostNames(empty.path()).empty());
    FreeDirectoryList();
  }
}

// The file read with the directory changed before Alt+E: the field starts
// with what the file holds now, and a line another program removed is
// appended again rather than rewritten into nothing.
TEST_F(EditDescriptionTest, ReadsTheLineAgainAtEveryEdit) {
  WriteHostFile(pics + "/a.jpg", "x");
  WriteHostFile(pics + "/b.gif", "x");
  WriteHostFile(pics + "/DESCRIPT.ION", "a.jpg old\r\n" + std::string(kOthers));
  ShowList("TYPE:new ENTER", false, true, "A.JPG");
  ASSERT_EQ(DescriptionOf("A.JPG"), "old");
  WriteHostFile(pics + "/DESCRIPT.ION", kOthers);
  Edit();
  EXPECT_EQ(DescriptionsFile(), std::string(kOthers) + "a.jpg new\r\n");
  EXPECT_EQ(DescriptionOf("A.JPG"), "new");
}

// Enter without a change stores nothing: a stored text longer than the 200
// characters the entry holds stays whole.
TEST_F(EditDescriptionTest, UnchangedTextKeepsALongerStoredOne) {
  WriteHostFile(pics + "/a.jpg", "x");
  const std::string words(300, 'w');
  const std::string file = "a.jpg " + words + "\x04Qq\r\n";
  WriteHostFile(pics + "/DESCRIPT.ION", file);
  ShowList("ENTER", false, false, "A.JPG");
  Edit();
  EXPECT_EQ(DescriptionsFile(), file);
  EXPECT_EQ(DescriptionOf("A.JPG"), words.substr(0, 200));
}

// A store that fails: the error beep, the message in a dialog until a key
// comes, the file as it was, and the entry with its old description.
struct FailCase {
  const char* label;
  bool readOnlyFolder;  // else a read-only DESCRIPT.ION
  bool hasLine;
};

class StoreFailureTest : public EditDescriptionTest, public ::testing::WithParamInterface<FailCase> {
 protected:
  bool mounted = false;
  ~StoreFailureTest() override {
    if (mounted) umount(pics.c_str());
  }
};

TEST_P(StoreFailureTest, BeepsSaysSoAndKeepsTheOldDescription) {
  const FailCase& c = GetParam();
  if (c.readOnlyFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (mount("tmpfs", pics.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs";
    mounted = true;
  }
  WriteHostFile(pics + "/a.jpg", "x");
  WriteHostFile(pics + "/b.gif", "x");
  const std::string file = c.hasLine ? "a.jpg old\x04Qq1\r\n" + std::string(kOthers) : std::string(kOthers);
  WriteHostFile(pics + "/DESCRIPT.ION", file);
  if (c.readOnlyFolder)
    ASSERT_EQ(mount(nullptr, pics.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  else
    ASSERT_EQ(chmod((pics + "/DESCRIPT.ION").c_str(), 0444), 0);
  const std::string snap = Snap();
  ShowList("TYPE:X ENTER " + snap + " ESC", false, false, "A.JPG");
  platform::input::ClearSpeakerLog();
  Edit();
  const auto& log = platform::input::SpeakerLog();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& e) { return e.frequencyHz == 450; }));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& e) { return e.frequencyHz == 250; }));
  const Screen shot = Shot(0);
  const int x = 320 - (8 * 43 + 13) / 2;
  EXPECT_EQ(shot.TextDiffers(x + 6, 18, 15, "I/O ERROR -- Description not stored!!!", 0, 7), 0);
  EXPECT_EQ(shot.TextDiffers(x + 6, 34, 11, "(write protected?)  - any key to continue -"), 0);
  EXPECT_EQ(DescriptionOf("A.JPG"), c.hasLine ? "old" : "");
  EXPECT_EQ(DescriptionsFile(), file);
  EXPECT_EQ(testing_support::HostNames(pics).size(), 3u) << "a temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Failures, StoreFailureTest,
                         ::testing::Values(FailCase{"ReadOnlyFileRewrite", false, true},
                                           FailCase{"ReadOnlyFileAppend", false, false},
                                           FailCase{"ReadOnlyFolderRewrite", true, true},
                                           FailCase{"ReadOnlyFolderAppend", true, false}),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return info.param.label; });

}  // namespace
}  // namespace viewer
