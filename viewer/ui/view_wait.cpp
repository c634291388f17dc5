#include "viewer/ui/view_wait.h"

#include "platform/host.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_view.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/view_input.h"

namespace viewer {

uint16_t WaitViewInput(ViewWait kind) {
  for (;;) {
    if (run.stopRequested) return 0;
    if (ViewInputWaiting()) return ReadViewInput();
    // The ticks name their deadlines before the turn that sleeps on them.
    if (kind == ViewWait::kCrossHair)
      CrossHairTick();
    else if (options.PAN_MOUSE)
      MousePan();
    if (run.slideshowOn) SlideshowTick();
    if (!ViewInputWaiting()) platform::WaitForInput();
  }
}

}  // namespace viewer
