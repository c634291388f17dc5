// The configuration goes where the viewer reads it: an existing
// C:\LYV\LYV.CFG is the viewer's file, so it is the target then, else the
// program folder's file when that folder is writable (else C:\LYV\). The
// mode probe runs as the host program "modescan" beside this one's file.
#include "setup/setup_program.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/file_names.h"
#include "common/keyboard.h"
#include "common/numbers.h"
#include "common/screen.h"
#include "common/sound.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/dos/child_program.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_paths.h"
#include "platform/program.h"
#include "setup/card_file.h"
#include "setup/message_table.h"

namespace setup {
namespace {

// Runs the setup dialogue from start to exit code. RunSetup finds the program folder, loads the
// texts, reads the installed configuration and the card files into the shared state, and lets
// ChooseCard move a mark over the list. The chosen entry then goes either to the mode probe or,
// after AskMemory where there is a choice of sizes, to InstallCardFile. The texts must be loaded
// before the list is read, because its messages come from the table. Each path ends in Halt, so
// the steps after a Stop or an Esc do not run.
constexpr int kExitDone = 0;
constexpr int kExitError = 20;
constexpr int kListTop = 9, kListRows = 15;
constexpr uint8_t kNormal = 0x0F, kMarked = 0x70;
constexpr uint16_t kMemorySizes[] = {256, 512, 1024, 2048, 4096};
const char* const kVesaTitle = "VESA";

// One line of the list. An empty fileName means that no prepared file stands behind it. kb is
// first the rounded need of the card file; AskMemory replaces it with the memory the user chose.
struct CardEntry {
  std::string title, fileName;
  uint16_t kb = 0;
};

struct SetupState {
  std::string programDir;
  bool siblingMode = false;
  CardEntry currentEntry;
  std::vector<CardEntry> cards;
  // Both are indices into cards. firstShown is a multiple of kListRows, as the list moves by whole
  // pages.
  int marked = 0, firstShown = 0;
};
SetupState state;

// For failures before the message table can be used, so the text comes from the caller as it is.
[[noreturn]] void Fatal(const std::string& message) {
  platform::ConsoleWriteLine("*** Fatal error:");
  platform::ConsoleWriteLine(message);
  platform::Halt(kExitError);
}

[[noreturn]] void Stop(const std::string& message) {
  platform::ConsoleWriteLine(message);
  platform::Halt(kExitError);
}

std::string TitleLine() { return std::string(state.siblingMode ? "BROMA" : "LYV/386") + " Setup utility"; }

// programDir has to end in a backslash, because file names are appended to it directly. Without a
// known program directory the current one is used.
void FindProgramDir() {
  state.programDir = platform::dos::ProgramDirectory();
  if (state.programDir.empty()) state.programDir = common::WithBackslash(common::ExpandPath("."));
  // This file's presence switches the title and the configuration's folder and file names, so it
  // must be known before any of those paths is built.
  state.siblingMode = common::FileExists(state.programDir + "BROMA.EXE");
}

std::string OwnName() { return state.siblingMode ? "BROMA" : "LYV"; }

// The file the product reads now.
std::string InstalledPath() {
  const std::string fixed = "C:\\" + OwnName() + "\\" + OwnName() + ".CFG";
  if (common::IsPlainFile(fixed)) return fixed;
  return state.programDir + OwnName() + ".CFG";
}

void ReadInstalled() {
  // Shown when there is no installed file or it cannot be opened: "---" and 0 Kb.
  state.currentEntry = CardEntry{"---", "", 0};
  CardInfo info;
  if (common::FileExists(InstalledPath()) && ReadCardFile(InstalledPath(), info))
    state.currentEntry = CardEntry{info.title, "", info.needKb};
}

void ReadCardList() {
  const std::string folder = state.programDir + "CFG";
  if (!common::IsDirectory(folder)) Stop(Message(0, folder));
  platform::ConsoleWriteLine(Message(1));
  common::EnumerateFiles(folder + "\\*.CFG", false, [](const std::string& directory, const platform::dos::SearchRecord& entry) {
    constexpr uint8_t kVolume = 0x08, kDirectory = 0x10;
    // A directory can match *.CFG as well. Returning true goes on with the next entry; false would
    // end the walk.
    if (entry.attributes & (kVolume | kDirectory)) return true;
    CardInfo info;
    // A need of 0 means no title or no usable mode line after it, so such a file is left out of
    // the list.
    if (ReadCardFile(directory + entry.name, info) && info.needKb > 0)
      state.cards.push_back(CardEntry{info.title, entry.name, info.needKb});
    return true;
  });
  // Tested before the VESA entry is added, when an empty list still means that no usable card file
  // was found.
  if (state.cards.empty()) Stop(Message(2, folder));
  // Files with equal titles keep the order in which they were found.
  std::stable_sort(state.cards.begin(), state.cards.end(),
                   [](const CardEntry& a, const CardEntry& b) { return a.title < b.title; });
  // Added after sorting, so it is the last line whatever the titles are. The empty file name tells
  // it from a card file that happens to be titled "VESA".
  state.cards.push_back(CardEntry{kVesaTitle, "", 4096});
}

void DrawListRow(int index) {
  // With firstShown 15, index 17 is drawn in row 9 + 17 - 15 = 11.
  const int row = kListTop + index - state.firstShown;
  // Rows behind the last entry are drawn as blanks, which clears what a fuller page left there.
  const bool present = index < static_cast<int>(state.cards.size());
  common::WriteAt(1, row, common::PadOrCut(present ? state.cards[static_cast<size_t>(index)].title : "", 79),
                  index == state.marked ? kMarked : kNormal);
}

void DrawPage() {
  for (int i = 0; i < kListRows; ++i) DrawListRow(state.firstShown + i);
  const bool more = state.firstShown + kListRows < static_cast<int>(state.cards.size());
  const std::string arrows(3, '\x19');
  // The blanks cover columns 4 to 79 and so remove the hint when the last page is reached.
  common::WriteAt(4, 24, more ? arrows + " " + Message(6) + " " + arrows : std::string(76, ' '), kNormal);
}

void DrawSelectionScreen() {
  const uint8_t attribute = common::screenValues.textAttribute;
  common::ClearWindow();
  common::WriteAt(1, 1, TitleLine(), attribute);
  common::WriteAt(1, 3, Message(3) + ":", attribute);
  common::WriteAt(1, 4, state.currentEntry.title, attribute);
  common::WriteAt(1, 5, Message(4) + ": " + common::NumberText(state.currentEntry.kb) + " Kb", attribute);
  common::WriteAt(1, 7, "   *** " + Message(5) + ": ***", attribute);
  DrawPage();
}

uint16_t ReadKeyCode() {
  const uint8_t key = common::ReadKey();
  // A first byte of 0 announces an extended key, whose scan code is the next byte. Both must be
  // read here, or the scan code would be taken for a typed character on the next call.
  return key != 0 ? key : static_cast<uint16_t>(common::kExtendedKey + common::ReadKey());
}

// The marked entry once Enter accepts it.
CardEntry& ChooseCard() {
  DrawSelectionScreen();
  // At least 0, since ReadCardList has added the VESA entry.
  const int last = static_cast<int>(state.cards.size()) - 1;
  for (;;) {
    common::GotoXY(1, kListTop + state.marked - state.firstShown);
    const uint16_t key = ReadKeyCode();
    int next = state.marked;
    switch (key) {
      // A reference into state.cards, through which AskMemory later changes kb. It stays valid
      // because nothing is added to the list after this.
      case '\r': return state.cards[static_cast<size_t>(state.marked)];
      case 0x1B: platform::Halt(kExitDone);
      case common::kExtendedKey + common::scan::kHome: next = 0; break;
      case common::kExtendedKey + common::scan::kEnd: next = last; break;
      case common::kExtendedKey + common::scan::kUp: next = std::max(0, next - 1); break;
      case common::kExtendedKey + common::scan::kDown: next = std::min(last, next + 1); break;
      case common::kExtendedKey + common::scan::kPgUp: next = std::max(0, next - kListRows); break;
      case common::kExtendedKey + common::scan::kPgDn: next = std::min(last, next + kListRows); break;
      default: break;
    }
    // Keys without a meaning here, and moves past either end, change nothing and draw nothing.
    if (next == state.marked) continue;
    const int old = state.marked;
    state.marked = next;
    // The first index of the page that holds next: 14 gives 0, 17 gives 15. Down on the last row
    // therefore turns to a whole new page instead of scrolling by one line.
    const int page = next - next % kListRows;
    if (page != state.firstShown) {
      state.firstShown = page;
      DrawPage();
    } else {
      // DrawListRow picks the colour by state.marked, which already holds the new index, so this
      // call takes the mark off the old row and the next one sets it.
      DrawListRow(old);
      DrawListRow(next);
    }
  }
}

// Offers the sizes up to the card file's need and stores the answer in entry.kb. The entry must
// need at least 256 KB, or there would be no size to choose.
void AskMemory(CardEntry& entry) {
  const uint8_t attribute = common::screenValues.textAttribute;
  common::ClearWindow();
  common::WriteAt(1, 1, TitleLine(), attribute);
  common::WriteAt(1, 3, Message(4) + ":", attribute);
  int choices = 0;
  for (uint16_t kb : kMemorySizes) {
    // For a need of 1024 this leaves three choices: 256, 512 and 1024. A need above 4096 gets all
    // five.
    if (kb > entry.kb) break;
    common::WriteAt(4, 5 + choices, common::NumberText(choices + 1) + " - " + common::NumberText(kb) + " Kb", kNormal);
    ++choices;
  }
  // One row stays empty under the choices: three of them fill rows 5 to 7 and the prompt stands in
  // row 9.
  const int promptRow = 5 + choices + 1;
  const std::string prompt = Message(7) + " (1-" + common::NumberText(choices) + "): ";
  common::WriteAt(1, promptRow, prompt, attribute);
  // A long message text could push the answer past the right edge, so its column ends at 80.
  const int answerColumn = std::min<int>(static_cast<int>(prompt.size()) + 1, 80);
  common::GotoXY(answerColumn, promptRow);
  int selected = 0;
  for (;;) {
    const uint16_t key = ReadKeyCode();
    if (key == 0x1B) platform::Halt(kExitDone);
    // One digit is enough because there are at most five choices. A digit only selects, and can be
    // changed by another until Enter confirms it; Enter without a selection beeps.
    if (key >= '1' && key < '1' + choices) {
      selected = key - '0';
      common::WriteAt(answerColumn, promptRow, std::string(1, static_cast<char>(key)), attribute);
      common::GotoXY(answerColumn, promptRow);
    } else if (key == '\r' && selected > 0) {
      // Answer 3 takes index 2, which is 1024 KB.
      entry.kb = kMemorySizes[selected - 1];
      return;
    } else {
      common::ReadyBeep();
    }
  }
}

std::string TargetPath() {
  const std::string fixedFolder = "C:\\" + OwnName();
  const std::string fixed = fixedFolder + "\\" + OwnName() + ".CFG";
  if (!state.siblingMode) {
    if (common::IsPlainFile(fixed)) return fixed;
    // Reached only without a configuration in the fixed folder. The sibling program skips both
    // tests and uses its fixed folder.
    if (common::DriveWritable(state.programDir)) return state.programDir + "LYV.CFG";
  }
  if (!common::IsDirectory(fixedFolder)) common::MakeDirectory(fixedFolder);
  return fixed;
}

[[noreturn]] void RunModeProbe(const std::string& target) {
  // Beside this program's own file, which in an installed tree is not in
  // the program folder.
  const std::string probe = platform::dos::HostProgramFolder() + "modescan";
  // Looked for before starting, so that a missing probe is reported by name. The name shown is its
  // DOS path, or one in the program folder when the host path has no DOS equivalent.
  if (platform::dos::HostProgram(probe).empty()) {
    const std::optional<std::string> dosProbe = platform::dos::HostToDos(probe);
    Stop(Message(8, (dosProbe ? *dosProbe : state.programDir + "MODESCAN") + ".EXE"));
  }
  // The child writes no snapshot and reads no keys of this run.
  platform::dos::ChildOptions options;
  options.needsTerminal = false;
  options.withoutVariables = {"LYV_SNAPSHOT", "LYV_INPUT", "LYV_TYPEAHEAD"};
  uint8_t code = 0;
  const platform::dos::DosError error = platform::dos::RunHostProgram(
      {probe, target}, ".", code, options);
  // A probe that could not be started and one that ended with an error code both give exit code
  // 20.
  platform::Halt(error == platform::dos::kOk && code == 0 ? kExitDone : kExitError);
}

constexpr std::string_view kUsage[] = {
    "Usage:  setup",
    "",
    "Installs a video configuration for LYV/386: lists the prepared card files of",
    "the CFG folder beside it, asks for the card's memory and writes LYV.CFG where",
    "the viewer reads it. \"VESA\" runs MODESCAN to write one from the VESA BIOS.",
    "Up, Down, PgUp, PgDn, Home, End and Enter choose; Esc ends without writing.",
};

}  // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const std::string_view> UsageText() { return kUsage; }

void RunSetup() {
  state = SetupState{};
  common::InitCommon();
  common::InitKeyboard();
  FindProgramDir();
  // DirectoryAndName drops the extension, so the message file follows the program's own name:
  // SETUP.EXE reads SETUP.MSG from the same folder.
  const std::string messageFile = common::DirectoryAndName(platform::dos::ProgramPath()) + ".MSG";
  if (const std::string failure = LoadMessages(messageFile); !failure.empty()) Fatal(failure);
  ReadInstalled();
  ReadCardList();
  // Must stay a reference, or the kb used for the installation would not be the one AskMemory
  // stores.
  CardEntry& entry = ChooseCard();
  if (entry.title == kVesaTitle && entry.fileName.empty()) RunModeProbe(TargetPath());
  // A need of 256 KB leaves a single size to offer, so the question is skipped and 256 is used.
  if (entry.kb > 256) AskMemory(entry);
  const std::string target = TargetPath();
  // entry.kb is now the card's memory, and modes that need more are written as comments.
  if (InstallCardFile(state.programDir + "CFG\\" + entry.fileName, target, entry.kb) != platform::dos::kOk)
    Stop("Can't write to file \"" + target + "\"!");
  platform::Halt(kExitDone);
}

}  // namespace setup
