// The directory screen is drawn in fixed pixel positions of the 640x480
// interface: a header of 108 rows (title, hint, status panel, path), a bar
// under it, and below the list in columns of 30 rows of 12 pixels from
// y = 114. With the file information off the list has four columns of 155
// pixels; with it on two of 314, or one wide column when descriptions are
// shown. Texts are transparent, so every redraw of a text clears its box first.
#include "viewer/ui/dir_layout.h"

#include <algorithm>
#include <cstring>

#include "common/file_names.h"
#include "common/mouse.h"
#include "common/numbers.h"
#include "platform/dos/conventional_memory.h"
#include "platform/host.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_mode.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"
#include "viewer/ui/file_info.h"
#include "viewer/ui/prompts.h"

namespace viewer {

LayoutState layout;

namespace {

constexpr int kListTop = 114;
constexpr int kRowHeight = 12;
constexpr int kStatusRight = 568;
constexpr int kModeLineX = 6, kStatusY = 82;
// Room left between the mode line's end and the memory line's start.
constexpr int kStatusGap = 8;
constexpr char kCross = '\x02', kArrowLeft = '\x1B', kArrowRight = '\x1A';
constexpr std::string_view kMemoryLabel = "free mem (Kb): ";
// The long form: the columns of the file information and the description.
constexpr int kNotImageX = 184, kLabelX = 160, kDimensionsX = 232, kDescriptionX = 320;
constexpr size_t kDescriptionShown = 39;

struct Switch {
  int x, y;
  const bool* value;
};

std::string RightAligned(std::string text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

int TextEnd(int x, std::string_view text) { return x + 8 * static_cast<int>(text.size()); }

// The long form (two columns or one with descriptions) is drawn only once
// every entry is identified; until then the short form stands at its x.
bool LongForm() { return options.FILE_INFO && listState.infoComplete; }
bool WideColumn() { return options.FILE_INFO && listState.descShown; }

int ColumnX(int column) { return options.FILE_INFO ? column * 318 + 4 : column * 159 + 5; }

// The pointer kept off the screen while a part of it is drawn: the software
// pointer of the 256-colour interface would give back stale pixels.
void HidePointer() {
  if (options.USE_MOUSE) PointerHide();
}
void ShowPointer() {
  if (options.USE_MOUSE) PointerShow();
}

void DrawSwitch(int x, int y, bool on) {
  uiPrims.fillBox(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 24, 12, 0);
  DrawText(x, y, uiColours.switchValue, on ? "on" : "off");
}

// The bar of an entry at (x, y) in the current form.
void FillBar(int x, int y, uint8_t colour) {
  if (!LongForm()) {
    uiPrims.fillBox(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 152, kRowHeight, colour);
    return;
  }
  uiPrims.fillBox(static_cast<uint16_t>(x + 1), static_cast<uint16_t>(y), 311, kRowHeight, colour);
  if (WideColumn()) uiPrims.fillBox(static_cast<uint16_t>(x + 311), static_cast<uint16_t>(y), 319, kRowHeight, colour);
}

// The right end of the pointer's avoided area for a marker at x.
int MarkerRight(int x) {
  if (!options.FILE_INFO) return x + 154;
  return x + (listState.descShown ? 635 : 317);
}

}  // namespace

std::string SizeField(int32_t size) {
  const int64_t bytes = std::max<int32_t>(size, 0);
  if (bytes < 10'000'000) return RightAligned(common::NumberText(bytes), 7);
  if (bytes / 1024 < 1'000'000) return RightAligned(common::NumberText(bytes / 1024) + "K", 7);
  return RightAligned(common::NumberText(bytes / (1024 * 1024)) + "M", 7);
}

std::string ProcessorText() {
  const char generation = graphics.cpuGeneration;
  if (generation < '5') return std::string("CPU: ") + generation + "86";
  return std::string("CPU: P") + generation;
}

std::string ModeLineText() {
  const int16_t index = run.defaultModeIndex;
  if (index < 0 || index > videoConfiguration.lastModeIndex) return "";
  const VideoMode& mode = videoConfiguration.videoModeTable[static_cast<size_t>(index)];
  std::string text = common::NumberText(mode.width) + kCross + common::NumberText(mode.height) + ", " +
                     ColourClassName(mode.colourClass);
  if (options.FORCE_GREY) text += " <grey>";
  return text;
}

std::string MemoryLineText(int modeLineEnd) {
  const std::string figures = common::NumberText(platform::dos::LargestFreeBytes() / 1024) + " conv, " +
                              common::NumberText(imageStore.storeXmsKb) + " XMS, " +
                              common::NumberText(imageStore.storeEmsKb) + " EMS";
  const std::string full = std::string(kMemoryLabel) + figures;
  if (kStatusRight - 8 * static_cast<int>(full.size()) >= modeLineEnd + kStatusGap) return full;
  // The mode line is what + and - change: it stays whole, the memory line
  // gives up its label, and in the last resort its leftmost characters.
  const size_t room = static_cast<size_t>(std::max(0, (kStatusRight - modeLineEnd - kStatusGap) / 8));
  return figures.size() <= room ? figures : figures.substr(figures.size() - room);
}

void DrawWholeScreen() {
  platform::SetWindowTitle("");
  EnterUiMode();
  layout.markerX = 0;
  const bool mouse = options.USE_MOUSE;
  if (mouse) {
    common::MouseSpeed(8, 16);
    PointerReset();
    pointer.hideCount = 0;
    PointerRange(0, 0, 638, 478);
    PointerMoveTo(layout.mouseX, layout.mouseY);
  }
  DrawFrames();
  DrawLogo(571, 100);
  DrawHeader();
  if (mouse) {
    // The driver draws its own pointer in the 16-colour interface.
    if (!UiPrims256()) common::MouseShape(-1, -1, pointerShape);
    PointerShow();
  }
}

void DrawFrames() {
  HidePointer();
  DrawFrame(0, 0, 639, 479, 16);
  DrawHBar(0, 108, 639, 16);
  layout.barErased = WideColumn();
  if (!layout.barErased) DrawVBar(318, 108, 479, 16);
  if (!options.FILE_INFO) {
    DrawVBar(159, 108, 479, 16);
    DrawVBar(477, 108, 479, 16);
  }
  uiPrims.finishDrawing();
  ShowPointer();
}

void DrawHeader() {
  HidePointer();
  DrawTextCentredShadow(288, 6, 15, 7, std::string(kProgramTitle) + " " + std::string(kVersionText));
  DrawTextCentred(288, 36, uiColours.hintLine, "Press F1 for help, Alt-O for options.");
  DrawText(8, 48, uiColours.labelText, "('*') file info:");
  DrawText(8, 60, uiColours.labelText, "('!') fast preview:");
  DrawText(240, 48, uiColours.labelText, "('$') greyscale mode:");
  DrawText(240, 60, uiColours.labelText, "('#') auto resolution:");
  DrawTextRight(kStatusRight, 70, uiColours.memoryLine, ProcessorText());
  DrawStatus();
  DrawPath();
  ShowPointer();
}

void DrawStatus() {
  HidePointer();
  uiPrims.fillBox(6, kStatusY, 565, 12, 0);
  const std::string modeLine = ModeLineText();
  DrawText(kModeLineX, kStatusY, uiColours.modeLine, modeLine);
  DrawTextRight(kStatusRight, kStatusY, uiColours.memoryLine, MemoryLineText(TextEnd(kModeLineX, modeLine)));
  const Switch switches[] = {{168, 48, &options.FILE_INFO},
                             {168, 60, &options.PREVIEW},
                             {424, 48, &options.FORCE_GREY},
                             {424, 60, &options.AUTO_MODE}};
  for (const Switch& s : switches) DrawSwitch(s.x, s.y, *s.value);
  uiPrims.finishDrawing();
  ShowPointer();
}

void DrawPath() {
  HidePointer();
  uiPrims.fillBox(6, 94, 565, 13, 0);
  DrawTextShadow(6, 94, uiColours.pathText, uiColours.pathShadow, currentDir);
  uiPrims.finishDrawing();
  ShowPointer();
}

void ClearColumns() {
  HidePointer();
  constexpr uint16_t kTop = kListTop, kHeight = 361;
  if (!options.FILE_INFO) {
    for (uint16_t x : {4, 163, 322, 481}) uiPrims.fillBox(x, kTop, 155, kHeight, 0);
  } else if (listState.descShown) {
    uiPrims.fillBox(4, kTop, 314, kHeight, 0);
    uiPrims.fillBox(318, kTop, 318, kHeight, 0);
  } else {
    uiPrims.fillBox(4, kTop, 314, kHeight, 0);
    uiPrims.fillBox(322, kTop, 314, kHeight, 0);
  }
  uiPrims.finishDrawing();
  // The marker went with the rest.
  layout.markerX = 0;
  ShowPointer();
}

void DrawPage(int rows) {
  HidePointer();
  const int columns = ColumnsPerPage();
  const DirEntry* entry = listState.pageFirst;
  for (int i = 0; entry != nullptr && i < columns * kRowsPerColumn; ++i, entry = entry->next) {
    const int row = i % kRowsPerColumn;
    if (row >= rows) continue;
    DrawEntry(*entry, ColumnX(i / kRowsPerColumn), kListTop + row * kRowHeight, uiColours.listName,
              uiColours.listInfo, -1);
  }
  uiPrims.finishDrawing();
  ShowPointer();
}

void DrawEntry(const DirEntry& entry, int x, int y, uint8_t nameColour, uint8_t infoColour, int barColour) {
  const bool tagged = (entry.infoBits & kEntryTagged) != 0;
  const bool use256 = UiPrims256();
  const bool longForm = LongForm();
  if (barColour != -1) FillBar(x, y, static_cast<uint8_t>(barColour + (use256 && tagged ? 2 : 0)));
  if (tagged) {
    if (use256) {
      nameColour = static_cast<uint8_t>(nameColour + 2);
      infoColour = static_cast<uint8_t>(infoColour + 2);
    } else {
      uiPrims.fillBox(static_cast<uint16_t>(longForm ? x + 1 : x), static_cast<uint16_t>(y), 96, kRowHeight,
                      uiColours.taggedBack);
    }
  }
  const std::string_view name(entry.name, strnlen(entry.name, sizeof entry.name));
  if (entry.kind == kKindDirectory) {
    DrawText(x, y, nameColour, common::DisplayName(name));
    const char arrow = name == ".." ? kArrowLeft : kArrowRight;
    DrawText(x + 104, y, nameColour, std::string_view(&arrow, 1));
  } else {
    DrawText(x, y, nameColour, name);
    DrawText(x + 96, y, infoColour, SizeField(entry.size));
    if (longForm && entry.kind == kKindNotImage) {
      DrawText(x + kNotImageX, y, infoColour, "---");
    } else if (longForm) {
      DrawText(x + kLabelX, y, infoColour, FormatLabel(entry));
      DrawText(x + kDimensionsX, y, infoColour, DimensionsText(entry));
    }
  }
  if (longForm && WideColumn() && entry.description != nullptr) {
    const std::string_view text(entry.description, strnlen(entry.description, kDescriptionShown));
    DrawText(x + kDescriptionX, y, infoColour, text);
  }
}

void DrawMarker() {
  if (layout.markerX != 0) {
    const int x = layout.markerX, y = layout.markerY;
    if (options.USE_MOUSE) PointerAvoid(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                        static_cast<int16_t>(x + 631), static_cast<int16_t>(y + 11));
    const int index = HitTest(x, y);
    const DirEntry* entry = index >= 0 ? EntryAt(index) : nullptr;
    if (entry != nullptr)
      DrawEntry(*entry, x, y, uiColours.listName, uiColours.listInfo, 0);
    else
      FillBar(x, y, 0);
    layout.markerX = 0;
  }
  const DirEntry* current = listState.current;
  if (current != nullptr) {
    const int x = ColumnX(listState.column);
    const int y = (listState.rowInPage % kRowsPerColumn) * kRowHeight + kListTop;
    if (options.USE_MOUSE) PointerAvoid(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                        static_cast<int16_t>(MarkerRight(x)), static_cast<int16_t>(y + 11));
    DrawEntry(*current, x, y, uiColours.markerName, uiColours.markerInfo, uiColours.markerBar);
    layout.markerX = x;
    layout.markerY = y;
  }
  uiPrims.finishDrawing();
  if (options.USE_MOUSE) PointerAllow();
}

void RememberPointer() {
  if (!options.USE_MOUSE) return;
  (void)PointerRead();
  layout.mouseX = pointer.x;
  layout.mouseY = pointer.y;
}

void PointerToMarker() {
  PointerRead();
  int x = pointer.x, y = pointer.y;
  const bool inList = x >= 4 && x <= 635 && y >= kListTop && y <= 473;
  if (!inList || HitTest(x, y) == listState.currentIndex) return;
  y = listState.rowInPage % kRowsPerColumn * kRowHeight + 120;
  if (HitTest(x, y) != listState.currentIndex)
    x = options.FILE_INFO ? listState.column * 318 + 162 : listState.column * 159 + 84;
  PointerMoveTo(static_cast<int16_t>(x), static_cast<int16_t>(y));
  PointerUpdate();
}

}  // namespace viewer
