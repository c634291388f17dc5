/*
 * Draws the dialog window at a fixed height, centred where its width allows, and blinks a block
 * cursor in it while waiting for a key. The Dialog that OpenDialog returns carries the place and
 * width that clearing and closing need, and each opening is paired with CloseDialog, which
 * repaints the surroundings and brings the pointer back. PlaceCursor comes before
 * WaitForKeyBlinking, as it sets the time the blinking counts from.
 */
#include "viewer/ui/dialog_window.h"

#include <algorithm>

#include "common/keyboard.h"
#include "platform/host.h"
#include "platform/input/timer.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/preview.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

// The logo stands right of x = 570.
constexpr int kRightLimit = 570;
constexpr int kLogoLeft = 571;
constexpr int kScreenWidth = 640, kFrameWidth = 4;
constexpr char kBlockCursor = '\xDB';
constexpr uint32_t kBlinkTicks = 6;

// A hidden cursor is the same block in colour 0, so whatever stood in that cell is not restored.
void DrawCursor(const DialogCursor& cursor) {
  DrawText(cursor.x, kDialogDetailY, cursor.shown ? kDialogDetail : 0, std::string_view(&kBlockCursor, 1));
  uiPrims.finishDrawing();
}

}  // namespace

int DialogWidth(int columns) { return 8 * columns + 13; }

// Width 173 is centred at 234; width 520 would end at 580, so it moves left to 50; width 638
// starts at 2.
int DialogLeft(int width) {
  const int x = 320 - width / 2;
  if (x + width <= kRightLimit) return x;
  // A window too wide for that starts at the screen's left edge instead,
  // and further left when even that would leave the screen.
  if (width >= 566) return std::max(0, std::min(5, kScreenWidth - width));
  return kRightLimit - width;
}

Dialog OpenDialog(int width) {
  // Limited before the place is worked out, and returned so, so that closing covers the same area.
  width = std::min(width, kScreenWidth);
  const Dialog dialog{DialogLeft(width), width};
  if (options.USE_MOUSE) PointerHide();
  OpenWindow(static_cast<uint16_t>(dialog.x), kDialogTop, static_cast<uint16_t>(dialog.width), kDialogHeight,
             kDialogRamp);
  uiPrims.finishDrawing();
  return dialog;
}

void ClearDialog(const Dialog& dialog) {
  ClearInside(static_cast<uint16_t>(dialog.x), kDialogTop, static_cast<uint16_t>(dialog.width), kDialogHeight);
  uiPrims.finishDrawing();
}

void CloseDialog(const Dialog& dialog) {
  CloseWindow(static_cast<uint16_t>(dialog.x), kDialogTop, static_cast<uint16_t>(dialog.width), kDialogHeight);
  uiPrims.finishDrawing();
  const int right = dialog.x + dialog.width - 1;
  // Width 173 ends at 406 and touches neither frames nor logo; width 640 spans 0 to 639 and needs
  // both redrawn.
  if (dialog.x < kFrameWidth || right >= kScreenWidth - kFrameWidth) DrawFrames();
  if (right >= kLogoLeft) DrawLogo(kLogoLeft, 100);
  DrawHeader();
  // A box the dialog drew over is closed and what it covered drawn again.
  if (options.PREVIEW) CancelPreview(2);
  uiPrims.finishDrawing();
  if (options.USE_MOUSE) PointerShow();
}

void ShowDialogError(std::string_view heading, std::string_view detail) {
  const Dialog dialog =
      OpenDialog(DialogWidth(static_cast<int>(std::max(heading.size(), detail.size()))));
  SoundErrorBeep();
  const int x = dialog.x + kDialogTextInset;
  DrawTextShadow(x, kDialogHeadingY, kDialogHeading, kDialogShadow, heading);
  DrawText(x, kDialogDetailY, kDialogDetail, detail);
  uiPrims.finishDrawing();
  WaitAnyKey();
  CloseDialog(dialog);
}

// Does not clear the cell the cursor leaves; EraseCursor does that while x is still the old one.
void PlaceCursor(DialogCursor& cursor, int x) {
  cursor.x = x;
  cursor.shown = true;
  cursor.changedAt = platform::input::TickCount();
  DrawCursor(cursor);
}

void EraseCursor(DialogCursor& cursor) {
  cursor.shown = false;
  DrawCursor(cursor);
}

// Returns once a key is waiting, without reading it, and leaves the cursor shown or hidden as it
// then is.
void WaitForKeyBlinking(DialogCursor& cursor) {
  while (!common::KeyAvailable()) {
    // The count wraps at midnight, which only makes one blink early.
    const uint32_t elapsed = platform::input::TickCount() - cursor.changedAt;
    if (elapsed >= kBlinkTicks) {
      cursor.shown = !cursor.shown;
      DrawCursor(cursor);
      // Equals the tick count read above, so after a late wake at 8 ticks the next phase still
      // lasts a full 6.
      cursor.changedAt += elapsed;
      platform::input::WakeAfterTicks(kBlinkTicks);
    } else {
      platform::input::WakeAfterTicks(kBlinkTicks - elapsed);
    }
    platform::WaitForInput();
  }
}

}  // namespace viewer
