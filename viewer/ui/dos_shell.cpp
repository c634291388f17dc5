/*
 * Runs a command interpreter in place of the directory screen and then rebuilds that screen from
 * the disk. DosShell picks the program, switches to text, and calls run.shellEntry while a scoped
 * object holds the current directory on the folder shown. That object is gone before graphics
 * resume and the list is read again, so the redraw runs after the attempt to put the old directory
 * back.
 */
#include "viewer/ui/dos_shell.h"

#include <string_view>

#include "common/mouse.h"
#include "platform/console.h"
#include "platform/dos/child_program.h"
#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/shell/run_swapped.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/file_info.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

namespace dos = platform::dos;

struct ShellState {
  uint16_t lastResult = 0;
};
ShellState shell;

constexpr std::string_view kSwapFileName = "C:\\TUROSWAP.$$$";
constexpr uint8_t kAllStores = 7;

// A blank is held back until another character follows, so leading and trailing ones vanish: "  A
// \t B " gives "A B".
std::string NormalisedBlanks(std::string_view text) {
  std::string result;
  bool blank = false;
  for (char c : text) {
    if (c == '\t') c = ' ';
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !result.empty()) result += ' ';
    blank = false;
    result += c;
  }
  return result;
}

// The child inherits the DOS current directory: the one shown, for as long
// as it runs.
struct CurrentDirectoryShown {
  // These initialisers run in declaration order and before the constructor's body, so the old
  // drive and directory are recorded before either changes.
  char drive = dos::CurrentDrive();
  std::string directory;
  bool saved = dos::GetCurrentDirectory(drive, directory) == dos::kOk;
  CurrentDirectoryShown() {
    if (currentDir.size() >= 2 && dos::SetCurrentDrive(currentDir[0]) == dos::kOk) dos::ChangeDirectory(currentDir);
  }
  ~CurrentDirectoryShown() {
    if (!saved) return;
    dos::SetCurrentDrive(drive);
    dos::ChangeDirectory(std::string(1, drive) + ":\\" + directory);
  }
};

// The list read again (the child may have changed the folder), the marker
// on the name it was on, and the whole screen drawn.
void RedrawDirectoryScreen() {
  // Copied before FreeDirectoryList, since current points into the list being freed.
  const std::string marked = listState.current ? listState.current->name : "";
  DrawWholeScreen();
  FreeDirectoryList();
  ReadDirectoryList(marked.empty() ? 0 : -1, marked);
  if (options.FILE_INFO) IdentifyEntries();
  ClearColumns();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  uiPrims.finishDrawing();
  // Left set, so the screen loop's next Refresh draws the page again and, with PREVIEW on, calls
  // CancelPreview(1).
  listState.listChanged = true;
  listState.markerMoved = false;
}

}  // namespace

ShellCommand FindCommandInterpreter() {
  const std::string comspec = NormalisedBlanks(dos::GetEnv("COMSPEC").value_or(""));
  const size_t blank = comspec.find(' ');
  // Without a blank, find gives npos and substr(0, npos) takes the whole text as the program.
  ShellCommand command{comspec.substr(0, blank), blank == std::string::npos ? "" : comspec.substr(blank + 1)};
  if (!command.program.empty() && !dos::HostProgram(command.program).empty()) return command;
  const std::string userShell = dos::GetEnv("SHELL").value_or("");
  return ShellCommand{userShell.empty() ? "/bin/sh" : userShell, ""};
}

uint16_t LastShellResult() { return shell.lastResult; }

void DosShell() {
  const ShellCommand command = FindCommandInterpreter();
  // Tested before graphics are left: a refusal costs only a beep, and lastResult keeps its earlier
  // value.
  if (!dos::ChildTerminalAvailable()) {
    SoundErrorBeep();
    return;
  }
  if (options.USE_MOUSE) common::MouseSpeed(8, 16);
  LeaveGraphicsMode();
  platform::ConsoleWrite("\r\n\n\n\n\n\n");
  platform::ConsoleWriteLine("Type EXIT to return to " + std::string(kProgramTitle) + " " + std::string(kVersionText) +
                             "!");
  LeaveGraphics();
  {
    const CurrentDirectoryShown shown;
    // With no shellEntry set, the result carries kShellNotStarted in the high byte and the DOS
    // error in the low one.
    shell.lastResult = run.shellEntry
                           ? run.shellEntry(command.program, command.arguments, std::string(kSwapFileName), kAllStores)
                           : static_cast<uint16_t>(kShellNotStarted << 8 | dos::kFileNotFound);
  }
  ResumeGraphics();
  RedrawDirectoryScreen();
}

}  // namespace viewer
