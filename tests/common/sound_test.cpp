// The speaker sounds and the millisecond delay on the timer chip, measured
// in the virtual time of a host whose clock moves on at every read.
#include "common/sound.h"

#include <gtest/gtest.h>

#include "common_test_host.h"
#include "platform/ports.h"

namespace {

using namespace common_test;
using platform::input::SpeakerFrequency;
using platform::input::SpeakerLog;

constexpr double kNsPerMs = 1e6;

class CommonSound : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceHost();
    common::InitTimer();
  }
  // Virtual milliseconds a routine takes.
  template <class F>
  double ElapsedMs(F&& routine) {
    uint64_t before = platform::NowNs();
    routine();
    return static_cast<double>(platform::NowNs() - before) / kNsPerMs;
  }
};

TEST_F(CommonSound, ToneOf18HzOrLessIsIgnored) {
  common::Tone(440);
  const size_t events = SpeakerLog().size();
  EXPECT_EQ(SpeakerFrequency(), 1193182u / (1193181u / 440u));
  common::Tone(18);
  common::Tone(0);
  EXPECT_EQ(SpeakerFrequency(), 1193182u / (1193181u / 440u));
  EXPECT_EQ(SpeakerLog().size(), events);
  common::Tone(19);  // the lowest tone there is
  EXPECT_EQ(SpeakerFrequency(), 1193182u / (1193181u / 19u));
  EXPECT_EQ(platform::InByte(0x61) & 0x03, 0x03);  // both speaker gates on
  common::Silence();
  EXPECT_EQ(SpeakerFrequency(), 0u);
  EXPECT_EQ(platform::InByte(0x61) & 0x03, 0x00);
}

TEST_F(CommonSound, ReadyBeepIsOneTenthOfASecondAt1000Hz) {
  platform::input::ClearSpeakerLog();
  common::ReadyBeep();
  const auto& log = SpeakerLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].frequencyHz, 1000u);
  EXPECT_EQ(log[1].frequencyHz, 0u);
  EXPECT_NEAR(static_cast<double>(log[1].timeNs - log[0].timeNs) / kNsPerMs, 100.0, 1.0);
}

TEST_F(CommonSound, ErrorBeepFallsIn201Steps) {
  platform::input::ClearSpeakerLog();
  common::ErrorBeep();
  const auto& log = SpeakerLog();
  ASSERT_EQ(log.size(), 202u);
  EXPECT_EQ(log.front().frequencyHz, 1193182u / (1193181u / 450u));
  EXPECT_EQ(log[200].frequencyHz, 1193182u / (1193181u / 250u));
  for (size_t i = 1; i < 201; ++i) EXPECT_LE(log[i].frequencyHz, log[i - 1].frequencyHz);
  EXPECT_EQ(log.back().frequencyHz, 0u);
  EXPECT_NEAR(static_cast<double>(log.back().timeNs - log.front().timeNs) / kNsPerMs, 201.0, 2.0);
}

struct DelayCase {
  uint32_t ms;
  double toleranceMs;
};

class CommonDelay : public CommonSound, public ::testing::WithParamInterface<DelayCase> {};

// 1193 ticks a millisecond of the 1193182 Hz timer.
TEST_P(CommonDelay, MatchesTheCounter) {
  const DelayCase c = GetParam();
  const double expected = c.ms * 1193.0 / 1193182.0 * 1000.0;
  EXPECT_NEAR(ElapsedMs([&] { common::Delay(c.ms); }), expected, c.toleranceMs);
}

// Beyond 54 ms a delay spans a whole turn of the counter (10000h ticks).
INSTANTIATE_TEST_SUITE_P(Lengths, CommonDelay,
                         ::testing::Values(DelayCase{1, 0.05}, DelayCase{27, 0.1}, DelayCase{28, 0.1},
                                           DelayCase{54, 0.1}, DelayCase{55, 0.1}, DelayCase{60, 0.1},
                                           DelayCase{110, 0.1}, DelayCase{1000, 0.1}));

TEST_F(CommonSound, DelayAcrossTheWrapFromAnyStart) {
  // Start the delay at several points of the counter's turn.
  for (uint64_t offsetUs : {0, 7000, 27000, 40000, 54000}) {
    deviceHost.nowNs += offsetUs * 1000;
    EXPECT_NEAR(ElapsedMs([] { common::Delay(80); }), 80 * 1193.0 / 1193182.0 * 1000.0, 0.1) << offsetUs;
  }
}

TEST_F(CommonSound, DelayOfZeroReturnsAtOnce) {
  EXPECT_LT(ElapsedMs([] { common::Delay(0); }), 0.01);
}

}  // namespace
