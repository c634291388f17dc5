// The PC speaker and the millisecond delay of the common library.
#pragma once

#include <cstdint>

namespace common {

// Sets timer channel 0 to rate-generator mode with a full count.
void InitTimer();
void Tone(uint32_t frequencyHz);
void Silence();
void ReadyBeep();
void ErrorBeep();
// Busy-waits milliseconds x 1193 ticks of the timer.
void Delay(uint32_t milliseconds);

}  // namespace common
