// The directory screen's loop: one pass reads the mouse, then a key (which
// replaces a button's action), dispatches the action by the key table and
// redraws what the action changed. A pass with nothing to do waits for input,
// so the screen uses no processor while the user looks at it.
#include "viewer/ui/directory_screen.h"

#include <array>

#include "common/file_names.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/dos/host_paths.h"
#include "platform/host.h"
#include "viewer/display/graphics.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/edit_description.h"
#include "viewer/ui/file_info.h"
#include "viewer/ui/file_ops.h"
#include "viewer/ui/help_pages.h"
#include "viewer/ui/prompts.h"
#include "viewer/ui/preview.h"
#include "viewer/ui/screen_hooks.h"
#include "viewer/ui/view_entries.h"
#include "viewer/ui/view_image.h"
#include "viewer/ui/view_input.h"

namespace viewer {
namespace {

using common::kExtendedKey;
using common::kShiftBit;
namespace scan = common::scan;

constexpr uint16_t Extended(uint8_t scanCode) { return static_cast<uint16_t>(kExtendedKey + scanCode); }

constexpr uint16_t kEnter = 13, kBackspace = 8, kSpace = ' ';
constexpr uint16_t kAltD = Extended(0x20), kAltE = Extended(0x12), kAltO = Extended(0x18);

// The keys with an action of their own under Shift: the letters (drive
// change), Enter, Del and Ins. Every other key counts without Shift, so *, !,
// $, #, %, + and ?, which need Shift on a main keyboard, reach the table.
constexpr std::array<uint16_t, 29> kShiftActions = [] {
  std::array<uint16_t, 29> keys{};
  for (int i = 0; i < 26; ++i) keys[static_cast<size_t>(i)] = static_cast<uint16_t>(kShiftBit + 'A' + i);
  keys[26] = kShiftBit + kEnter;
  keys[27] = static_cast<uint16_t>(kShiftBit + Extended(scan::kDel));
  keys[28] = static_cast<uint16_t>(kShiftBit + Extended(scan::kIns));
  return keys;
}();

struct ScreenState {
  // The marker's last move came from the pointer, which then stays put.
  bool movedByPointer = false;
};
ScreenState screen;

bool MouseInUse() { return options.USE_MOUSE; }

int CurrentDrive() { return currentDir.empty() ? 2 : (currentDir[0] & 0x1F) - 1; }

void FollowMarker() {
  if (options.FOLLOW_MOUSE && MouseInUse()) PointerToMarker();
}

// Reads currentDir and places the marker; the page is drawn by the refresh.
void ReadDirectory(int startIndex, std::string_view startName) {
  FreeDirectoryList();
  DrawPath();
  ReadDirectoryList(startIndex, startName);
  FollowMarker();
  if (options.FILE_INFO) IdentifyEntries();
  listState.listChanged = true;
}

void ChangeDrive(char letter) {
  std::string directory;
  if (!DriveDirectory(letter, directory)) {
    SoundErrorBeep();
    return;
  }
  listState.driveMarks[static_cast<size_t>(CurrentDrive())] = listState.currentIndex;
  currentDir = directory;
  ReadDirectory(listState.driveMarks[static_cast<size_t>(letter - 'A')], "");
}

void GoToParent() {
  std::string directory, componentLeft;
  if (!ParentDirectory(directory, componentLeft)) return;
  currentDir = directory;
  ReadDirectory(-1, componentLeft);
}

void EnterSubDirectory(const DirEntry& entry) {
  std::string directory;
  if (!SubDirectory(entry.name, directory)) {
    SoundErrorBeep();
    return;
  }
  currentDir = directory;
  ReadDirectory(0, "");
}

void EnterOrView() {
  const DirEntry* entry = listState.current;
  if (!entry) return;
  if (entry->kind != kKindDirectory) {
    ViewFromList(false);
  } else if (std::string_view(entry->name) == "..") {
    GoToParent();
  } else {
    EnterSubDirectory(*entry);
  }
}

void TagAndNext() {
  DirEntry* entry = listState.current;
  if (!entry) return;
  if (entry->kind != kKindDirectory) entry->infoBits ^= kEntryTagged;
  if (listState.currentIndex + 1 < listState.entryCount)
    NextEntry();
  else
    listState.markerMoved = true;
}

// A toggle of the status panel: a running preview stops first and starts
// again from the beginning with the new setting.
void StatusChanged() {
  if (options.PREVIEW) CancelPreview(0);
  DrawStatus();
}

void NextVideoMode() {
  if (run.defaultModeIndex >= videoConfiguration.lastModeIndex) return;
  ++run.defaultModeIndex;
  run.currentModeIndex = static_cast<uint16_t>(run.defaultModeIndex);
  StatusChanged();
}

void PreviousVideoMode() {
  if (run.defaultModeIndex <= 0) return;
  --run.defaultModeIndex;
  run.currentModeIndex = static_cast<uint16_t>(run.defaultModeIndex);
  StatusChanged();
}

void ResetMouseOnLeaving() {
  if (MouseInUse()) common::MouseSpeed(8, 16);
}

bool AtLastEntry() { return listState.currentIndex + 1 >= listState.entryCount; }

// The movements of the table; the list is never empty when they run.
bool Movement(uint16_t action) {
  if (listState.entryCount == 0) return false;
  switch (action) {
    case Extended(scan::kUp):
      PreviousEntry();
      return true;
    case Extended(scan::kDown):
      if (!AtLastEntry()) NextEntry();
      return true;
    case Extended(scan::kLeft):
      ColumnLeft();
      return true;
    case Extended(scan::kRight):
      if (!AtLastEntry()) ColumnRight();
      return true;
    case Extended(scan::kPgUp):
      PreviousPage();
      return true;
    case Extended(scan::kPgDn):
      if (!AtLastEntry()) NextPage();
      return true;
    case Extended(scan::kHome):
      FirstOfPage();
      return true;
    case Extended(scan::kEnd):
      if (!AtLastEntry()) LastOfPage();
      return true;
    case Extended(scan::kCtrlPgUp):
      FirstOfList();
      return true;
    case Extended(scan::kCtrlPgDn):
      LastOfList();
      return true;
    default:
      return false;
  }
}

// The keys whose work needs the file, the decoder or the input buffer the
// preview holds, or that leave the screen.
bool NeedsPreviewStopped(uint16_t action) {
  switch (action) {
    case kEnter:  // a folder is entered on the screen: the list's redraw repairs the box
      return listState.current && listState.current->kind != kKindDirectory;
    case kShiftBit + kEnter:
    case kAltO:
    case kAltD:
    case Extended(scan::kDel):
    case kShiftBit + Extended(scan::kDel):
    case Extended(scan::kIns):
    case kShiftBit + Extended(scan::kIns):
    case kAltE:
      return true;
    default:
      return false;
  }
}

void Dispatch(uint16_t action) {
  if (Movement(action)) return;
  if (options.PREVIEW && NeedsPreviewStopped(action)) CancelPreview(0);
  if ((action >= 'A' && action <= 'Z') || (action >= '0' && action <= '9')) {
    if (listState.entryCount != 0) JumpToName(static_cast<char>(action));
    return;
  }
  if (action >= kShiftBit + 'A' && action <= kShiftBit + 'Z') {
    ChangeDrive(static_cast<char>(action - kShiftBit));
    return;
  }
  switch (action) {
    case kEnter:
      EnterOrView();
      break;
    case kShiftBit + kEnter:
      ViewFromList(true);
      break;
    case kSpace:
      TagAndNext();
      break;
    case kBackspace:
      GoToParent();
      break;
    case '*':
      ToggleFileInfo();
      break;
    case '!':
      TogglePreview();
      break;
    case '$':
      options.FORCE_GREY = !options.FORCE_GREY;
      StatusChanged();
      break;
    case '#':
      options.AUTO_MODE = !options.AUTO_MODE;
      StatusChanged();
      break;
    case '%':
      options.FIT_TO_SCREEN = !options.FIT_TO_SCREEN;
      StatusChanged();
      break;
    case '+':
      NextVideoMode();
      break;
    case '-':
      PreviousVideoMode();
      break;
    case Extended(scan::kDel):
      DeleteFiles(false);
      break;
    case kShiftBit + Extended(scan::kDel):
      DeleteFiles(true);
      break;
    case Extended(scan::kIns):
      CopyFiles(false);
      break;
    case kShiftBit + Extended(scan::kIns):
      CopyFiles(true);
      break;
    case kAltE:
      EditDescription();
      break;
    case kAltO:
      OptionsScreen();
      break;
    case kAltD:
      DosShell();
      break;
    case Extended(scan::kF1):
      ShowDirectoryHelp();
      break;
    case '?':
      ShowViewKeysHelp();
      break;
    case common::kAltXKey:
      run.stopRequested = true;  // the loop ends; leaving puts the adapter and mouse back
      break;
    default:
      break;  // keys without an action
  }
}

uint16_t ButtonAction(uint8_t buttons) {
  return BoundKey(buttons, options.MENU_MOUSE_BUTTON_LEFT, options.MENU_MOUSE_BUTTON_RIGHT,
                  options.MENU_MOUSE_BUTTON_MIDDLE);
}

// The mouse's share of a pass: the action of the button held (once the
// buttons are up again), the pointer drawn where the mouse is, and the
// marker moved under it when the action or FOLLOW_MOUSE asks; busy is set
// when any of it happened.
uint16_t MouseAction(bool& busy) {
  const uint8_t buttons = PointerRead();
  const uint16_t action = ButtonAction(buttons);
  PointerUpdate();
  if ((action & common::kCursorBit) != 0 || options.FOLLOW_MOUSE) {
    const int hit = HitTest(pointer.x, pointer.y);
    if (hit >= 0 && hit != listState.currentIndex) {
      MoveMarkerTo(hit);
      screen.movedByPointer = true;
      busy = true;
    }
  }
  if (action != 0) {
    while (common::MouseRead() != 0) platform::WaitForInput();
    busy = true;
  }
  return action;
}

void Refresh() {
  // The box goes with the list redrawn anyway, or is repaired after a move.
  if (options.PREVIEW && listState.listChanged)
    CancelPreview(1);
  else if (options.PREVIEW && listState.markerMoved)
    CancelPreview(2);
  const bool moved = listState.markerMoved || listState.listChanged;
  if (listState.listChanged) {
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
  } else if (listState.markerMoved) {
    DrawMarker();
  }
  listState.listChanged = listState.markerMoved = false;
  if (moved && !screen.movedByPointer) FollowMarker();
  screen.movedByPointer = false;
  uiPrims.finishDrawing();
}

void RunLoop() {
  while (!run.stopRequested) {
    bool busy = false;
    uint16_t action = 0;
    if (MouseInUse()) action = MouseAction(busy);
    if (common::KeyAvailable()) {
      action = common::KeyForTable(common::ReadInterfaceKey(), kShiftActions);
      busy = true;
    }
    Dispatch(static_cast<uint16_t>(action & ~common::kCursorBit));
    if (run.stopRequested) break;
    busy = busy || listState.markerMoved || listState.listChanged || (options.PREVIEW && PreviewPending());
    Refresh();
    if (options.PREVIEW) {
      PreviewStep();
      Refresh();
    }
    if (!busy) platform::WaitForInput();
  }
}

}  // namespace

void InitUserInterface() { InstallViewKeys(); }

void RunDirectoryScreen(const std::string& startDirectory) {
  currentDir = common::WithBackslash(common::ExpandPath(startDirectory));
  // The mode was just set: the list area is clear, the page goes straight on.
  DrawWholeScreen();
  ReadDirectory(0, "");
  DrawPage(kRowsPerColumn);
  DrawMarker();
  listState.listChanged = listState.markerMoved = false;
  uiPrims.finishDrawing();
  RunLoop();
  CancelPreview(0);
  uiPrims.finishDrawing();
  ResetMouseOnLeaving();
  FreeDirectoryList();
}

}  // namespace viewer
