// The 8254 timer as the programs use it. Nothing runs in the background: every
// count is worked out from the host's clock when a program looks at it.
// Channel 0 counts down from its reload value (65536 after start-up) at
// 1193182 Hz; the BIOS tick count is the number of its full runs. Channel 2
// with the gate bits of port 61h drives the speaker.
#include "platform/input/timer.h"

#include <array>
#include <cstddef>

#include "platform/host.h"
#include "platform/ports.h"

namespace platform::input {
namespace {

constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint32_t kFullCount = 65536;
// The BIOS tick count starts again after this many ticks (one day).
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint16_t kChannelPortFirst = 0x40;
constexpr uint16_t kControlPort = 0x43;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerGateBits = 0x03;
// The refresh request bit of port 61h changes about every 15 microseconds.
constexpr uint64_t kRefreshTicks = 18;
constexpr uint8_t kRefreshBit = 0x10;
// Speaker changes closer together than this are one change: a tone that short
// cannot be heard (it is the blip of a program reprogramming the channel).
constexpr uint64_t kBlipNs = 100000;

// Access modes of a control word (bits 5 and 4).
constexpr uint8_t kLatch = 0;
constexpr uint8_t kLowByte = 1;
constexpr uint8_t kHighByte = 2;
constexpr uint8_t kLowThenHigh = 3;

struct PitChannel {
  uint8_t access = kLowThenHigh;
  uint32_t reload = kFullCount;
  uint64_t loadTick = 0;
  bool loaded = false;      // a count was written after the last control word
  bool writeHigh = false;   // the next byte written is the high byte
  uint8_t pendingLow = 0;
  bool readHigh = false;    // the next byte read is the high byte
  bool latched = false;
  uint16_t readValue = 0;   // latched value, or the count whose low byte was read
};

struct TimerState {
  uint64_t startNs = 0;
  std::array<PitChannel, 3> channels{};
  uint8_t speakerPort = 0;
  uint32_t frequencyHz = 0;
  std::vector<SpeakerEvent> log;
};
TimerState timer;

uint64_t ElapsedNs() {
  uint64_t now = NowNs();
  return now > timer.startNs ? now - timer.startNs : 0;
}

uint64_t PitTicks() {
  uint64_t ns = ElapsedNs();
  return ns / kNsPerSecond * kPitHz + ns % kNsPerSecond * kPitHz / kNsPerSecond;
}

uint16_t CurrentCount(const PitChannel& channel) {
  uint64_t run = (PitTicks() - channel.loadTick) % channel.reload;
  // A full count of 65536 reads as 0.
  return static_cast<uint16_t>(channel.reload - run);
}

void RecordSpeaker(uint32_t frequencyHz) {
  uint64_t now = NowNs();
  auto& log = timer.log;
  if (!log.empty() && now - log.back().timeNs < kBlipNs) {
    log.back().frequencyHz = frequencyHz;
    uint32_t before = log.size() >= 2 ? log[log.size() - 2].frequencyHz : 0;
    if (before == frequencyHz) log.pop_back();
    return;
  }
  log.push_back(SpeakerEvent{now, frequencyHz});
}

void UpdateSpeaker() {
  const PitChannel& channel = timer.channels[2];
  uint32_t frequencyHz = 0;
  if ((timer.speakerPort & kSpeakerGateBits) == kSpeakerGateBits && channel.loaded)
    frequencyHz = kPitHz / channel.reload;
  if (frequencyHz == timer.frequencyHz) return;
  timer.frequencyHz = frequencyHz;
  RecordSpeaker(frequencyHz);
  SpeakerChanged();
}

void WriteControl(uint8_t value) {
  std::size_t index = value >> 6;
  if (index > 2) return;  // the read-back command of the 8254 is not used
  PitChannel& channel = timer.channels[index];
  uint8_t access = (value >> 4) & 3;
  if (access == kLatch) {
    if (!channel.latched) {
      channel.latched = true;
      channel.readValue = CurrentCount(channel);
      channel.readHigh = false;
    }
    return;
  }
  // A new mode stops the output until a count is written (the count itself
  // runs on, so channel 0 keeps its rhythm).
  channel.access = access;
  channel.loaded = false;
  channel.writeHigh = false;
  channel.readHigh = false;
  channel.latched = false;
  if (index == 2) UpdateSpeaker();
}

void LoadCount(std::size_t index, uint32_t count) {
  PitChannel& channel = timer.channels[index];
  channel.reload = count == 0 ? kFullCount : count;
  channel.loadTick = PitTicks();
  channel.loaded = true;
  if (index == 2) UpdateSpeaker();
}

void WriteCount(std::size_t index, uint8_t value) {
  PitChannel& channel = timer.channels[index];
  switch (channel.access) {
    case kLowByte:
      LoadCount(index, value);
      break;
    case kHighByte:
      LoadCount(index, uint32_t{value} << 8);
      break;
    default:
      if (!channel.writeHigh) {
        channel.pendingLow = value;
        channel.writeHigh = true;
      } else {
        channel.writeHigh = false;
        LoadCount(index, channel.pendingLow | (uint32_t{value} << 8));
      }
      break;
  }
}

uint8_t ReadCount(std::size_t index) {
  PitChannel& channel = timer.channels[index];
  if (channel.access != kLowThenHigh) {
    uint16_t count = channel.latched ? channel.readValue : CurrentCount(channel);
    channel.latched = false;
    return static_cast<uint8_t>(channel.access == kHighByte ? count >> 8 : count);
  }
  if (!channel.readHigh) {
    // The count is taken once for both bytes, so the two halves belong together.
    if (!channel.latched) channel.readValue = CurrentCount(channel);
    channel.readHigh = true;
    return static_cast<uint8_t>(channel.readValue);
  }
  channel.readHigh = false;
  channel.latched = false;
  return static_cast<uint8_t>(channel.readValue >> 8);
}

bool IsTimerPort(uint16_t port) {
  return (port >= kChannelPortFirst && port <= kControlPort) || port == kSpeakerPort;
}

bool TimerPortWrite(uint16_t port, uint8_t value) {
  if (!IsTimerPort(port)) return false;
  TimerOut(port, value);
  return true;
}

bool TimerPortRead(uint16_t port, uint8_t& value) {
  if (!IsTimerPort(port)) return false;
  value = TimerIn(port);
  return true;
}

}  // namespace

void InitTimer() {
  timer = TimerState{};
  timer.startNs = NowNs();
  // The BIOS leaves channel 0 running with a full count; channel 2 is idle.
  timer.channels[0].loaded = true;
  AddPortDevice(TimerPortWrite, TimerPortRead);
}

uint32_t TickCount() { return static_cast<uint32_t>(PitTicks() / kFullCount % kTicksPerDay); }

void WakeAfterTicks(uint32_t ticks) {
  // The host time at which the tick count has moved on by ticks: the first
  // nanosecond of that many full runs of channel 0, rounded up.
  const unsigned __int128 pitTicks = (static_cast<unsigned __int128>(PitTicks() / kFullCount) + ticks) * kFullCount;
  const unsigned __int128 ns = (pitTicks * kNsPerSecond + kPitHz - 1) / kPitHz + timer.startNs;
  WakeAt(ns > kNoDeadline ? kNoDeadline : static_cast<uint64_t>(ns));
}

void TimerOut(uint16_t port, uint8_t value) {
  if (port == kControlPort) {
    WriteControl(value);
  } else if (port >= kChannelPortFirst && port < kControlPort) {
    WriteCount(port - kChannelPortFirst, value);
  } else if (port == kSpeakerPort) {
    timer.speakerPort = value;
    UpdateSpeaker();
  }
}

uint8_t TimerIn(uint16_t port) {
  if (port >= kChannelPortFirst && port < kControlPort) return ReadCount(port - kChannelPortFirst);
  if (port == kSpeakerPort) {
    uint8_t refresh = (PitTicks() / kRefreshTicks) % 2 ? kRefreshBit : 0;
    return static_cast<uint8_t>((timer.speakerPort & 0x0F) | refresh);
  }
  return 0xFF;
}

uint32_t SpeakerFrequency() { return timer.frequencyHz; }

const std::vector<SpeakerEvent>& SpeakerLog() { return timer.log; }

void ClearSpeakerLog() { timer.log.clear(); }

}  // namespace platform::input
