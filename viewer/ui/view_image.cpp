// Zooming keeps the image and its pixel format: only modes of the same colour
// class are candidates, so the stored rows stay valid and the window is
// resized around the centre of what was shown.
#include "viewer/ui/view_image.h"

#include "viewer/decoders/image_info.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_view.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"

namespace viewer {
namespace {

// The mode of the current mode's class whose height is the nearest above
// (larger) or below (smaller) the current one; the first of equal heights.
int NeighbourMode(bool larger) {
  const auto& table = videoConfiguration.videoModeTable;
  const int last = videoConfiguration.lastModeIndex;
  if (run.currentModeIndex > last) return -1;
  const VideoMode& current = table[run.currentModeIndex];
  int best = -1;
  for (int i = 0; i <= last; ++i) {
    const VideoMode& mode = table[static_cast<size_t>(i)];
    if (mode.colourClass != current.colourClass) continue;
    if (larger ? mode.height <= current.height : mode.height >= current.height) continue;
    if (best < 0 || (larger ? mode.height < table[static_cast<size_t>(best)].height
                            : mode.height > table[static_cast<size_t>(best)].height))
      best = i;
  }
  return best;
}

void SwitchTo(int modeIndex) {
  if (modeIndex < 0) return;
  run.currentModeIndex = static_cast<uint16_t>(modeIndex);
  // The image is centred by the size it is stored in.
  const uint16_t width = imageInfo.width, height = imageInfo.height;
  imageInfo.width = imageWindow.storedWidth;
  imageInfo.height = imageWindow.storedHeight;
  SelectMode(run.currentModeIndex, true);
  imageInfo.width = width;
  imageInfo.height = height;
  ResizeWindow(graphics.screenWidth, graphics.screenHeight, graphics.imageLeft, graphics.imageTop);
}

}  // namespace

void NextLargerMode() { SwitchTo(NeighbourMode(true)); }
void NextSmallerMode() { SwitchTo(NeighbourMode(false)); }

void InstallViewKeys() {
  viewHooks.zoomOut = NextLargerMode;
  viewHooks.zoomIn = NextSmallerMode;
}

}  // namespace viewer
