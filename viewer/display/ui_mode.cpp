// The interface mode is entered like an image mode: the output kind decides
// the palette and the row writers, the graphics module sets the mode (or only
// clears it when it is on screen already) and loads the palette prepared.
#include "viewer/display/ui_mode.h"

#include "viewer/decoders/image_info.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_codes.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/video_config.h"

namespace viewer {

void EnterUiMode() {
  const int16_t modeIndex = videoConfiguration.uiMode;
  if (modeIndex < 0 || modeIndex > videoConfiguration.lastModeIndex) return;
  const bool use256 = options.INTERFACE_256_COLORS;
  imageInfo.outputMode = use256 ? kOutputInterface : kOutputGrey16;
  Grey16Palette();
  if (use256) SetUiPalette();
  SelectUiPrims(use256);
  const VideoMode& mode = videoConfiguration.videoModeTable[static_cast<size_t>(modeIndex)];
  SelectModeFor(static_cast<uint16_t>(modeIndex), true, mode.width, mode.height);
  // The directory preview and the pointer write spans of one-byte pixels;
  // the 16-colour screen lies in one bank.
  graphics.writeRow = use256 ? WriteRow8 : WriteRow4Direct;
  graphics.clearRow = use256 ? ClearRow8 : ClearRow4;
}

}  // namespace viewer
