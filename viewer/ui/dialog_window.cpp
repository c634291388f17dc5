#include "viewer/ui/dialog_window.h"

#include <algorithm>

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

}  // namespace

int DialogWidth(int columns) { return 8 * columns + 13; }

int DialogLeft(int width) {
  const int x = 320 - width / 2;
  if (x + width <= kRightLimit) return x;
  // A window too wide for that starts at the screen's left edge instead.
  return std::max(kRightLimit - width, 5);
}

Dialog OpenDialog(int width) {
  const Dialog dialog{DialogLeft(width), width};
  if (options.USE_MOUSE) PointerHide();
  OpenWindow(static_cast<uint16_t>(dialog.x), kDialogTop, static_cast<uint16_t>(dialog.width), kDialogHeight,
             kDialogRamp);
  uiPrims.finishDrawing();
  return dialog;
}

void CloseDialog(const Dialog& dialog) {
  CloseWindow(static_cast<uint16_t>(dialog.x), kDialogTop, static_cast<uint16_t>(dialog.width), kDialogHeight);
  uiPrims.finishDrawing();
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

}  // namespace viewer
