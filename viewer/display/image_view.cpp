#include "viewer/display/image_view.h"

#include "platform/input/keyboard.h"
#include "platform/input/timer.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

constexpr uint16_t kAltX = 0x100 + 0x2D;
constexpr uint8_t kScanN = 0x31;

struct ImageViewState {
  uint16_t slideshowDeadline = 0;  // 0: not started for this image
};
ImageViewState view;

}  // namespace

void ViewKey(uint16_t key) {
  // Panning, zoom and the help page join here with the image store.
  if (key == kAltX) run.stopRequested = true;
}

void MousePan() {}

void ResetSlideshow() { view.slideshowDeadline = 0; }

void SlideshowTick() {
  // The low 16 bits of the BIOS tick count, about 18 a second.
  const uint16_t now = static_cast<uint16_t>(platform::input::TickCount());
  if (view.slideshowDeadline == 0) {
    uint16_t deadline = static_cast<uint16_t>(run.slideshowDelay * 18 + now);
    view.slideshowDeadline = deadline == 0 ? 1 : deadline;
    return;
  }
  if (static_cast<uint16_t>(now - view.slideshowDeadline) < 2048)
    platform::input::PutKey({kScanN, 'N', 0});
}

void FreeWindowRow() {}

}  // namespace viewer
