// The interface's beeps, each switched by its option.
#pragma once

namespace viewer {

void SoundErrorBeep();  // ERROR_BEEP
void SoundReadyBeep();  // READY_BEEP
void SoundWarnBeep();   // WARN_BEEP: a dialog asks something

}  // namespace viewer
