// Del, Shift+Del, Ins and Shift+Ins of the directory screen: a dialog over
// the header asks, the files are erased or copied, failures are reported
// with the choice to retry, skip or stop, and the list loses the entries
// whose files were erased.
//
// The user's files come first: a delete acts only on the file its name
// named when the list was read (the file services refuse otherwise); a copy
// never creates its destination over its own source (the same host file by
// any drive, folder or link), and a copy that does not complete takes its
// destination away again, so no short file is left that looks like a copy.
#include "viewer/ui/file_ops.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_names.h"
#include "common/keyboard.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "viewer/decoders/image_input.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dialog_window.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {

std::string copyTarget;

namespace {

namespace dos = platform::dos;

constexpr uint8_t kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr int kCellWidth = 8, kCellHeight = 12;
// The longest target that can be typed (a 67th character is refused).
constexpr size_t kMaxTypedTarget = 66;
// The progress line and the single copy's error stand 10 pixels in, between
// the heading and the detail line.
constexpr int kProgressInset = 10, kProgressY = 26;

constexpr std::string_view kAnyKeyDeleted = "(write protected?)  - any key to continue -";
constexpr std::string_view kRetryDeleted = "(write protected?)  Retry, next file, abort [R,N,A]?";
constexpr std::string_view kRetryCopied = "Retry, next file, abort [R,N,A]?";
constexpr std::string_view kNotCopied = "I/O ERROR -- File not copied!!!";

enum class Choice : char { kRetry = 'R', kNext = 'N', kAbort = 'A' };

bool Tagged(const DirEntry& entry) { return (entry.infoBits & kEntryTagged) != 0 && entry.kind != kKindDirectory; }

void Heading(const Dialog& dialog, int inset, int y, std::string_view text) {
  DrawTextShadow(dialog.x + inset, y, kDialogHeading, kDialogShadow, text);
  uiPrims.finishDrawing();
}

void Detail(const Dialog& dialog, std::string_view text) {
  DrawText(dialog.x + kDialogTextInset, kDialogDetailY, kDialogDetail, text);
  uiPrims.finishDrawing();
}

// The progress of a multiple operation: "Deleting NAME ...".
void Progress(const Dialog& dialog, std::string_view verb, std::string_view name) {
  ClearDialog(dialog);
  Heading(dialog, kProgressInset, kProgressY, std::string(verb) + " " + std::string(name) + " ...");
}

// A failure in a multiple operation: the two lines, then R, N or A.
Choice AskRetry(const Dialog& dialog, std::string_view heading, std::string_view detail) {
  SoundErrorBeep();
  ClearDialog(dialog);
  Heading(dialog, kDialogTextInset, kDialogHeadingY, heading);
  Detail(dialog, detail);
  return static_cast<Choice>(common::ChooseKey("RNA"));
}

// Y (true), or N and Esc (false); the warning beep before every key.
bool Confirmed() {
  common::FlushKeys();
  for (;;) {
    SoundWarnBeep();
    uint8_t key = common::ReadKey();
    if (key == 0) {
      common::ReadKey();  // an extended key answers nothing
      continue;
    }
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    if (key == 'Y') return true;
    if (key == 'N' || key == kEscape) return false;
  }
}

std::string NotDeleted(std::string_view name) { return "I/O ERROR -- " + std::string(name) + " not deleted"; }

// Shift+Del after Y: every tagged entry in list order. A deleted entry's
// successor takes its place and is looked at next; after the last entry
// (deleted or not) the walk ends.
void DeleteTagged(const Dialog& dialog) {
  int index = 0;
  while (index < listState.entryCount) {
    MoveMarkerTo(index);
    const DirEntry* entry = listState.current;
    if (!entry || !Tagged(*entry)) {
      ++index;
      continue;
    }
    const std::string name = entry->name;
    Progress(dialog, "Deleting", name);
    if (DeleteCurrent()) continue;  // the same index is the next entry now, or past the end
    const Choice choice = AskRetry(dialog, NotDeleted(name), kRetryDeleted);
    if (choice == Choice::kAbort) break;
    if (choice == Choice::kNext) ++index;
  }
  MoveMarkerTo(0);
}

// The typed character when the target field takes it: printable, no blank
// and none of the characters DOS never has in a path.
bool TakesCharacter(uint8_t key) {
  if (key <= ' ' || key >= 127) return false;
  return std::string_view("*/<>?|").find(static_cast<char>(key)) == std::string_view::npos;
}

int CellX(const Dialog& dialog, size_t cell) {
  return dialog.x + kDialogTextInset + kCellWidth * static_cast<int>(cell);
}

void ClearCells(const Dialog& dialog, size_t cell, size_t count) {
  uiPrims.fillBox(static_cast<uint16_t>(CellX(dialog, cell)), kDialogDetailY,
                  static_cast<uint16_t>(kCellWidth * count), kCellHeight, 0);
}

// Edits copyTarget in place until Enter (true) or Esc (false).
bool EditTarget(const Dialog& dialog) {
  Detail(dialog, copyTarget);
  DialogCursor cursor;
  PlaceCursor(cursor, CellX(dialog, copyTarget.size()));
  for (;;) {
    WaitForKeyBlinking(cursor);
    uint8_t key = common::ReadKey();
    if (key == 0) {
      common::ReadKey();  // extended keys are ignored
      continue;
    }
    if (key == kEnter) {
      EraseCursor(cursor);
      return true;
    }
    if (key == kEscape) return false;
    if (key == kBackspace) {
      if (copyTarget.empty()) continue;
      copyTarget.pop_back();
      ClearCells(dialog, copyTarget.size(), 2);
    } else if (TakesCharacter(key) && copyTarget.size() < kMaxTypedTarget) {
      if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
      ClearCells(dialog, copyTarget.size(), 1);
      copyTarget.push_back(static_cast<char>(key));
      DrawText(CellX(dialog, copyTarget.size() - 1), kDialogDetailY, kDialogDetail, copyTarget.substr(copyTarget.size() - 1));
    } else {
      continue;
    }
    PlaceCursor(cursor, CellX(dialog, copyTarget.size()));
  }
}

// Shift+Ins after Enter: every tagged file in list order, the marker where
// it was afterwards (the entries are copied without moving it, so the page
// stays as it is).
void CopyTagged(const Dialog& dialog) {
  ListState& s = listState;
  s.savedPosition = SavedPosition{s.current, s.pageFirst, s.currentIndex};
  for (DirEntry* entry = s.dirList; entry; entry = entry->next) {
    if (!Tagged(*entry)) continue;
    s.current = entry;
    const std::string name = entry->name;
    Choice choice = Choice::kRetry;
    while (choice == Choice::kRetry) {
      Progress(dialog, "Copying", name);
      if (CopyCurrent(copyTarget)) break;
      choice = AskRetry(dialog, "I/O ERROR -- " + name + " not copied!!!", kRetryCopied);
    }
    if (choice == Choice::kAbort) break;
  }
  s.current = s.savedPosition.current;
  s.pageFirst = s.savedPosition.pageFirst;
  s.currentIndex = s.savedPosition.currentIndex;
}

// The directory a copy goes to: the target completed with the drive and
// directory shown (or the current directory of the drive it names) and a
// trailing backslash; false when that passes the 67 characters a DOS
// directory may have (it is never cut into another directory).
bool CompleteTarget(std::string_view target, std::string& directory) {
  const std::string& shown = currentDir;
  if (shown.size() < 3) return false;
  std::string text(target.substr(0, common::kMaxDirectory));
  if (text.size() < 2 || text[1] != ':') text = std::string{shown[0], ':'} + text;
  char drive = text[0];
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  if (text.size() < 3 || text[2] != '\\') {
    const std::string rest = text.substr(2);
    if (drive == shown[0]) {
      text = shown + rest;
    } else {
      std::string current = dos::ExpandPath(std::string{drive, ':', '.'});
      if (current.empty() || current.back() != '\\') current += '\\';
      text = current + rest;
    }
  }
  if (text.back() != '\\') text += '\\';
  if (text.size() > common::kMaxDirectory) return false;
  directory = text;
  return true;
}

// Source to destination through the input buffer; false on a read error,
// a write error or a short write (a full disk).
bool CopyBytes(dos::Handle source, dos::Handle destination, uint8_t* buffer) {
  for (;;) {
    uint32_t got = 0;
    if (dos::Read(source, buffer, kInputBufferBytes, got) != dos::kOk) return false;
    if (got == 0) return true;
    uint32_t put = 0;
    if (dos::Write(destination, buffer, got, put) != dos::kOk || put != got) return false;
  }
}

}  // namespace

bool DeleteCurrent() {
  const DirEntry* entry = listState.current;
  if (!entry) return false;
  (void)common::IoResult();
  if (dos::Delete(currentDir + entry->name) != dos::kOk) return false;
  listState.listChanged = true;
  RemoveCurrentEntry();
  return true;
}

void DeleteFiles(bool allTagged) {
  const DirEntry* entry = listState.current;
  if (!entry || (!allTagged && entry->kind == kKindDirectory)) return;
  const std::string name = entry->name;
  const std::string path = currentDir + name;
  const int columns = allTagged ? std::max<int>(52, static_cast<int>(currentDir.size()) + 13)
                                : std::max<int>(static_cast<int>(path.size()), 43);
  const Dialog dialog = OpenDialog(DialogWidth(columns));
  SoundWarnBeep();
  if (allTagged) {
    Heading(dialog, kDialogTextInset, kProgressY, "Do you really want to delete all tagged files?");
  } else {
    Heading(dialog, kDialogTextInset, kDialogHeadingY, "Do you really want to delete this file?");
    Detail(dialog, path);
  }
  if (Confirmed()) {
    if (allTagged) {
      DeleteTagged(dialog);
    } else if (!DeleteCurrent()) {
      SoundErrorBeep();
      ClearDialog(dialog);
      Heading(dialog, kDialogTextInset, kDialogHeadingY, NotDeleted(name));
      Detail(dialog, kAnyKeyDeleted);
      WaitAnyKey();
    }
  }
  CloseDialog(dialog);
}

void CopyFiles(bool allTagged) {
  const DirEntry* entry = listState.current;
  if (!entry || entry->kind == kKindDirectory) return;
  const std::string subject = allTagged ? std::string("all tagged files") : std::string(entry->name);
  const std::string prompt = "Enter target directory for " + subject + " (Esc=cancel):";
  const Dialog dialog = OpenDialog(DialogWidth(std::max<int>(67, static_cast<int>(prompt.size()))));
  SoundWarnBeep();
  Heading(dialog, kDialogTextInset, kDialogHeadingY, prompt);
  if (EditTarget(dialog) && !copyTarget.empty()) {
    if (allTagged) {
      CopyTagged(dialog);
    } else if (!CopyCurrent(copyTarget)) {
      SoundErrorBeep();
      ClearDialog(dialog);
      Heading(dialog, kProgressInset, kProgressY, kNotCopied);
      WaitAnyKey();
    }
  }
  CloseDialog(dialog);
}

bool CopyCurrent(const std::string& target) {
  const DirEntry* entry = listState.current;
  uint8_t* buffer = run.inputBuffer;
  std::string directory;
  if (!entry || entry->kind == kKindDirectory || !buffer || !CompleteTarget(target, directory)) return false;
  const std::string destinationPath = directory + entry->name;
  dos::Handle source = 0, destination = 0;
  if (dos::Open(currentDir + entry->name, dos::OpenMode::kRead, source) != dos::kOk) return false;
  dos::FileIdentity sourceFile;
  // The destination is never the source itself: that create would empty it.
  if (dos::FileIdentityOf(source, sourceFile) != dos::kOk ||
      dos::CreateApartFrom(destinationPath, 0, sourceFile, destination) != dos::kOk) {
    (void)dos::Close(source);
    return false;
  }
  const bool copied = CopyBytes(source, destination, buffer);
  const bool closed = dos::Close(destination) == dos::kOk;
  (void)dos::Close(source);
  if (copied && closed) return true;
  // Not a copy: what was written goes again (the name still names the file
  // made here, which the file services check).
  (void)dos::Delete(destinationPath);
  return false;
}

}  // namespace viewer
