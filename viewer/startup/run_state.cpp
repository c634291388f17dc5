/*
 * Defines the shared run state; KeepScreen sets its flag and the platform's together.
 */
#include "viewer/startup/run_state.h"

#include "platform/program.h"

namespace viewer {

RunState run;

void ResetRunState() { run = RunState{}; }

void KeepScreen() {
  run.keepScreen = true;
  platform::SetScreenKept(true);
}

}  // namespace viewer
