// The timer chip, the BIOS tick count and the PC speaker, fed by the host's
// monotonic clock. Port I/O for ports 40h to 43h and 61h goes through here.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::input {

inline constexpr uint32_t kPitHz = 1193182;

void InitTimer();

// BIOS tick count (0040h:006Ch), about 18.2 per second, wrapping at midnight.
uint32_t TickCount();
// Names the moment the tick count has moved on by ticks as the program's
// next deadline (platform::WakeAt).
void WakeAfterTicks(uint32_t ticks);

// The timer and speaker ports. Other ports are ignored here.
void TimerOut(uint16_t port, uint8_t value);
uint8_t TimerIn(uint16_t port);

// What the speaker did, for the hosts (and tests): frequency 0 is silence.
struct SpeakerEvent {
  uint64_t timeNs;
  uint32_t frequencyHz;
};
uint32_t SpeakerFrequency();  // 0 while silent
const std::vector<SpeakerEvent>& SpeakerLog();
void ClearSpeakerLog();

}  // namespace platform::input
