// Alt+E: the marked entry's description edited in a one-line dialog over the
// header and stored in DESCRIPT.ION, by rewriting the entry's line or
// appending one. The entry takes the new text only once it is stored, so the
// list never shows a description the file does not hold.
#include "viewer/ui/edit_description.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/keyboard.h"
#include "common/memory.h"
#include "common/text.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/descriptions.h"
#include "viewer/ui/dialog_window.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/file_info.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

constexpr size_t kMaxDescription = 200;
constexpr int kMinFieldColumns = 40;
constexpr uint8_t kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr int kCellWidth = 8, kCellHeight = 12;

constexpr std::string_view kNotStored = "I/O ERROR -- Description not stored!!!";
constexpr std::string_view kNotRead = "I/O ERROR -- DESCRIPT.ION not readable!!!";
constexpr std::string_view kWriteProtected = "(write protected?)  - any key to continue -";
constexpr std::string_view kNoMemory = "(not enough memory)  - any key to continue -";
constexpr std::string_view kAnyKey = "- any key to continue -";

// The input line of the dialog: its left edge and how many characters it
// shows; the cursor takes the cell after them.
struct Field {
  int x = 0;
  size_t visible = 0;
};

int CellX(const Field& field, size_t cell) { return field.x + kCellWidth * static_cast<int>(cell); }

void ClearCells(const Field& field, size_t cell, size_t count) {
  uiPrims.fillBox(static_cast<uint16_t>(CellX(field, cell)), kDialogDetailY,
                  static_cast<uint16_t>(kCellWidth * count), kCellHeight, 0);
}

size_t CursorCell(const Field& field, const std::string& text) { return std::min(text.size(), field.visible); }

// The whole field: the text's last characters when it is longer than the
// field; the cursor comes after them.
void DrawField(const Field& field, const std::string& text) {
  ClearCells(field, 0, field.visible + 1);
  const size_t first = text.size() > field.visible ? text.size() - field.visible : 0;
  DrawText(field.x, kDialogDetailY, kDialogDetail, std::string_view(text).substr(first));
}

// After one character came or went: while the text fits before and after,
// only the cells at its end change; otherwise the field scrolls.
void DrawChange(const Field& field, const std::string& text, size_t before) {
  if (before > field.visible || text.size() > field.visible) {
    DrawField(field, text);
    return;
  }
  const size_t cell = std::min(before, text.size());
  ClearCells(field, cell, 2);
  if (text.size() > before) DrawText(CellX(field, cell), kDialogDetailY, kDialogDetail, text.substr(cell, 1));
}

// Edits text until Enter (true) or Esc (false), the cursor blinking while
// no key comes.
bool EditField(const Field& field, std::string& text) {
  DrawField(field, text);
  DialogCursor cursor;
  PlaceCursor(cursor, CellX(field, CursorCell(field, text)));
  for (;;) {
    WaitForKeyBlinking(cursor);
    const uint8_t key = common::ReadKey();
    if (key == 0) {
      common::ReadKey();  // an extended key: its scan code, unused here
      continue;
    }
    if (key == kEnter) return true;
    if (key == kEscape) return false;
    const size_t before = text.size();
    if (key == kBackspace && !text.empty()) {
      text.pop_back();
    } else if (key >= ' ' && text.size() < kMaxDescription) {
      text.push_back(static_cast<char>(key));
    } else {
      continue;
    }
    DrawChange(field, text, before);
    PlaceCursor(cursor, CellX(field, CursorCell(field, text)));
  }
}

std::string DescriptionOf(const DirEntry& entry) {
  return entry.description ? common::FromZeroTerminated(entry.description, kMaxDescription + 1) : std::string();
}

// The entry's line as the file holds it now: its description and whether
// it has one (descState's bit). Read at every Alt+E, so that a name with a
// line is never given a second one (the file information off, or the file
// changed since the directory was read) and the field starts with the
// stored text. False when the file is there but cannot be read; the entry
// is then as it was.
bool ReadEntryLine(DirEntry& entry) {
  if (!DescriptionsExist(currentDir)) {
    entry.descState &= static_cast<uint8_t>(~kDescHasLine);
    return true;
  }
  char* held = entry.description;
  const uint8_t heldState = entry.descState;
  entry.description = nullptr;
  entry.descState &= static_cast<uint8_t>(~kDescHasLine);
  if (!PassDescriptions(false, TakeDescription)) {
    common::FreeText(entry.description, 0);
    entry.description = held;
    entry.descState = heldState;
    return false;
  }
  common::FreeText(held, 0);
  return true;
}

// The entry's line rewritten with its description, or a line appended.
bool StoreDescription(const DirEntry& entry, bool hadLine, std::string_view text) {
  if (hadLine) return PassDescriptions(true, ReplaceDescription);
  if (!OpenForAppend()) return false;
  const bool written = AppendLine(entry.name, text, "") == 0;
  const bool closed = CloseAppend();
  return written && closed;
}

// The description column appears while the file information is shown: the
// screen is built again without the bar between the columns, the list
// becomes one wide column a page (drawn by the screen's refresh), the
// pointer stays where it is.
void ShowDescriptionColumn() {
  RememberPointer();
  UseOneColumnLayout();
  DrawWholeScreen();
  listState.listChanged = true;
}

// The text the user accepted becomes the entry's description once the file
// holds it; a failure keeps the old one and says so.
void AcceptDescription(DirEntry& entry, const std::string& text) {
  // Nothing changes: no rewrite (which would also cut a longer stored text
  // to what the entry holds), and no empty line for a name without one.
  if (text == DescriptionOf(entry)) return;
  char* fresh = nullptr;
  if (!text.empty()) {
    fresh = common::AllocText(text.size());
    if (fresh == nullptr) {
      ShowDialogError(kNotStored, kNoMemory);
      return;
    }
    common::ToZeroTerminated(text, fresh, text.size() + 1);
  }
  char* previous = entry.description;
  const uint8_t previousState = entry.descState;
  const bool hadLine = (previousState & kDescHasLine) != 0;
  entry.description = fresh;
  entry.descState |= kDescHasLine;
  if (!StoreDescription(entry, hadLine, text)) {
    entry.description = previous;
    entry.descState = previousState;
    common::FreeText(fresh, text.size());
    ShowDialogError(kNotStored, kWriteProtected);
    return;
  }
  common::FreeText(previous, 0);
  if (fresh != nullptr) listState.descShown = true;
}

}  // namespace

void EditDescription() {
  DirEntry* entry = listState.current;
  // ".." stands for the parent, whose line belongs to the folder above.
  if (entry == nullptr || std::string_view(entry->name) == "..") return;
  const bool wasShown = listState.descShown;
  if (!ReadEntryLine(*entry)) {
    ShowDialogError(kNotRead, kAnyKey);
    return;
  }
  const std::string prompt = "Enter description for " + std::string(entry->name) + " (Esc=cancel):";
  const int columns = std::max(kMinFieldColumns, static_cast<int>(prompt.size()));
  const Dialog dialog = OpenDialog(DialogWidth(columns));
  SoundWarnBeep();
  DrawTextShadow(dialog.x + kDialogTextInset, kDialogHeadingY, kDialogHeading, kDialogShadow, prompt);
  const Field field{dialog.x + kDialogTextInset, static_cast<size_t>(columns - 1)};
  std::string text = DescriptionOf(*entry);
  const bool accepted = EditField(field, text);
  CloseDialog(dialog);
  if (accepted) AcceptDescription(*entry, text);
  // The first description, stored now or found in the file, brings the
  // description column; otherwise the marker shows the entry as it is.
  if (!wasShown && listState.descShown && options.FILE_INFO) {
    ShowDescriptionColumn();
    return;
  }
  DrawMarker();
  uiPrims.finishDrawing();
}

}  // namespace viewer
