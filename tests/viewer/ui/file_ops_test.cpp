// Del, Shift+Del, Ins and Shift+Ins of the directory screen on the virtual
// PC: the dialogs read back from the card (texts, positions, colours), the
// answers and the retry / next / abort choice driven by key scripts, and
// what the folders hold afterwards: exactly the confirmed files deleted,
// copies byte for byte, and nothing left of a copy that failed.
#include "viewer/ui/file_ops.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/host.h"
#include "platform/input/timer.h"
#include "support/file_faults.h"
#include "support/test_support.h"
#include "support/ui_screen.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/decoders/image_input.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dialog_window.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using screen_test::Screen;
using testing_support::HostNames;
using testing_support::MakeHostDirectory;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

const std::string kBlock = "\xDB";

// Where a dialog of that many columns stands.
int LeftOf(int columns) {
  const int w = 8 * columns + 13;
  const int x = 320 - w / 2;
  if (x + w <= 570) return x;
  return w < 566 ? 570 - w : 5;
}

std::string Bytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

int Beeps(uint32_t frequency) {
  const auto& log = platform::input::SpeakerLog();
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.frequencyHz == frequency; }));
}

// The list shows drive D, the folder "pics" of the test (no ".." at a
// root); drive C holds the configuration.
class FileOpsTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  screen_test::PaletteLoaderInstalled paletteLoader;
  std::string pics = dir / "pics";
  std::string extraDrives;
  std::unique_ptr<testing_support::VirtualPc> pc;
  std::vector<uint8_t> inputBuffer = std::vector<uint8_t>(kInputBufferBytes);
  int shots = 0;

  FileOpsTest() { MakeHostDirectory(pics); }
  ~FileOpsTest() override {
    testing_support::ClearFileFaults();
    FreeDirectoryList();
    listState = ListState{};
    layout = LayoutState{};
    copyTarget.clear();
    run.inputBuffer = nullptr;
  }

  std::string Snap() { return "SNAP:" + dir / ("shot" + std::to_string(shots++) + ".png"); }
  Screen Shot(int n) {
    Screen screen;
    EXPECT_TRUE(Screen::FromPng(dir / ("shot" + std::to_string(n) + ".png"), screen)) << n;
    return screen;
  }

  void ShowList(const std::string& script, const std::string& marked, const std::set<std::string>& tagged = {},
                bool use256 = false) {
    pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path() + ";D=" + pics + extraDrives, script);
    screen_test::InstallInterfaceModes(dir, *pc, use256);
    options.USE_MOUSE = false;
    options.FILE_INFO = false;
    run.defaultModeIndex = 1;
    run.inputBuffer = inputBuffer.data();
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "D:\\";
    ReadDirectoryList(0, "");
    for (int i = 0; i < listState.entryCount; ++i) {
      DirEntry* entry = EntryAt(i);
      if (tagged.count(entry->name)) entry->infoBits |= kEntryTagged;
      if (marked == entry->name) MoveMarkerTo(i);
    }
    DrawWholeScreen();
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
    uiPrims.finishDrawing();
    listState.listChanged = listState.markerMoved = false;
    platform::input::ClearSpeakerLog();
  }

  template <class F>
  void RunScript(F&& routine) {
    const auto result = testing_support::RunUntilHalt(routine);
    EXPECT_FALSE(result.halted) << "the script ran out";
  }

  static std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const DirEntry* e = listState.dirList; e; e = e->next) names.push_back(e->name);
    return names;
  }
  static const DirEntry* Listed(const std::string& name) {
    for (const DirEntry* e = listState.dirList; e; e = e->next)
      if (name == e->name) return e;
    return nullptr;
  }
  void WriteFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) WriteHostFile(pics + "/" + name, name);
  }
};

// --- deleting ------------------------------------------------------------

struct AnswerCase {
  const char* label;
  bool use256;
  const char* key;
  bool deleted;
};

class DeleteAnswerTest : public FileOpsTest, public ::testing::WithParamInterface<AnswerCase> {};

// Del: the question and the path in the window over the header, the warning
// beep at the window and before the key; Y deletes the file and its entry,
// N and Esc nothing.
TEST_P(DeleteAnswerTest, DialogThenOnlyYDeletes) {
  const AnswerCase& c = GetParam();
  WriteFiles({"a.jpg", "b.jpg"});
  const std::string snap = Snap();
  ShowList(snap + " " + c.key, "B.JPG", {}, c.use256);
  RunScript([] { DeleteFiles(false); });
  EXPECT_GE(Beeps(1000), 2);
  const Screen shot = Shot(0);
  const int x = LeftOf(43);  // "D:\B.JPG" is shorter than 43 characters
  const uint8_t ramp = c.use256 ? 48 : 0;
  EXPECT_TRUE(shot.Is(x, 10, ramp + 15));
  EXPECT_TRUE(shot.Is(x + 8 * 43 + 13 - 1, 10 + 43, ramp + 3));
  EXPECT_EQ(shot.TextDiffers(x + 6, 18, 15, "Do you really want to delete this file?", 0, 7), 0);
  EXPECT_EQ(shot.TextDiffers(x + 6, 34, 11, "D:\\B.JPG"), 0);
  EXPECT_EQ(HostNames(pics), (c.deleted ? std::vector<std::string>{"a.jpg"} : std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(Listed(), (c.deleted ? std::vector<std::string>{"A.JPG"} : std::vector<std::string>{"A.JPG", "B.JPG"}));
  EXPECT_EQ(listState.listChanged, c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteAnswerTest,
                         ::testing::Values(AnswerCase{"Yes16", false, "y", true}, AnswerCase{"Yes256", true, "Y", true},
                                           AnswerCase{"No", false, "n", false}, AnswerCase{"Esc", false, "ESC", false},
                                           AnswerCase{"OtherKeysWait", false, "x F1 SPACE n", false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.label; });

// A directory is not deleted by Del, and an empty list opens nothing (the
// empty script would end the run at the first wait).
TEST_F(FileOpsTest, DelOnADirectoryOrAnEmptyListDoesNothing) {
  MakeHostDirectory(pics + "/sub");
  ShowList("", "SUB");
  const Screen before;
  RunScript([] { DeleteFiles(false); });
  EXPECT_TRUE(Screen() == before);
  FreeDirectoryList();
  RunScript([] { DeleteFiles(false); });
  RunScript([] { DeleteFiles(true); });
  RunScript([] { CopyFiles(false); });
  EXPECT_EQ(HostNames(pics), std::vector<std::string>{"sub"});
}

// A file that cannot be erased: the error beep, the name and "(write
// protected?)" until a key; the file and its entry stay.
struct RefusedCase {
  const char* label;
  int how;  // 0 read-only, 1 vanished, 2 another file under the name, 3 another file under an alias
};

class DeleteRefusedTest : public FileOpsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DeleteRefusedTest, NothingDeletedAndSaysSo) {
  const RefusedCase& c = GetParam();
  const std::string host = c.how == 3 ? "long name.jpeg" : "b.jpg";
  WriteFiles({"a.jpg", host});
  const std::string snap = Snap();
  ShowList("y " + snap + " ESC", "");
  MoveMarkerTo(1);
  const std::string name = listState.current->name;
  if (c.how == 0) chmod((pics + "/" + host).c_str(), 0444);
  if (c.how == 1) std::remove((pics + "/" + host).c_str());
  if (c.how >= 2) {
    // Another file takes the host name the DOS name named.
    WriteHostFile(pics + "/other", "someone else's");
    ASSERT_EQ(std::rename((pics + "/other").c_str(), (pics + "/" + host).c_str()), 0);
  }
  RunScript([] { DeleteFiles(false); });
  EXPECT_GE(Beeps(450), 1);
  const Screen shot = Shot(0);
  const int x = LeftOf(43);
  EXPECT_EQ(shot.TextDiffers(x + 6, 18, 15, "I/O ERROR -- " + name + " not deleted", 0, 7), 0);
  EXPECT_EQ(shot.TextDiffers(x + 6, 34, 11, "(write protected?)  - any key to continue -"), 0);
  if (c.how != 1) {
    EXPECT_EQ(ReadHostFile(pics + "/" + host), c.how == 0 ? host : "someone else's");
  }
  EXPECT_EQ(Listed().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Refused, DeleteRefusedTest,
                         ::testing::Values(RefusedCase{"ReadOnly", 0}, RefusedCase{"Vanished", 1},
                                           RefusedCase{"ReplacedUnderItsName", 2}, RefusedCase{"ReplacedUnderAnAlias", 3}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// Shift+Del: every tagged file in list order; a failure asks R, N or A.
struct TaggedCase {
  const char* label;
  std::set<std::string> tagged;
  std::set<std::string> readOnly;
  const char* script;
  std::vector<std::string> left;  // host names afterwards
  int errors;
};

class DeleteTaggedTest : public FileOpsTest, public ::testing::WithParamInterface<TaggedCase> {};

TEST_P(DeleteTaggedTest, ExactlyTheConfirmedFiles) {
  const TaggedCase& c = GetParam();
  WriteFiles({"a", "b", "c", "d", "e"});
  MakeHostDirectory(pics + "/sub");
  for (const std::string& name : c.readOnly) chmod((pics + "/" + name).c_str(), 0444);
  std::set<std::string> tagged;
  for (const std::string& name : c.tagged) tagged.insert(std::string(1, static_cast<char>(name[0] - 'a' + 'A')));
  ShowList(c.script, "C", tagged);
  RunScript([] { DeleteFiles(true); });
  std::vector<std::string> left = c.left;
  left.push_back("sub");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(HostNames(pics), left);
  EXPECT_EQ(Beeps(450), c.errors);
  EXPECT_EQ(static_cast<int>(Listed().size()), static_cast<int>(c.left.size()) + 1);
  // After Y the marker is on the first entry; N leaves it where it was.
  const bool confirmed = c.script[0] == 'y';
  EXPECT_EQ(listState.currentIndex, confirmed ? 0 : 3);
  EXPECT_EQ(listState.current, confirmed ? listState.dirList : EntryAt(3));
}

INSTANTIATE_TEST_SUITE_P(
    Tagged, DeleteTaggedTest,
    ::testing::Values(TaggedCase{"EveryTagged", {"b", "d"}, {}, "y", {"a", "c", "e"}, 0},
                      TaggedCase{"Neighbours", {"b", "c", "d"}, {}, "y", {"a", "e"}, 0},
                      TaggedCase{"NoDeletesNothing", {"b", "d"}, {}, "n", {"a", "b", "c", "d", "e"}, 0},
                      TaggedCase{"NextGoesOn", {"b", "d"}, {"b"}, "y n", {"a", "b", "c", "e"}, 1},
                      TaggedCase{"RetryTriesAgain", {"b", "d"}, {"b"}, "y r r n", {"a", "b", "c", "e"}, 3},
                      TaggedCase{"AbortStops", {"b", "d"}, {"b"}, "y a", {"a", "b", "c", "d", "e"}, 1},
                      // The last entry deleted ends the walk: the entry
                      // before it, skipped with N, is not asked about again.
                      TaggedCase{"LastDeletedEndsTheWalk", {"d", "e"}, {"d"}, "y n", {"a", "b", "c", "d"}, 1},
                      TaggedCase{"EveryFile", {"a", "b", "c", "d", "e"}, {}, "y", {}, 0}),
    [](const ::testing::TestParamInfo<TaggedCase>& info) { return info.param.label; });

// The dialogs of Shift+Del: the question, then for a file that is not
// erased its name over the retry line.
TEST_F(FileOpsTest, DeleteTaggedDialogs) {
  WriteFiles({"a", "b"});
  chmod((pics + "/b").c_str(), 0444);
  const std::string question = Snap(), failure = Snap();
  ShowList(question + " y " + failure + " n", "A", {"B"});
  RunScript([] { DeleteFiles(true); });
  const int x = LeftOf(52);
  const Screen asked = Shot(0);
  EXPECT_EQ(asked.TextDiffers(x + 6, 26, 15, "Do you really want to delete all tagged files?", 0, 7), 0);
  const Screen failed = Shot(1);
  EXPECT_EQ(failed.TextDiffers(x + 6, 18, 15, "I/O ERROR -- B not deleted", 0, 7), 0);
  EXPECT_EQ(failed.TextDiffers(x + 6, 34, 11, "(write protected?)  Retry, next file, abort [R,N,A]?"), 0);
}

// The longest path (79 characters) makes the window wider than the screen:
// it stands at x = 0 with the whole path in it, and closing it gives back
// the frame and the logo it lay on.
TEST_F(FileOpsTest, LongestPathDialogStaysOnTheScreen) {
  std::string host = pics, dos = "D:\\";
  for (int i = 0; i < 6; ++i) {
    MakeHostDirectory(host += "/AAAAAAAA");
    dos += "AAAAAAAA\\";
  }
  MakeHostDirectory(host += "/ABCDEF.AB");
  dos += "ABCDEF.AB\\";
  WriteHostFile(host + "/ABCDEFGH.JPG", "x");
  const std::string snap = Snap();
  ShowList(snap + " n", "");
  currentDir = dos;
  ReadDirectoryList(0, "");
  MoveMarkerTo(1);
  const std::string path = dos + "ABCDEFGH.JPG";
  ASSERT_EQ(path.size(), 79u);
  const Screen before;
  RunScript([] { DeleteFiles(false); });
  const Screen shot = Shot(0);
  EXPECT_TRUE(shot.Is(0, 10, 15));
  EXPECT_TRUE(shot.Is(639, 53, 3));
  // The last character's cell reaches into the window's inner frame.
  EXPECT_EQ(shot.TextDiffers(6, 34, 11, path.substr(0, 78)), 0);
  const Screen after;
  int differ = 0;
  for (int y = 10; y < 54; ++y)
    for (int x : {0, 1, 2, 3, 580, 600, 620, 636, 639}) differ += after.At(x, y) != before.At(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(HostNames(host), std::vector<std::string>{"ABCDEFGH.JPG"});
}

// Where the marker goes when its entry is deleted, and the page it is on.
struct RemovalCase {
  const char* label;
  int files;
  int marked;
  int index;  // currentIndex afterwards, -1 for an empty list
  int page;
};

class DeleteRemovalTest : public FileOpsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(DeleteRemovalTest, MarkerAndPageFollow) {
  const RemovalCase& c = GetParam();
  for (int i = 0; i < c.files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    WriteHostFile(pics + "/" + name, "x");
  }
  ShowList("y", "");
  MoveMarkerTo(c.marked);
  RunScript([] { DeleteFiles(false); });
  const ListState& s = listState;
  EXPECT_EQ(s.entryCount, c.files - 1);
  EXPECT_EQ(static_cast<int>(Listed().size()), c.files - 1);
  if (c.index < 0) {
    EXPECT_EQ(s.current, nullptr);
    EXPECT_EQ(s.pageFirst, nullptr);
    EXPECT_EQ(s.dirList, nullptr);
    return;
  }
  EXPECT_EQ(s.currentIndex, c.index);
  EXPECT_EQ(s.current, EntryAt(c.index));
  EXPECT_EQ(s.page, c.page);
  EXPECT_EQ(s.pageFirst, EntryAt(c.page * s.perPage));
  EXPECT_EQ(s.rowInPage, c.index - c.page * s.perPage);
  EXPECT_EQ(s.column, s.rowInPage / 30);
  EXPECT_EQ(s.pageCount, (c.files - 1 + 119) / 120);
}

INSTANTIATE_TEST_SUITE_P(Removals, DeleteRemovalTest,
                         ::testing::Values(RemovalCase{"Middle", 3, 1, 1, 0}, RemovalCase{"Last", 3, 2, 1, 0},
                                           RemovalCase{"Only", 1, 0, -1, 0},
                                           RemovalCase{"AloneOnTheLastPage", 121, 120, 119, 0},
                                           RemovalCase{"FirstOfTheLastPage", 122, 120, 120, 1}),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.label; });

// --- copying -------------------------------------------------------------

// Ins with a typed target: where the copy goes, or the I/O error.
struct CopyCase {
  const char* label;
  const char* typed;
  const char* destination;  // host path below the test folder, "" for a refused copy
};

class CopyTargetTest : public FileOpsTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTargetTest, CopiesThereOrRefuses) {
  const CopyCase& c = GetParam();
  testing_support::TempDir floppy;
  MakeHostDirectory(floppy / "cur");
  MakeHostDirectory(pics + "/sub");
  ASSERT_EQ(symlink(".", (pics + "/here").c_str()), 0);
  extraDrives = ";A=" + floppy.path() + ";E=" + pics;
  // Larger than the input buffer: the copy takes several blocks.
  const std::string bytes = Bytes(3 * kInputBufferBytes + 1000, 7);
  WriteHostFile(pics + "/b.jpg", bytes);
  struct timeval old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
  utimes((pics + "/b.jpg").c_str(), old);
  const bool refused = *c.destination == '\0';
  const std::string snap = Snap();
  ShowList(std::string("TYPE:") + c.typed + " ENTER" + (refused ? " " + snap + " ESC" : ""), "B.JPG");
  ASSERT_EQ(platform::dos::ChangeDirectory("A:\\CUR"), platform::dos::kOk);
  const time_t started = time(nullptr);
  RunScript([] { CopyFiles(false); });
  EXPECT_EQ(ReadHostFile(pics + "/b.jpg"), bytes) << "the source changed";
  if (refused) {
    EXPECT_GE(Beeps(450), 1);
    EXPECT_EQ(Shot(0).TextDiffers(LeftOf(67) + 10, 26, 15, "I/O ERROR -- File not copied!!!", 0, 7), 0);
    EXPECT_EQ(HostNames(pics + "/sub").size(), 0u);
    EXPECT_EQ(HostNames(floppy / "cur").size(), 0u);
    return;
  }
  const std::string copy = (std::string(c.destination).rfind("A/", 0) == 0 ? floppy / (c.destination + 2)
                                                                           : dir / c.destination);
  EXPECT_EQ(ReadHostFile(copy), bytes);
  struct stat info {};
  ASSERT_EQ(stat(copy.c_str(), &info), 0);
  EXPECT_GE(info.st_mtime, started - 2) << "the copy has the time of the copy";
  EXPECT_EQ(Beeps(450), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CopyTargetTest,
    ::testing::Values(CopyCase{"IntoSub", "sub", "pics/sub/B.JPG"}, CopyCase{"IntoSubBackslash", "sub\\", "pics/sub/B.JPG"},
                      CopyCase{"DriveRelative", "d:sub", "pics/sub/B.JPG"},
                      CopyCase{"Absolute", "d:\\sub", "pics/sub/B.JPG"},
                      CopyCase{"CurrentDirectoryOfA", "a:", "A/cur/B.JPG"},
                      CopyCase{"BelowTheCurrentDirectoryOfA", "a:..", "A/B.JPG"},
                      CopyCase{"OntoItself", "d:\\", ""}, CopyCase{"OntoItselfByDot", ".", ""},
                      CopyCase{"OntoItselfThroughALink", "here", ""},
                      CopyCase{"OntoItselfThroughASecondLetter", "e:\\", ""},
                      CopyCase{"MissingFolder", "nothere", ""}, CopyCase{"UnmappedDrive", "q:\\", ""}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.label; });

// The prompt and the field; the target typed last comes back at the next Ins.
TEST_F(FileOpsTest, CopyDialogKeepsTheTargetForTheRun) {
  MakeHostDirectory(pics + "/sub");
  WriteFiles({"b.jpg"});
  const std::string first = Snap(), second = Snap();
  ShowList("TYPE:sub " + first + " ENTER " + second + " ESC", "B.JPG");
  RunScript([] {
    CopyFiles(false);
    CopyFiles(false);
  });
  const int x = LeftOf(67);
  for (int n = 0; n < 2; ++n) {
    const Screen shot = Shot(n);
    EXPECT_TRUE(shot.Is(x, 10, 15)) << n;
    EXPECT_EQ(shot.TextDiffers(x + 6, 18, 15, "Enter target directory for B.JPG (Esc=cancel):", 0, 7), 0) << n;
    EXPECT_EQ(shot.TextDiffers(x + 6, 34, 11, "SUB" + kBlock), 0) << n;
  }
  EXPECT_EQ(copyTarget, "SUB");
  EXPECT_EQ(ReadHostFile(pics + "/sub/B.JPG"), "b.jpg");
}

// What the field takes: upper case, no blank, wildcard or redirection,
// Backspace, extended keys ignored, at most 66 characters.
struct TypingCase {
  const char* label;
  std::string keys;
  std::string target;
};

class CopyTypingTest : public FileOpsTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(CopyTypingTest, FieldTakes) {
  const TypingCase& c = GetParam();
  WriteFiles({"b.jpg"});
  const std::string snap = Snap();
  ShowList(c.keys + " " + snap + " ESC", "B.JPG");
  RunScript([] { CopyFiles(false); });
  EXPECT_EQ(copyTarget, c.target);
  const Screen shot = Shot(0);
  const int x = LeftOf(67);
  EXPECT_EQ(shot.TextDiffers(x + 6, 34, 11, c.target + kBlock), 0);
  EXPECT_EQ(HostNames(pics).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Typing, CopyTypingTest,
    ::testing::Values(TypingCase{"UpperCase", "TYPE:sub\\x", "SUB\\X"},
                      TypingCase{"WildcardsAndRedirection", "TYPE:a*b?c/d<e>f|g SPACE TAB", "ABCDEFG"},
                      TypingCase{"BackspaceAndExtendedKeys", "TYPE:abc BACKSPACE LEFT HOME DEL F1 TYPE:d", "ABD"},
                      TypingCase{"BackspaceOnNothing", "BACKSPACE TYPE:a", "A"},
                      TypingCase{"SixtySixCharacters", "TYPE:" + std::string(66, 'q'), std::string(66, 'Q')},
                      TypingCase{"TheSixtySeventhRefused", "TYPE:" + std::string(66, 'q') + "rs", std::string(66, 'Q')}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.label; });

// A target whose completed form passes 67 characters is refused, never cut
// into another folder.
TEST_F(FileOpsTest, TargetPastSixtySevenCharactersIsRefused) {
  const std::string folders = "AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/";
  std::string path = pics;
  for (size_t at = 0; at < folders.size(); at += 9) MakeHostDirectory(path += "/" + folders.substr(at, 8));
  for (const char* last : {"ABCDEF.AB", "ABCDEFG.AB", "ABCDEFG.A"}) MakeHostDirectory(path + "/" + last);
  WriteFiles({"b.jpg"});
  ShowList("", "B.JPG");
  std::string dos = folders;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  // D:\ + 54 + "ABCDEF.AB" + "\" = 67.
  EXPECT_TRUE(CopyCurrent(dos + "ABCDEF.AB"));
  EXPECT_FALSE(CopyCurrent(dos + "ABCDEFG.AB"));
  std::string host = pics + "/" + folders;
  EXPECT_EQ(ReadHostFile(host + "ABCDEF.AB/B.JPG"), "b.jpg");
  EXPECT_TRUE(HostNames(host + "ABCDEFG.AB").empty());
  EXPECT_TRUE(HostNames(host + "ABCDEFG.A").empty());
}

// Shift+Ins: every tagged file, the tags and the marker kept; with the
// marker on a directory nothing happens.
TEST_F(FileOpsTest, CopyTaggedCopiesEveryTaggedFileAndKeepsTheTags) {
  MakeHostDirectory(pics + "/sub");
  WriteFiles({"a", "b", "c", "d"});
  const std::string snap = Snap();
  ShowList("TYPE:sub " + snap + " ENTER", "B", {"A", "C", "D"});
  RunScript([] { CopyFiles(true); });
  EXPECT_EQ(HostNames(pics + "/sub"), (std::vector<std::string>{"A", "C", "D"}));
  for (const char* name : {"a", "c", "d"})
    EXPECT_EQ(ReadHostFile(pics + "/sub/" + std::string(1, static_cast<char>(name[0] - 'a' + 'A'))), name);
  for (const char* name : {"A", "C", "D"}) EXPECT_TRUE(Listed(name)->infoBits & kEntryTagged) << name;
  EXPECT_EQ(std::string(listState.current->name), "B");
  EXPECT_FALSE(listState.listChanged);
  const int x = LeftOf(67);
  EXPECT_EQ(Shot(0).TextDiffers(x + 6, 18, 15, "Enter target directory for all tagged files (Esc=cancel):", 0, 7), 0);
}

TEST_F(FileOpsTest, CopyTaggedWithTheMarkerOnADirectoryDoesNothing) {
  MakeHostDirectory(pics + "/sub");
  WriteFiles({"a"});
  ShowList("", "SUB", {"A"});
  const Screen before;
  RunScript([] { CopyFiles(true); });
  EXPECT_TRUE(Screen() == before);
  EXPECT_TRUE(HostNames(pics + "/sub").empty());
}

// A copy that fails part-way leaves no destination, the source whole.
struct FailingCopyCase {
  const char* label;
  int fault;  // 0 write fails after 70,000 bytes, 1 write fails at once, 2 close fails, 3 disk full
};

class FailingCopyTest : public FileOpsTest, public ::testing::WithParamInterface<FailingCopyCase> {
 protected:
  bool mounted = false;
  ~FailingCopyTest() override {
    if (mounted) umount((pics + "/sub").c_str());
  }
};

TEST_P(FailingCopyTest, LeavesNoDestination) {
  const FailingCopyCase& c = GetParam();
  MakeHostDirectory(pics + "/sub");
  if (c.fault == 3) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (mount("tmpfs", (pics + "/sub").c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs";
    mounted = true;
  }
  const std::string bytes = Bytes(200000, 3);
  WriteHostFile(pics + "/b.jpg", bytes);
  WriteHostFile(pics + "/sub/B.JPG", "an older copy");
  const std::string destination = pics + "/sub/B.JPG";
  if (c.fault == 0) testing_support::FailWritesTo(destination, 70000);
  if (c.fault == 1) testing_support::FailWritesTo(destination, 0);
  if (c.fault == 2) testing_support::FailCloseOf(destination);
  if (c.fault == 3) std::remove(destination.c_str());
  const std::string snap = Snap();
  ShowList("TYPE:sub ENTER " + snap + " ESC", "B.JPG");
  RunScript([] { CopyFiles(false); });
  if (c.fault == 2) {
    EXPECT_EQ(testing_support::FailedCloses(), 1);
  }
  testing_support::ClearFileFaults();
  EXPECT_TRUE(HostNames(pics + "/sub").empty());
  EXPECT_EQ(ReadHostFile(pics + "/b.jpg"), bytes);
  EXPECT_EQ(Shot(0).TextDiffers(LeftOf(67) + 10, 26, 15, "I/O ERROR -- File not copied!!!", 0, 7), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingCopyTest,
                         ::testing::Values(FailingCopyCase{"WriteFailsPartWay", 0}, FailingCopyCase{"WriteFails", 1},
                                           FailingCopyCase{"CloseFails", 2}, FailingCopyCase{"DiskFull", 3}),
                         [](const ::testing::TestParamInfo<FailingCopyCase>& info) { return info.param.label; });

// Shift+Ins with a failure: the name over the retry line; N goes on, R
// tries again, A stops.
struct CopyRetryCase {
  const char* label;
  const char* keys;
  std::vector<std::string> copied;
  int errors;
};

class CopyRetryTest : public FileOpsTest, public ::testing::WithParamInterface<CopyRetryCase> {};

TEST_P(CopyRetryTest, RetryNextAbort) {
  const CopyRetryCase& c = GetParam();
  MakeHostDirectory(pics + "/sub");
  WriteFiles({"a", "b", "c"});
  testing_support::FailWritesTo(pics + "/sub/A", 0);
  const std::string snap = Snap();
  ShowList("TYPE:sub ENTER " + snap + " " + c.keys, "C", {"A", "B"});
  RunScript([] { CopyFiles(true); });
  testing_support::ClearFileFaults();
  EXPECT_EQ(HostNames(pics + "/sub"), c.copied);
  EXPECT_EQ(Beeps(450), c.errors);
  const Screen shot = Shot(0);
  const int x = LeftOf(67);
  EXPECT_EQ(shot.TextDiffers(x + 6, 18, 15, "I/O ERROR -- A not copied!!!", 0, 7), 0);
  EXPECT_EQ(shot.TextDiffers(x + 6, 34, 11, "Retry, next file, abort [R,N,A]?"), 0);
  EXPECT_EQ(std::string(listState.current->name), "C");
}

INSTANTIATE_TEST_SUITE_P(Retries, CopyRetryTest,
                         ::testing::Values(CopyRetryCase{"Next", "n", {"B"}, 1},
                                           CopyRetryCase{"RetryThenNext", "r n", {"B"}, 2},
                                           CopyRetryCase{"Abort", "a", {}, 1}),
                         [](const ::testing::TestParamInfo<CopyRetryCase>& info) { return info.param.label; });

// The copy target's cursor blinks on the shared dialog cursor: every 6
// ticks, a waiting turn at each change and none between.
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

TEST_F(FileOpsTest, TargetCursorBlinksEverySixTicks) {
  WriteFiles({"b.jpg"});
  ShowList("TYPE:ab WAIT:3000 ESC", "B.JPG");
  blinkWatch = BlinkWatch{platform::CurrentHost(), LeftOf(67) + 6 + 16, {}};
  platform::Host watched = blinkWatch.original;
  watched.waitForInput = WatchedTurn;
  platform::InstallHost(watched);
  RunScript([] { CopyFiles(false); });
  platform::InstallHost(blinkWatch.original);
  const std::vector<Turn>& turns = blinkWatch.turns;
  ASSERT_GE(turns.size(), 11u);
  EXPECT_LE(turns.size(), 13u);
  EXPECT_EQ(turns[1].cursor, 11);
  for (size_t i = 2; i < turns.size(); ++i) {
    EXPECT_EQ(turns[i].tick - turns[i - 1].tick, 6u) << i;
    EXPECT_EQ(turns[i].cursor, turns[i - 1].cursor == 11 ? 0 : 11) << i;
  }
}

}  // namespace
}  // namespace viewer
