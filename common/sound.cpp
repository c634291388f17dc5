// The PC speaker on timer channel 2 and a millisecond busy-wait on the
// counter of channel 0, which needs no timer interrupt.
#include "common/sound.h"

#include "platform/ports.h"

namespace common {
namespace {

constexpr uint16_t kCounter0Port = 0x40;
constexpr uint16_t kCounter2Port = 0x42;
constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerGates = 0x03;  // timer 2 gate and speaker data
constexpr uint32_t kTimerHz = 1193181;
constexpr uint32_t kTicksPerMs = 1193;

// The current count of channel 0, low byte first.
uint16_t ReadCounter() {
  uint8_t low = platform::InByte(kCounter0Port);
  uint8_t high = platform::InByte(kCounter0Port);
  return static_cast<uint16_t>(low | high << 8);
}

// The counter counts down; it has run past the target once it lies within
// the quarter of its range below it.
void WaitPast(uint16_t target) {
  while (static_cast<uint16_t>(ReadCounter() - target) < 0xC000) {
  }
}

}  // namespace

void InitTimer() {
  // Channel 0, low then high byte, mode 2 (rate generator), count 0 = 10000h.
  platform::OutByte(kTimerControlPort, 0x34);
  platform::OutByte(kCounter0Port, 0);
  platform::OutByte(kCounter0Port, 0);
}

void Tone(uint32_t frequencyHz) {
  // Below 19 Hz the divisor would not fit into the 16-bit counter.
  if (frequencyHz <= 18) return;
  const uint32_t divisor = kTimerHz / frequencyHz;
  const uint8_t gates = platform::InByte(kSpeakerPort);
  if ((gates & kSpeakerGates) == 0) {
    platform::OutByte(kSpeakerPort, gates | kSpeakerGates);
    // Channel 2, low then high byte, mode 3 (square wave).
    platform::OutByte(kTimerControlPort, 0xB6);
  }
  platform::OutByte(kCounter2Port, static_cast<uint8_t>(divisor & 0xFF));
  platform::OutByte(kCounter2Port, static_cast<uint8_t>(divisor >> 8));
}

void Silence() {
  platform::OutByte(kSpeakerPort, platform::InByte(kSpeakerPort) & static_cast<uint8_t>(~kSpeakerGates));
}

void ReadyBeep() {
  Tone(1000);
  Delay(100);
  Silence();
}

void ErrorBeep() {
  // A falling tone of 201 steps of one millisecond each.
  for (uint32_t f = 450; f >= 250; --f) {
    Tone(f);
    Delay(1);
  }
  Silence();
}

void Delay(uint32_t milliseconds) {
  if (milliseconds == 0) return;
  const uint16_t start = ReadCounter();
  uint32_t n = milliseconds * kTicksPerMs;
  // Whole turns of the counter first, each in two halves so that no wait
  // spans more than the window WaitPast can tell.
  while (n > 0xFFFF) {
    WaitPast(static_cast<uint16_t>(start - 0x8000));
    WaitPast(start);
    n -= 0x10000;
  }
  if (n > 0x7FFF) WaitPast(static_cast<uint16_t>(start - 0x8000));
  WaitPast(static_cast<uint16_t>(start - n));
}

}  // namespace common
