// The interface's beeps, each switched by its option.
#pragma once

namespace viewer {

void SoundErrorBeep();  // ERROR_BEEP
void SoundReadyBeep();  // READY_BEEP

}  // namespace viewer
