/*
 * Copies converted rows into the XMS and EMS blocks and paints the screen by fetching them back at
 * the pan position. ReserveStore must have run before OpenImageWindow, which fixes the geometry
 * and splits the rows between the two kinds of memory; only then do StoreRow and FetchRow have an
 * effect. Redraw starts a repaint that input can cut short, and ContinueRedraw takes it up again
 * from the row kept in imageWindow. The magnifier and the cross-hair repair use the same windowRow
 * as the repaint, so fetched pixels last only until the next transfer.
 */
#include "viewer/display/image_store.h"

#include <algorithm>
#include <cstring>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/dos/conventional_memory.h"
#include "platform/host.h"
#include "platform/input/timer.h"
#include "platform/memory/ems.h"
#include "platform/memory/xms.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_text.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {

ImageStore imageStore;
ImageWindow imageWindow;

namespace {

ImageWindow& w = imageWindow;

// XMS moves need an even length, so odd lengths go up by one: 641 pixels of 3 bytes are 1923 bytes
// and become 1924. The result has 16 bits, so 65535 would wrap to 0.
uint16_t Even(uint32_t bytes) { return static_cast<uint16_t>((bytes + 1) & ~1u); }

// Derives the fields that depend on the stored size and the view size, so it must run again when
// either changes. An image 1000 wide in a view of 640 gives visibleCols 640 and maxPanX 360. The
// pan itself is not touched; the callers reset or clamp it afterwards.
void ComputeGeometry() {
  w.panStepX = PanStep(options.PAN_STEP_X, w.viewWidth);
  w.panStepY = PanStep(options.PAN_STEP_Y, w.viewHeight);
  w.visibleCols = std::min(w.storedWidth, w.viewWidth);
  w.visibleRows = std::min(w.storedHeight, w.viewHeight);
  w.visibleRowBytes = Even(uint32_t{w.visibleCols} * w.pixelBytes);
  w.maxPanX = w.storedWidth > w.viewWidth ? static_cast<uint16_t>(w.storedWidth - w.viewWidth) : 0;
  w.maxPanY = w.storedHeight > w.viewHeight ? static_cast<uint16_t>(w.storedHeight - w.viewHeight) : 0;
}

// Moves count bytes between windowRow and the store at a byte offset of a
// row; toStore chooses the direction.
bool MoveRow(uint16_t row, uint32_t byteOffset, uint16_t count, bool toStore) {
  using namespace platform::memory;
  // Besides dropped rows, this covers the state without a row buffer. The EMS part below relies on
  // the row test, because it works out its address without checking the size of the block.
  if (w.windowRow == nullptr || row >= w.storedRows || count == 0) return false;
  count = Even(count);
  if (row < w.xmsRows) {
    // The conventional side keeps the record's default handle. To the XMS driver a handle of 0
    // means that the offset is a segment:offset pointer and not a linear offset in a block.
    XmsMoveRecord move;
    move.length = count;
    const uint32_t at = uint32_t{row} * w.storeRowBytes + byteOffset;
    if (toStore) {
      move.sourceOffset = FarPointer(w.windowRow);
      move.destHandle = imageStore.storeXmsHandle;
      move.destOffset = at;
    } else {
      move.sourceHandle = imageStore.storeXmsHandle;
      move.sourceOffset = at;
      move.destOffset = FarPointer(w.windowRow);
    }
    XmsMove(move);
    return true;
  }
  // The EMS range starts again at 0 with row xmsRows. With xmsRows 100 and 640-byte rows, row 130
  // lies at 30 * 640 = 19200, which is offset 2816 of page 1, as a page has 16384 bytes.
  const uint32_t at = uint32_t{static_cast<uint16_t>(row - w.xmsRows)} * w.storeRowBytes + byteOffset;
  EmsAddress conventional;
  const uint32_t far = FarPointer(w.windowRow);
  conventional.segmentOrPage = static_cast<uint16_t>(far >> 16);
  conventional.offset = static_cast<uint16_t>(far & 0xFFFF);
  EmsAddress expanded;
  // In the EMS move record type 1 stands for expanded memory; the conventional side keeps the
  // default type and takes a segment where this side takes a page.
  expanded.memoryType = 1;
  expanded.handle = imageStore.storeEmsHandle;
  expanded.segmentOrPage = static_cast<uint16_t>(at / kEmsPageBytes);
  expanded.offset = static_cast<uint16_t>(at % kEmsPageBytes);
  EmsMoveRecord move;
  move.length = count;
  move.source = toStore ? conventional : expanded;
  move.dest = toStore ? expanded : conventional;
  EmsMove(move);
  return true;
}

int32_t ScreenHeight() { return w.viewHeight; }

// Repaints c pixels of screen row y from column x with what the image shows
// there; outside the image the background is cleared.
void RepaintSpan(int32_t x, int32_t y, int32_t c) {
  if (y < 0 || y >= ScreenHeight() || c <= 0) return;
  // The part left of the screen is cut off: x = -3 with 15 pixels becomes x = 0 with 12.
  if (x < 0) {
    c += x;
    x = 0;
  }
  c = std::min<int32_t>(c, w.viewWidth - x);
  if (c <= 0) return;
  const int32_t imageRow = y - w.viewTop;
  const int32_t imageLeft = w.viewLeft, imageRight = w.viewLeft + w.storedWidth;
  if (imageRow < 0 || imageRow >= w.storedHeight) {
    FillBackgroundSpan(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(c));
    return;
  }
  const int32_t end = x + c;
  // The span falls into up to three parts: background, image, background. With the image starting
  // at column 100, a span of 15 from 93 clears 7 pixels and takes 8 from the image. For a span
  // wholly beside the image, from is not below to, and the min and max in the fills keep them
  // inside the span.
  const int32_t from = std::max(x, imageLeft), to = std::min(end, imageRight);
  if (from > x)
    FillBackgroundSpan(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                       static_cast<uint16_t>(std::min(end, imageLeft) - x));
  if (to < end) {
    const int32_t start = std::max(x, imageRight);
    FillBackgroundSpan(static_cast<uint16_t>(start), static_cast<uint16_t>(y), static_cast<uint16_t>(end - start));
  }
  if (from < to && FetchRow(static_cast<uint16_t>(imageRow), uint32_t(from - imageLeft) * w.pixelBytes,
                            static_cast<uint16_t>((to - from) * w.pixelBytes)))
    graphics.writeRow(static_cast<uint16_t>(from), static_cast<uint16_t>(y), static_cast<uint16_t>(to - from),
                      w.windowRow);
}

}  // namespace

// Overwrites the old handles without freeing them, so a second call needs ReleaseStore first. The
// two sizes also tell whether a handle is valid: a failed allocation sets the size back to 0, and
// the handle is then not used.
void ReserveStore() {
  using namespace platform::memory;
  imageStore = ImageStore{};
  if (XmsPresent()) {
    uint16_t largestKb = 0, totalKb = 0;
    // Only the largest free block is taken, because a row's address is one linear offset in a
    // single block.
    XmsQueryFree(largestKb, totalKb);
    imageStore.storeXmsKb = largestKb;
    if (largestKb == 0 || !XmsAllocate(largestKb, imageStore.storeXmsHandle)) imageStore.storeXmsKb = 0;
  }
  // The version is in BCD, 0x40 for 4.0. The move between conventional and expanded memory that
  // MoveRow needs came with that version.
  if (EmsPresent() && EmsVersion() >= 0x40) {
    uint16_t freePages = 0, totalPages = 0;
    EmsFreePages(freePages, totalPages);
    // The limit keeps the size within 16 bits: 4095 * 16 = 65520 fits, while 4096 * 16 would wrap
    // to 0 and look like no memory.
    imageStore.storeEmsKb = static_cast<uint16_t>(std::min<uint16_t>(freePages, 4095) * 16);
    const uint16_t pages = static_cast<uint16_t>((imageStore.storeEmsKb + 15) / 16);
    if (pages == 0 || !EmsAllocate(pages, imageStore.storeEmsHandle)) imageStore.storeEmsKb = 0;
  }
}

// Frees just the blocks whose size is not 0 and then clears the sizes, so a second call does
// nothing.
void ReleaseStore() {
  using namespace platform::memory;
  if (imageStore.storeXmsKb != 0) XmsFree(imageStore.storeXmsHandle);
  if (imageStore.storeEmsKb != 0) EmsRelease(imageStore.storeEmsHandle);
  imageStore = ImageStore{};
}

// An option of -25 with a view of 640 gives 160 pixels; an option of 10 gives 10 whatever the
// view. The lower limit of 1 covers option 0 and small percentages, so that a pan key still moves
// the image. The product fits in 32 bits even for the largest view and option.
uint16_t PanStep(int16_t option, uint16_t viewSize) {
  int32_t step = option > 0 ? option : int32_t{viewSize} * -int32_t{option} / 100;
  return static_cast<uint16_t>(std::clamp<int32_t>(step, 1, 0xFFFF));
}

// The range is set before the position, because the mouse driver holds the position inside the
// range in force.
void SetPanMouse() {
  common::MouseSpeed(8, 8);
  common::MouseRange(0, 0, static_cast<int16_t>(w.maxPanX * 8), static_cast<int16_t>(w.maxPanY * 8));
  common::MouseMoveTo(static_cast<int16_t>(w.panX * 8), static_cast<int16_t>(w.panY * 8));
}

// Sets up the window for a new image, panned to its top left corner. Nothing is painted and the
// old rows in the store are not erased; the caller stores the new rows over them. Without a row
// buffer the image cannot be kept, and StoreRow and FetchRow then do nothing.
void OpenImageWindow(uint16_t storedWidth, uint16_t storedHeight, uint16_t pixelBytes, uint16_t viewWidth,
                     uint16_t viewHeight, int16_t viewLeft, int16_t viewTop) {
  if (run.slideshowOn) {
    // The timer starts at the next slideshow pass; the waiting turn before
    // it must not sleep.
    w.slideshowDeadline = 0;
    platform::WakeAt(0);
  }
  // Freed before the new buffer is requested, so that its memory counts in LargestFreeBytes below.
  FreeWindowRow();
  w.crossHairMode = false;
  w.storedWidth = storedWidth;
  w.storedHeight = storedHeight;
  w.pixelBytes = std::max<uint16_t>(pixelBytes, 1);
  w.viewWidth = viewWidth;
  w.viewHeight = viewHeight;
  w.viewLeft = viewLeft;
  w.viewTop = viewTop;
  ComputeGeometry();
  w.panX = w.panY = 0;
  if (options.PAN_MOUSE) {
    common::MouseSoftReset();
    SetPanMouse();
  }
  // The output stage delivers no longer rows; a longer one is not kept.
  const uint32_t rowBytes = uint32_t{w.storedWidth} * w.pixelBytes;
  // A row length of 0 marks an image that is not kept: no buffer is allocated, and FetchRow
  // refuses every offset.
  w.storeRowBytes = rowBytes <= kMaxRowBytes ? Even(rowBytes) : 0;
  w.xmsRows = w.storedRows = 0;
  if (w.storeRowBytes != 0 && platform::dos::LargestFreeBytes() >= w.storeRowBytes) {
    w.windowRow = static_cast<uint8_t*>(platform::dos::AllocateBytes(w.storeRowBytes));
  }
  if (w.windowRow != nullptr) {
    std::memset(w.windowRow, 0, w.storeRowBytes);
    // Whole rows only: 8192 KB hold 4369 rows of 1920 bytes, and the rest of the block stays
    // unused.
    const uint32_t xmsFit = uint32_t{imageStore.storeXmsKb} * 1024 / w.storeRowBytes;
    if (xmsFit >= w.storedHeight) {
      w.xmsRows = w.storedRows = w.storedHeight;
    } else {
      w.xmsRows = static_cast<uint16_t>(xmsFit);
      const uint32_t emsFit = uint32_t{imageStore.storeEmsKb} * 1024 / w.storeRowBytes;
      // With 1000 rows, 600 fitting in XMS and 300 in EMS, the 400 remaining rows are too many, so
      // storedRows becomes 900 and the last 100 are dropped. The sum cannot exceed storedHeight,
      // because this branch is taken only when at least emsFit rows remain.
      w.storedRows = w.storedHeight - xmsFit < emsFit ? w.storedHeight
                                                       : static_cast<uint16_t>(xmsFit + emsFit);
    }
  }
  w.redrawPending = false;
  w.redrawResume = false;
}

// The source must hold storedWidth * pixelBytes bytes; the padding byte of an odd row is not read
// from it. It may be windowRow itself, which saves the copy. Otherwise windowRow is overwritten,
// so pixels fetched earlier are gone. Rows may come in any order.
void StoreRow(uint16_t row, const uint8_t* source) {
  if (w.windowRow == nullptr || row >= w.storedRows || source == nullptr) return;
  if (source != w.windowRow) std::memcpy(w.windowRow, source, uint32_t{w.storedWidth} * w.pixelBytes);
  MoveRow(row, 0, w.storeRowBytes, true);
}

bool FetchRow(uint16_t row, uint32_t byteOffset, uint16_t count) {
  if (byteOffset >= w.storeRowBytes) return false;
  // A request that runs beyond the row is shortened, not refused.
  count = static_cast<uint16_t>(std::min<uint32_t>(count, w.storeRowBytes - byteOffset));
  // Moves have even lengths: an odd span that ends the row starts one byte
  // early instead of reading past the row.
  if (byteOffset > 0 && byteOffset + Even(count) > w.storeRowBytes) {
    // In a row of 1924 bytes, 1923 bytes from offset 1 would round up to 1924 and end at 1925. The
    // move takes 1924 bytes from offset 0 instead, and the shift by one drops the extra byte.
    // Source and target overlap, hence memmove.
    if (!MoveRow(row, byteOffset - 1, Even(count), false)) return false;
    std::memmove(w.windowRow, w.windowRow + 1, count);
    return true;
  }
  return MoveRow(row, byteOffset, count, false);
}

// Drops the progress of an unfinished repaint and starts at the top with the current pan. It may
// return before the screen is complete; redrawPending then stays true and the caller has to go on
// with ContinueRedraw.
void Redraw() {
  w.redrawResume = false;
  w.redrawPending = true;
  ContinueRedraw();
}

void ContinueRedraw() {
  // A fresh repaint takes its start from the pan now; a resumed one keeps its two row counters,
  // which move in step.
  if (!w.redrawResume) {
    w.redrawScreenRow = w.viewTop;
    w.redrawStoreRow = w.panY;
  }
  w.redrawResume = true;
  const bool watchMouse = options.PAN_MOUSE && options.PAN_IMMEDIATELY;
  while (w.redrawScreenRow < w.viewHeight && w.redrawStoreRow < w.storedHeight) {
    bool cutShort = common::KeyAvailable();
    // The mouse is read only on alternate groups of 16 rows, 0 to 15, 32 to 47 and so on, while
    // the keyboard is checked before each row.
    if (!cutShort && watchMouse && (w.redrawScreenRow & 0x10) == 0) {
      common::MouseRead();
      cutShort = common::mouseX / 8 != w.panX || common::mouseY / 8 != w.panY;
    }
    if (cutShort) {
      // The repaint goes on at the next pass, with no sleep before it.
      platform::WakeAt(0);
      return;
    }
    if (w.windowRow != nullptr) {
      FetchRow(w.redrawStoreRow, uint32_t{w.panX} * w.pixelBytes, w.visibleRowBytes);
      // With a negative viewTop the first rows lie above the screen; they are counted but not
      // painted.
      if (w.redrawScreenRow >= 0)
        graphics.writeRow(static_cast<uint16_t>(w.viewLeft), static_cast<uint16_t>(w.redrawScreenRow), w.visibleCols,
                          w.windowRow);
    }
    ++w.redrawScreenRow;
    ++w.redrawStoreRow;
  }
  w.redrawPending = false;
  w.redrawResume = false;
  // Drawn only after the last row, since rows painted later would cover it.
  if (options.MAGNIFYING_GLASS) DrawMagnifier();
}

// Clears just the area around the image and leaves the image's own area to the repaint. An image
// of 400 rows at top 40 in a view of 480 has rows 0 to 39 and 440 to 479 cleared in full; the rows
// between are cleared left and right of it.
void RefreshScreen() {
  const int32_t width = w.viewWidth, height = w.viewHeight;
  const int32_t top = std::clamp<int32_t>(w.viewTop, 0, height);
  const int32_t bottom = std::clamp<int32_t>(int32_t{w.viewTop} + w.storedHeight, 0, height);
  for (int32_t y = 0; y < height; ++y) {
    if (y < top || y >= bottom) {
      graphics.clearRow(0, static_cast<uint16_t>(y), static_cast<uint16_t>(width));
      continue;
    }
    if (w.viewLeft > 0) graphics.clearRow(0, static_cast<uint16_t>(y), static_cast<uint16_t>(std::min<int32_t>(w.viewLeft, width)));
    const int32_t right = int32_t{w.viewLeft} + w.storedWidth;
    if (right < width) graphics.clearRow(static_cast<uint16_t>(std::max<int32_t>(right, 0)), static_cast<uint16_t>(y),
                                         static_cast<uint16_t>(width - std::max<int32_t>(right, 0)));
  }
  Redraw();
}

void ResizeWindow(uint16_t viewWidth, uint16_t viewHeight, int16_t viewLeft, int16_t viewTop) {
  // Saved first, because ComputeGeometry overwrites the visible sizes that give the old centre.
  // Going from 640 to 320 visible columns at pan 100, the centre stays at 420 and the new pan is
  // 420 - 160 = 260, if the limit allows it.
  const int32_t oldCols = w.visibleCols, oldRows = w.visibleRows;
  const int32_t oldPanX = w.panX, oldPanY = w.panY;
  w.viewWidth = viewWidth;
  w.viewHeight = viewHeight;
  w.viewLeft = viewLeft;
  w.viewTop = viewTop;
  ComputeGeometry();
  // Keep the centre of what was shown.
  const int32_t panX = oldCols / 2 + oldPanX - w.visibleCols / 2;
  const int32_t panY = oldRows / 2 + oldPanY - w.visibleRows / 2;
  w.panX = static_cast<uint16_t>(std::clamp<int32_t>(panX, 0, w.maxPanX));
  w.panY = static_cast<uint16_t>(std::clamp<int32_t>(panY, 0, w.maxPanY));
  // In cross-hair mode the mouse range covers the positions of the cross-hair, and the pan range
  // must not replace it.
  if (options.PAN_MOUSE && !w.crossHairMode) SetPanMouse();
  Redraw();
}

// Shows a square of n x n pixels from the centre of the view at double size, over the same centre.
// A visible width of 640 gives n = 80, drawn as 160 x 160 pixels. The doubled line is built in
// windowRow, so an image whose rows are too short for 2 * n pixels gets no magnifier.
void DrawMagnifier() {
  const int32_t n = std::min(w.storedWidth, w.viewWidth) / 8;
  if (n == 0 || w.windowRow == nullptr || 2 * n * w.pixelBytes > w.storeRowBytes) return;
  const int32_t sourceX = w.panX + w.visibleCols / 2 - n / 2;
  const int32_t sourceY = w.panY + w.visibleRows / 2 - n / 2;
  const int32_t screenX = w.viewLeft + w.visibleCols / 2 - n;
  const int32_t screenY = w.viewTop + w.visibleRows / 2 - n;
  if (screenX < 0) return;
  const uint32_t bytes = w.pixelBytes;
  for (int32_t r = 0; r < n; ++r) {
    const int32_t y = screenY + 2 * r;
    if (y >= ScreenHeight()) break;
    if (y + 1 < 0) continue;
    const int32_t row = sourceY + r;
    // Source rows outside the stored ones appear as pixel value 0.
    if (row < 0 || row >= w.storedRows ||
        !FetchRow(static_cast<uint16_t>(row), uint32_t(sourceX) * bytes, static_cast<uint16_t>(n * bytes)))
      std::memset(w.windowRow, 0, n * bytes);
    // Double every pixel in place, from the right end so nothing is overwritten early.
    for (int32_t i = n - 1; i >= 0; --i) {
      for (uint32_t b = 0; b < bytes; ++b) {
        const uint8_t v = w.windowRow[i * bytes + b];
        w.windowRow[(2 * i) * bytes + b] = v;
        w.windowRow[(2 * i + 1) * bytes + b] = v;
      }
    }
    // The line goes out twice to double the height; each copy is checked by itself, as the square
    // may cross the screen's edge.
    for (int32_t k = 0; k < 2; ++k) {
      if (y + k >= 0 && y + k < ScreenHeight())
        graphics.writeRow(static_cast<uint16_t>(screenX), static_cast<uint16_t>(y + k), static_cast<uint16_t>(2 * n),
                          w.windowRow);
    }
  }
}

void ShowCrossHair() {
  // A negative crossShownX means that no cross is on screen. The old 15 x 15 area is repaired
  // before the new cross is drawn, because the two can overlap and a later repair would erase part
  // of the new one.
  if (w.crossShownX >= 0) {
    for (int32_t y = w.crossShownY - 7; y <= w.crossShownY + 7; ++y)
      RepaintSpan(int32_t{w.viewLeft} + w.crossShownX - 7, int32_t{w.viewTop} + y, 15);
  }
  DrawCrossHair(int32_t{w.viewLeft} + w.crossX, int32_t{w.viewTop} + w.crossY, w.blinkPhase == 0);
  w.crossShownX = w.crossX;
  w.crossShownY = w.crossY;
}

// The position of the last use is kept but brought inside the present image, which may be smaller.
// The mouse then gets a range over the whole image, 8 units to a pixel, and starts at the cross.
void EnterCrossHair() {
  w.crossHairMode = true;
  w.crossX = static_cast<int16_t>(std::clamp<int32_t>(w.crossX, 0, std::max<int32_t>(w.storedWidth - 1, 0)));
  w.crossY = static_cast<int16_t>(std::clamp<int32_t>(w.crossY, 0, std::max<int32_t>(w.storedHeight - 1, 0)));
  if (options.USE_MOUSE) {
    common::MouseSoftReset();
    common::MouseSpeed(8, 8);
    common::MouseRange(0, 0, static_cast<int16_t>(std::max(w.storedWidth - 1, 0) * 8),
                       static_cast<int16_t>(std::max(w.storedHeight - 1, 0) * 8));
    common::MouseMoveTo(static_cast<int16_t>(w.crossX * 8), static_cast<int16_t>(w.crossY * 8));
  }
  w.crossShownX = -1;
  ShowCrossHair();
}

// Follows the mouse and blinks the cross; both redraw only on a change, so calls in between leave
// the screen alone.
void CrossHairTick() {
  if (options.USE_MOUSE) {
    common::MouseRead();
    const int32_t x = std::clamp<int32_t>(common::mouseX / 8, 0, std::max<int32_t>(w.storedWidth - 1, 0));
    const int32_t y = std::clamp<int32_t>(common::mouseY / 8, 0, std::max<int32_t>(w.storedHeight - 1, 0));
    if (x != w.crossX || y != w.crossY) {
      w.crossX = static_cast<int16_t>(x);
      w.crossY = static_cast<int16_t>(y);
      ShowCrossHair();
    }
  }
  const uint32_t ticks = platform::input::TickCount();
  // The phase is 0 or 4. At tick 6 it is 4, and the wake-up 4 - 2 = 2 ticks later comes at tick 8,
  // where it turns to 0.
  const uint8_t phase = static_cast<uint8_t>(ticks & 4);
  if (phase != w.blinkPhase) {
    w.blinkPhase = phase;
    ShowCrossHair();
  }
  // The next blink: bit 2 of the tick count changes every four ticks.
  platform::input::WakeAfterTicks(4 - (ticks & 3));
}

// The null pointer left behind switches storing and fetching off until the next OpenImageWindow,
// and makes a repeated call harmless.
void FreeWindowRow() {
  if (w.windowRow != nullptr) platform::dos::FreeBytes(w.windowRow);
  w.windowRow = nullptr;
}

}  // namespace viewer
