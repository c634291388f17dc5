/*
 * Sounds a beep only when its option is on; the warning uses the ready tone under its own switch.
 */
#include "viewer/startup/beeps.h"

#include "common/sound.h"
#include "viewer/startup/option_variables.h"

namespace viewer {

void SoundErrorBeep() {
  if (options.ERROR_BEEP) common::ErrorBeep();
}

void SoundReadyBeep() {
  if (options.READY_BEEP) common::ReadyBeep();
}

void SoundWarnBeep() {
  if (options.WARN_BEEP) common::ReadyBeep();
}

}  // namespace viewer
