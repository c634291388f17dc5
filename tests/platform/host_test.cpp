#include "platform/host.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string calls;
uint64_t deadlineSeen = 0;

class HostCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    Host host;
    host.waitForInput = [] { deadlineSeen = NextDeadline(); };
    host.speakerChanged = [] { calls += "speaker "; };
    InstallHost(host);
  }
  void TearDown() override { InstallHost(Host{}); }
};

TEST_F(HostCalls, TheEarliestDeadlineCountsForTheNextTurnOnly) {
  WakeAt(5000);
  WakeAt(3000);
  WakeAt(9000);
  WaitForInput();
  EXPECT_EQ(deadlineSeen, 3000u);
  // The turn forgets it: a loop names its deadline again on every pass.
  WaitForInput();
  EXPECT_EQ(deadlineSeen, kNoDeadline);
}

TEST_F(HostCalls, SpeakerChangesReachTheHost) {
  SpeakerChanged();
  EXPECT_EQ(calls, "speaker ");
}

}  // namespace
}  // namespace platform
