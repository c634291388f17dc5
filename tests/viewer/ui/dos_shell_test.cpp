// Alt+D: the command interpreter named by COMSPEC runs with its argument in
// the folder shown (a script that records what it got), in text mode after
// the message, and the directory screen comes back as it was; COMSPEC values
// that name no program give way to $SHELL, and no text reaches a host shell.
#include "viewer/ui/dos_shell.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/child_program.h"
#include "platform/dos/environment.h"
#include "platform/video/card.h"
#include "support/test_support.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/display/graphics.h"
#include "viewer/shell/run_swapped.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

namespace dos = platform::dos;
using screen_test::Screen;

// A newline at the end adds no empty line, while one in the middle does: \"a\\n\\nb\\n\" gives a,
// an empty string and b.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Without a further newline end is npos, and the huge length that results is cut by substr to
    // what is left of the text.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The script reports its folder with pwd -P, which resolves symbolic links. The expected path is
// resolved as well, or a temporary folder reached through a link would not compare equal.
std::string HostRealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

class DosShellTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir, records;
  // Members are built in the order declared, and this one needs the path of dir, so dir has to
  // stay above it. The records lie in a folder of their own, outside the drive C: that the tests
  // search for leftovers.
  testing_support::VirtualPc pc{"C=" + dir.path()};
  screen_test::PaletteLoaderInstalled paletteLoader;

  // A script that writes its folder and its arguments, one a line, into
  // the record file of its name.
  void WriteRecorder(const std::string& dosName) {
    const std::string script = "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                               (records / dosName) + "'\n";
    testing_support::WriteHostFile(dir / ("BIN/" + dosName), script);
    // A written file is not executable by itself, and without this bit the script could not be
    // started as a program.
    chmod((dir / ("BIN/" + dosName)).c_str(), 0755);
  }
  std::vector<std::string> Record(const std::string& dosName) {
    // An empty result means that the script did not run, since a run writes at least the line with
    // its folder.
    if (access((records / dosName).c_str(), F_OK) != 0) return {};
    return Lines(testing_support::ReadHostFile(records / dosName));
  }

  void SetUp() override {
    testing_support::MakeHostDirectory(dir / "BIN");
    testing_support::MakeHostDirectory(dir / "PICS");
    // With three files and the marker on the middle one, a marker thrown back to either end of the
    // list would be noticed.
    for (const char* name : {"A.JPG", "B.GIF", "C.PNG"}) testing_support::WriteHostFile(dir / ("PICS/" + std::string(name)), "x");
    WriteRecorder("COMSPEC.SH");
    WriteRecorder("USER.SH");
    screen_test::InstallInterfaceModes(dir, pc, true);
    options.USE_MOUSE = false;
    options.FILE_INFO = false;
    run.defaultModeIndex = 1;
    // The real runner is installed here for each test, so a test may replace it without putting it
    // back.
    run.shellEntry = RunSwapped;
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "C:\\PICS\\";
    // The fallback shell is a recorder too, which lets a test see which of the two programs ran.
    dos::SetEnv("SHELL", "C:\\BIN\\USER.SH");
    ResumeGraphics();  // the image store's memory held, as after start-up
    DrawWholeScreen();
    ReadDirectoryList(-1, "B.GIF");
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
  }
  void TearDown() override {
    LeaveGraphics();
    // The list is freed while listState still points to it; resetting the state first would lose
    // the entries.
    FreeDirectoryList();
    listState = ListState{};
    layout = LayoutState{};
    dos::UnsetEnv("COMSPEC");
    dos::UnsetEnv("SHELL");
  }
  void ExpectScreenBack(const Screen& before) {
    EXPECT_TRUE(Screen() == before);
    ASSERT_NE(listState.current, nullptr);
    EXPECT_STREQ(listState.current->name, "B.GIF");
    // On return the list must be flagged as changed, but the marker must not count as moved, as it
    // is still on the same entry.
    EXPECT_TRUE(listState.listChanged);
    EXPECT_FALSE(listState.markerMoved);
  }
};

TEST_F(DosShellTest, ComspecRunsWithItsTailCutTo127InTheFolderShown) {
  const std::string tail = "/C " + std::string(200, 'a');
  // The spaces in front, the tab between program and tail and the spaces at the end must all be
  // dropped before the cut.
  dos::SetEnv("COMSPEC", "  C:\\BIN\\COMSPEC.SH\t" + tail + "  ");
  const Screen before;
  DosShell();
  EXPECT_EQ(LastShellResult(), 0);
  // The tail has 3 + 200 = 203 characters and is cut to 127, which leaves \"/C \" and 124 letters.
  // The script sees them as two arguments.
  const std::vector<std::string> expected{HostRealPath(dir / "PICS"), "/C", std::string(124, 'a')};
  EXPECT_EQ(Record("COMSPEC.SH"), expected);
  EXPECT_TRUE(Record("USER.SH").empty());
  EXPECT_NE(pc.console.find("\n\n\n\n\n\nType EXIT to return to LYV/386 1.6c!\n"), std::string::npos);
  ExpectScreenBack(before);
  // The swap file must be gone after the run, so its name is looked for in the drive's root and in
  // both folders.
  for (const std::string& folder : {dir.path(), dir / "PICS", dir / "BIN"})
    for (const std::string& name : testing_support::HostNames(folder))
      EXPECT_EQ(name.find("TUROSWAP"), std::string::npos) << name;
}

// What the running program sees: text mode, the message already written.
struct Seen {
  bool textMode = false;
  bool messageWritten = false;
  std::string program, tail, swapFile;
  uint8_t options = 0;
};
Seen seen;
// The entry is a plain function pointer and cannot reach the fixture, so the console text is
// passed through this pointer. It must be set before DosShell is called.
std::string* consoleSeen = nullptr;

uint16_t RecordingEntry(const std::string& program, const std::string& tail, const std::string& swapFile,
                        uint8_t options) {
  seen = Seen{platform::video::CurrentMode().model == platform::video::MemoryModel::kText,
              consoleSeen->find("Type EXIT") != std::string::npos, program, tail, swapFile, options};
  // Nothing is started. The value has 3 in the high byte and 2 in the low one, and the test
  // expects it back unchanged as 0x0302.
  return 0x0300 | 2;
}

TEST_F(DosShellTest, TextModeAndMessageComeBeforeTheRun) {
  dos::SetEnv("COMSPEC", "C:\\BIN\\COMSPEC.SH /K X");
  run.shellEntry = RecordingEntry;
  consoleSeen = &pc.console;
  const Screen before;
  DosShell();
  EXPECT_TRUE(seen.textMode);
  EXPECT_TRUE(seen.messageWritten);
  EXPECT_EQ(seen.program, "C:\\BIN\\COMSPEC.SH");
  EXPECT_EQ(seen.tail, "/K X");
  EXPECT_EQ(seen.swapFile, "C:\\TUROSWAP.$$$");
  EXPECT_EQ(seen.options, 7);
  EXPECT_EQ(LastShellResult(), 0x0302);
  // The screen must return even though the entry reported a failure.
  ExpectScreenBack(before);
}

TEST_F(DosShellTest, WithoutATerminalNothingRunsAndTheScreenStays) {
  dos::SetEnv("COMSPEC", "C:\\BIN\\COMSPEC.SH /C");
  // The duplicate keeps the real standard input open so that it can be put back after /dev/null,
  // which is no terminal, has taken its place.
  const int savedInput = dup(STDIN_FILENO);
  const int nowhere = open("/dev/null", O_RDONLY);
  dup2(nowhere, STDIN_FILENO);
  close(nowhere);
  const char* path = std::getenv("PATH");
  // The values are copied because the pointers from getenv may no longer hold once the environment
  // is changed.
  const std::string savedPath = path ? path : "";
  const char* terminal = std::getenv("TERMINAL");
  const std::string savedTerminal = terminal ? terminal : "";
  // The picture folder holds no programs, so a search along PATH finds no terminal to open.
  setenv("PATH", (dir / "PICS").c_str(), 1);
  unsetenv("TERMINAL");
  dos::SetWindowHostRunning(true);
  const Screen before;
  DosShell();
  // The screen is read before the host's settings are restored, and the checks follow once
  // everything is back in place.
  const Screen after;
  dos::SetWindowHostRunning(false);
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  setenv("PATH", savedPath.c_str(), 1);
  if (terminal) setenv("TERMINAL", savedTerminal.c_str(), 1);
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(Record("COMSPEC.SH").empty());
  // The missing message shows that the lack of a terminal is noticed before anything is written
  // for the run.
  EXPECT_EQ(pc.console.find("Type EXIT"), std::string::npos);
}

struct FallbackCase {
  const char* label;
  std::string comspec;
};

class DosShellFallbackTest : public DosShellTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(DosShellFallbackTest, UserShellRunsWithoutArguments) {
  dos::SetEnv("COMSPEC", GetParam().comspec);
  const Screen before;
  DosShell();
  EXPECT_EQ(LastShellResult(), 0);
  EXPECT_TRUE(Record("COMSPEC.SH").empty());
  // The record holds the folder line alone, so the tail of COMSPEC was not handed on to the
  // fallback shell.
  EXPECT_EQ(Record("USER.SH"), std::vector<std::string>{HostRealPath(dir / "PICS")});
  ExpectScreenBack(before);
  // Had the text reached a host shell, touch would have left this file in the folder where it ran,
  // so the likely folders are searched for it.
  for (const std::string& folder : {dir.path(), dir / "PICS", dir / "BIN"})
    EXPECT_EQ(access((folder + "/pwned").c_str(), F_OK), -1) << folder;
}

TEST_P(DosShellFallbackTest, NoShellToStartGivesErrorThreeAndTheScreenBack) {
  dos::SetEnv("COMSPEC", GetParam().comspec);
  // This replaces the recorder set by SetUp with a name that does not exist, so neither variable
  // leads to a program.
  dos::SetEnv("SHELL", "C:\\BIN\\NOPE.SH");
  const Screen before;
  DosShell();
  EXPECT_EQ(LastShellResult(), 0x0302);
  EXPECT_TRUE(Record("COMSPEC.SH").empty());
  EXPECT_TRUE(Record("USER.SH").empty());
  ExpectScreenBack(before);
}

// Program and tail part at white space, so in CommandTextAfterScript the program is
// \"C:\\BIN\\COMSPEC.SH;touch\", which does not exist although the script before the semicolon
// does. Quotes are kept as part of the name, so the quoted path finds nothing either.
INSTANTIATE_TEST_SUITE_P(
    Comspecs, DosShellFallbackTest,
    ::testing::Values(FallbackCase{"Long", "C:\\BIN\\COMSPEC.SH" + std::string(5000, 'x')},
                      FallbackCase{"LongTail", "C:\\" + std::string(5000, 'y') + " /C"},
                      FallbackCase{"Quoted", "\"C:\\BIN\\COMSPEC.SH\" /C"},
                      FallbackCase{"Missing", "C:\\BIN\\NOPE.EXE /C"},
                      FallbackCase{"CommandText", "x; touch pwned"},
                      FallbackCase{"CommandTextAfterScript", "C:\\BIN\\COMSPEC.SH;touch pwned"},
                      FallbackCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace viewer
