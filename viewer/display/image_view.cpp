/*
 * Puts the rows of an image on the screen and into the store while it loads, and afterwards turns
 * keys, mouse movement and timer ticks into changes of the view. StartShowRows must come first in
 * a load; the row routines then advance the shared load state, and OutlineRest fills the rows that
 * did not arrive. Later, ViewKey and MousePan change the pan in imageWindow and leave the painting
 * to the store's repaint routines, which may need several passes.
 */
#include "viewer/display/image_view.h"

#include <algorithm>
#include <cstring>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/dos/conventional_memory.h"
#include "platform/input/keyboard.h"
#include "platform/input/timer.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/view_input.h"

namespace viewer {

ViewHooks viewHooks;

namespace {

namespace scan = common::scan;
constexpr uint16_t kExt = common::kExtendedKey;
constexpr uint8_t kScanN = 0x31;

// The progress of one load. screenRow is signed because an image taller than the screen can start
// above it. rowCounter counts the rows placed, and for rows in order it is also the next row
// number in the store.
struct LoadState {
  int32_t screenRow = 0;
  uint16_t rowCounter = 0;
  bool stopped = false;
};
LoadState load;

ImageWindow& w = imageWindow;

// Brings the mouse to the position a key has just chosen. Otherwise the next mouse read would
// report the old position and undo the key's move.
void PlaceMouse() {
  if (w.crossHairMode) {
    if (options.USE_MOUSE) common::MouseMoveTo(static_cast<int16_t>(w.crossX * 8), static_cast<int16_t>(w.crossY * 8));
  } else if (options.PAN_MOUSE) {
    common::MouseMoveTo(static_cast<int16_t>(w.panX * 8), static_cast<int16_t>(w.panY * 8));
  }
}

// Cross-hair movement for a pan key; false when the key is not one.
bool CrossKey(uint8_t code) {
  // Kept at 0 or above, so that an empty image does not give the position -1.
  const int16_t right = static_cast<int16_t>(std::max(w.storedWidth - 1, 0));
  const int16_t bottom = static_cast<int16_t>(std::max(w.storedHeight - 1, 0));
  switch (code) {
    case scan::kHome: w.crossX = 0; break;
    case scan::kEnd: w.crossX = right; break;
    case scan::kPgUp: w.crossY = 0; break;
    case scan::kPgDn: w.crossY = bottom; break;
    case scan::kCtrlPgUp: w.crossX = w.crossY = 0; break;
    case scan::kCtrlPgDn: w.crossX = right, w.crossY = bottom; break;
    case scan::kLeft: if (w.crossX > 9) w.crossX -= 10; break;
    // The tests stop a step that would leave the image. At width 640 a step from 629 reaches the
    // last column, 639, while from 630 the cross stays where it is.
    case scan::kRight: if (w.crossX < w.storedWidth - 10) w.crossX += 10; break;
    case scan::kUp: if (w.crossY > 9) w.crossY -= 10; break;
    case scan::kDown: if (w.crossY < w.storedHeight - 10) w.crossY += 10; break;
    default: return false;
  }
  ShowCrossHair();
  return true;
}

// Only records the new pan; ViewKey does the painting at its end. The result tells whether the key
// was a pan key, not whether the image moved, so a pan key at the edge counts as handled.
bool PanKey(uint8_t code) {
  int32_t x = w.panX, y = w.panY;
  switch (code) {
    case scan::kHome: x = 0; break;
    case scan::kEnd: x = w.maxPanX; break;
    case scan::kPgUp: y = 0; break;
    case scan::kPgDn: y = w.maxPanY; break;
    case scan::kCtrlPgUp: x = y = 0; break;
    case scan::kCtrlPgDn: x = w.maxPanX, y = w.maxPanY; break;
    case scan::kLeft: x = std::max<int32_t>(x - w.panStepX, 0); break;
    case scan::kRight: x = std::min<int32_t>(x + w.panStepX, w.maxPanX); break;
    case scan::kUp: y = std::max<int32_t>(y - w.panStepY, 0); break;
    case scan::kDown: y = std::min<int32_t>(y + w.panStepY, w.maxPanY); break;
    default: return false;
  }
  const bool moves = x != w.panX || y != w.panY;
  // A pan that changes nothing, or one during an unfinished repaint when pans
  // wait for it, only lets that repaint go on.
  if (moves && (!w.redrawPending || options.PAN_IMMEDIATELY)) {
    w.panX = static_cast<uint16_t>(x);
    w.panY = static_cast<uint16_t>(y);
    w.redrawPending = true;
    // Makes the repaint start again at the top; resuming would leave the upper rows at the old
    // pan.
    w.redrawResume = false;
  }
  return true;
}

// The value of drawColour as the bytes of one stored pixel.
void PutColour(uint8_t* pixel, uint32_t colour) {
  // The lowest byte goes first: 0x123456 becomes 56, 34, 12. The shift stops at 24, because one of
  // 32 or more is undefined for a 32-bit value.
  for (uint16_t b = 0; b < w.pixelBytes; ++b) pixel[b] = static_cast<uint8_t>(colour >> (8 * std::min<int>(b, 3)));
}

bool InsideScreen(int32_t screenRow) { return screenRow >= 0 && screenRow < graphics.screenHeight; }

// Rows outside the screen are still stored, so they can be panned into view later. The screen gets
// the left part of the row, visibleWidth pixels, as there is no pan yet during loading.
void PlaceRow(uint16_t row, int32_t screenRow, const uint8_t* pixels) {
  if (options.VIEW_WHILE_LOADING && InsideScreen(screenRow))
    graphics.writeRow(static_cast<uint16_t>(graphics.imageLeft), static_cast<uint16_t>(screenRow),
                      graphics.visibleWidth, pixels);
  StoreRow(row, pixels);
}

}  // namespace

// Takes at most one input a call and returns false when loading should end. Keys other than the
// stop keys are read and lost. Alt-X also asks the whole run to stop, where the others end just
// this load.
bool PollLoadingKeys() {
  if (!ViewInputWaiting()) return true;
  const uint16_t key = ReadViewInput();
  if (key == 27 || key == 30) {
    load.stopped = true;
    return false;
  }
  if (key == common::kAltXKey) {
    run.stopRequested = true;
    load.stopped = true;
    return false;
  }
  return true;
}

// Handles one key and then continues a repaint that is still open, even if the key had no meaning.
// The pan and cross-hair keys do their work inside the condition, which is why their branch is
// empty.
void ViewKey(uint16_t key) {
  // Extended keys act the same with and without Shift. Plain characters have no such bit removed.
  if (key >= kExt) key &= static_cast<uint16_t>(~common::kShiftBit);
  const bool extended = key >= kExt && key < kExt + 0x100;
  const uint8_t code = static_cast<uint8_t>(key & 0xFF);
  if (extended && code == common::scan::kAltX) {
    run.stopRequested = true;
  } else if (extended && (w.crossHairMode ? CrossKey(code) : PanKey(code))) {
  } else if ((extended && code == scan::kF1) || key == '?') {
    if (viewHooks.showViewHelp != nullptr) {
      viewHooks.showViewHelp();
      // The area around the image has to be restored too, which Redraw alone would not do.
      RefreshScreen();
    }
  } else if (key == '+') {
    if (viewHooks.zoomOut != nullptr) viewHooks.zoomOut();
  } else if (key == '-') {
    if (viewHooks.zoomIn != nullptr) viewHooks.zoomIn();
  } else if (key == 'I') {
    if (viewHooks.showDescription != nullptr) viewHooks.showDescription();
  } else if (key == 'M') {
    options.MAGNIFYING_GLASS = !options.MAGNIFYING_GLASS;
    // A full repaint serves both directions: it ends by drawing the magnifier when that is on, and
    // covers the old one when it is off.
    Redraw();
  } else if (key == 'R') {
    RefreshScreen();
  }
  // Must come before the repaint, which compares the mouse with the pan and would stop at once on
  // an outdated mouse position.
  PlaceMouse();
  if (w.redrawPending) ContinueRedraw();
}

// Without PAN_IMMEDIATELY an unfinished repaint is completed before the mouse is looked at again.
// A new position starts the repaint afresh; the same position lets it go on.
void MousePan() {
  if (options.PAN_IMMEDIATELY || !w.redrawPending) {
    common::MouseRead();
    const int32_t x = std::clamp<int32_t>(common::mouseX / 8, 0, w.maxPanX);
    const int32_t y = std::clamp<int32_t>(common::mouseY / 8, 0, w.maxPanY);
    if (x != w.panX || y != w.panY) {
      w.panX = static_cast<uint16_t>(x);
      w.panY = static_cast<uint16_t>(y);
      Redraw();
      return;
    }
  }
  if (w.redrawPending) ContinueRedraw();
}

void ResetSlideshow() { w.slideshowDeadline = 0; }

// The first call after a reset only sets the deadline. Once that has passed, the key N is put into
// the keyboard input as if typed; the deadline stays until ResetSlideshow or OpenImageWindow
// clears it.
void SlideshowTick() {
  // The low 16 bits of the BIOS tick count, about 18 a second.
  const uint16_t now = static_cast<uint16_t>(platform::input::TickCount());
  if (w.slideshowDeadline == 0) {
    // The sum may wrap: a delay of 5 at tick 65500 gives 65590 - 65536 = 54, and the 16-bit
    // difference is still 90 ticks. A sum of exactly 0 becomes 1, since 0 means not started.
    const uint16_t deadline = static_cast<uint16_t>(run.slideshowDelay * 18 + now);
    w.slideshowDeadline = deadline == 0 ? 1 : deadline;
    // The waiting turn sleeps until the tick count gets there.
    platform::input::WakeAfterTicks(static_cast<uint16_t>(w.slideshowDeadline - now));
    return;
  }
  // Past the deadline by less than 2048 ticks; a deadline that wrapped waits
  // for the tick count to wrap too.
  if (static_cast<uint16_t>(now - w.slideshowDeadline) < 2048)
    platform::input::PutKey({kScanN, 'N', 0});
  else
    platform::input::WakeAfterTicks(static_cast<uint16_t>(w.slideshowDeadline - now));
}

// Reads imageTop, so the image must have been placed on the screen before.
void StartShowRows() {
  load.screenRow = graphics.imageTop;
  load.rowCounter = 0;
  load.stopped = false;
}

uint16_t RowsShown() { return load.rowCounter; }
bool LoadingStopped() { return load.stopped; }

// lastIndex is inclusive, so 0 places one row. False means either that the image is complete or
// that a key ended the load; LoadingStopped tells the two apart. Keys are polled once for the
// whole batch, and not after the last row.
bool ShowRowsInOrder(uint16_t lastIndex) {
  for (uint16_t i = 0; i <= lastIndex && i < kRowBuffers; ++i) {
    PlaceRow(load.rowCounter, load.screenRow, output.rowBuffers[i]);
    ++load.screenRow;
    ++load.rowCounter;
    if (load.rowCounter >= output.shownHeight) return false;
  }
  return PollLoadingKeys();
}

// For rows that come with their own numbers. screenRow is not used, and rowCounter just counts
// arrivals, so the result is false only when a key ends the load.
bool ShowRowsByNumber(uint16_t lastIndex) {
  for (uint16_t i = 0; i <= lastIndex && i < kRowBuffers; ++i) {
    const uint16_t row = output.rowNumbers[i];
    PlaceRow(row, int32_t{graphics.imageTop} + row, output.rowBuffers[i]);
    ++load.rowCounter;
  }
  return PollLoadingKeys();
}

// Neither polls keys nor checks for the end of the image; both are left to the caller.
void ShowLoadedRow(const uint8_t* pixels) {
  PlaceRow(load.rowCounter, load.screenRow, pixels);
  ++load.screenRow;
  ++load.rowCounter;
}

// Completes an image that ended early: the missing rows get value 0 with a left and right edge in
// colour, and the last row is a full line. They are stored as well, so the outline also appears
// when panning. Nothing happens if no row is missing or the image is not kept.
void OutlineRest(uint32_t colour) {
  const uint16_t height = w.storedHeight;
  if (load.rowCounter >= height || w.storeRowBytes == 0) return;
  auto* row = static_cast<uint8_t*>(platform::dos::AllocateBytes(w.storeRowBytes));
  if (row == nullptr) return;
  const uint32_t bytes = w.pixelBytes;
  const uint16_t width = w.storedWidth;
  // In an image wider than the screen the right edge lies outside it and goes only into the store.
  const bool showRight = width <= graphics.screenWidth;
  for (uint16_t r = load.rowCounter; r < height; ++r, ++load.screenRow) {
    const bool show = options.VIEW_WHILE_LOADING && InsideScreen(load.screenRow);
    const uint16_t y = static_cast<uint16_t>(load.screenRow);
    const uint16_t left = static_cast<uint16_t>(graphics.imageLeft);
    if (r + 1 < height) {
      std::memset(row, 0, w.storeRowBytes);
      PutColour(row, colour);
      PutColour(row + (width - 1) * bytes, colour);
      if (show) {
        // Only the edge pixels are written to the screen, so what is displayed between them stays,
        // while the stored row has zeros there.
        graphics.writeRow(left, y, 1, row);
        if (showRight) graphics.writeRow(static_cast<uint16_t>(left + width - 1), y, 1, row + (width - 1) * bytes);
      }
    } else {
      for (uint16_t x = 0; x < width; ++x) PutColour(row + x * bytes, colour);
      if (show) graphics.writeRow(left, y, graphics.visibleWidth, row);
    }
    StoreRow(r, row);
  }
  // RowsShown now reports the full height, and a second call finds nothing left to fill.
  load.rowCounter = height;
  platform::dos::FreeBytes(row);
}

}  // namespace viewer
