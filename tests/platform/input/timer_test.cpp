#include "platform/input/timer.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/ports.h"

namespace platform::input {
namespace {

uint64_t clockNs = 0;
uint64_t TestClock() { return clockNs; }

class Timer : public ::testing::Test {
 protected:
  void SetUp() override {
    clockNs = 1000;  // the host's clock need not start at 0
    Host host;
    host.nowNs = TestClock;
    InstallHost(host);
    InitPorts();
    InitTimer();
  }
  void TearDown() override {
    InstallHost(Host{});
    InitPorts();
  }
  static void At(uint64_t ns) { clockNs = 1000 + ns; }
  static uint16_t ReadCounter() {
    uint8_t low = InByte(0x40);
    uint8_t high = InByte(0x40);
    return static_cast<uint16_t>(low | (high << 8));
  }
  static void Tone(uint16_t divisor) {
    OutByte(0x61, InByte(0x61) | 0x03);
    OutByte(0x43, 0xB6);
    OutByte(0x42, static_cast<uint8_t>(divisor));
    OutByte(0x42, static_cast<uint8_t>(divisor >> 8));
  }
  static void Silence() { OutByte(0x61, InByte(0x61) & 0xFC); }
};

struct CountCase {
  uint64_t ns;
  uint16_t count;
};

class TimerCount : public Timer, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TimerCount, ChannelZeroCountsDownFromAFullCount) {
  At(GetParam().ns);
  EXPECT_EQ(ReadCounter(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Times, TimerCount,
                         ::testing::Values(CountCase{0, 0x0000},  // a full count of 65536 reads as 0
                                           CountCase{1000, 0xFFFF},         // 1 tick
                                           CountCase{1000000, 0xFB57},      // 1193 ticks
                                           CountCase{54924000, 0x0002},     // 65534 ticks
                                           CountCase{60000000, 0xE85A},     // 71590 ticks: wrapped once
                                           CountCase{1000000000, 0xCB22}));  // 1193182 ticks

TEST_F(Timer, LatchFreezesTheCountForTwoReads) {
  At(1000000);
  OutByte(0x43, 0x00);
  At(2000000);
  EXPECT_EQ(ReadCounter(), 0xFB57);
  EXPECT_NE(ReadCounter(), 0xFB57);  // the latch is used up
}

TEST_F(Timer, TheTwoBytesOfOneReadBelongTogether) {
  At(1000000);
  uint8_t low = InByte(0x40);
  At(1300000);  // the low byte has run through zero meanwhile
  uint8_t high = InByte(0x40);
  EXPECT_EQ(low | (high << 8), 0xFB57);
}

TEST_F(Timer, ProgrammingChannelZeroWithAFullCountKeepsItRunning) {
  At(1000000);
  OutByte(0x43, 0x34);
  OutByte(0x40, 0);
  OutByte(0x40, 0);
  EXPECT_EQ(ReadCounter(), 0x0000);
  At(2000000);
  EXPECT_EQ(ReadCounter(), 0xFB57);
}

struct TickCase {
  uint64_t seconds;
  uint32_t ticks;
};

class TimerTicks : public Timer, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TimerTicks, BiosTicksAboutEighteenPerSecond) {
  At(GetParam().seconds * 1000000000);
  EXPECT_EQ(TickCount(), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Times, TimerTicks,
                         ::testing::Values(TickCase{0, 0}, TickCase{1, 18}, TickCase{10, 182}, TickCase{3600, 65543},
                                           TickCase{86400, 2}));  // a day has 1800B0h ticks

TEST_F(Timer, SpeakerSoundsWithBothGateBitsAndADivisor) {
  EXPECT_EQ(SpeakerFrequency(), 0u);
  OutByte(0x43, 0xB6);
  OutByte(0x42, 0xA9);  // 1193 = 04A9h
  EXPECT_EQ(SpeakerFrequency(), 0u);
  OutByte(0x42, 0x04);
  EXPECT_EQ(SpeakerFrequency(), 0u);  // the gate is still closed
  for (uint8_t gate : {0x01, 0x02, 0x00}) {
    OutByte(0x61, gate);
    EXPECT_EQ(SpeakerFrequency(), 0u) << int{gate};
  }
  OutByte(0x61, 0x03);
  EXPECT_EQ(SpeakerFrequency(), 1000u);
  EXPECT_EQ(InByte(0x61) & 0x03, 0x03);
  OutByte(0x43, 0xB6);  // a new mode waits for its count
  EXPECT_EQ(SpeakerFrequency(), 0u);
  OutByte(0x42, 0);
  OutByte(0x42, 0);
  EXPECT_EQ(SpeakerFrequency(), 18u);  // a divisor of 0 is 65536
}

TEST_F(Timer, SpeakerLogHasEveryChangeOfTheSound) {
  At(0);
  Tone(1193);
  At(100000000);
  Silence();
  At(200000000);
  Tone(2386);  // the gate opens on the old divisor for a moment: no sound
  At(201000000);
  Tone(1193);  // gate already open: only the divisor changes
  At(300000000);
  Silence();
  const std::vector<SpeakerEvent>& log = SpeakerLog();
  ASSERT_EQ(log.size(), 5u);
  const SpeakerEvent expected[] = {
      {1000, 1000}, {100001000, 0}, {200001000, 500}, {201001000, 1000}, {300001000, 0}};
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].timeNs, expected[i].timeNs) << i;
    EXPECT_EQ(log[i].frequencyHz, expected[i].frequencyHz) << i;
  }
  ClearSpeakerLog();
  EXPECT_TRUE(SpeakerLog().empty());
}

// The deadline named for a number of ticks is the first moment the tick
// count has moved on by that many, wherever between ticks the clock stands.
TEST_F(Timer, WakeAfterTicksNamesTheMomentTheTickCountGetsThere) {
  struct Case {
    uint64_t ns;
    uint32_t ticks;
  };
  for (const Case c : {Case{0, 1}, Case{30000000, 1}, Case{54925000, 4}, Case{1000000000, 36}}) {
    At(c.ns);
    const uint32_t before = TickCount();
    WakeAt(kNoDeadline);  // a turn's start: nothing named yet
    WaitForInput();
    WakeAfterTicks(c.ticks);
    const uint64_t deadline = NextDeadline();
    clockNs = deadline;
    EXPECT_EQ(TickCount(), before + c.ticks) << c.ns;
    clockNs = deadline - 1;
    EXPECT_EQ(TickCount(), before + c.ticks - 1) << c.ns;
  }
}

TEST_F(Timer, OtherPortsAreLeftToOtherDevices) {
  OutByte(0x3C8, 1);
  EXPECT_EQ(RecordedPortWrites().size(), 1u);
  EXPECT_EQ(InByte(0x60), 0xFF);
}

}  // namespace
}  // namespace platform::input
