/*
 * Checks what passes between the platform layer and its host: wake-up deadlines, speaker notices
 * and the window title. The fixture installs a Host whose callbacks write to the globals calls and
 * deadlineSeen, so a test calls a platform function and then looks at what the callback left
 * there. Removing the Host afterwards keeps these callbacks out of later tests.
 */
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
    host.titleChanged = [] { calls += "title "; };
    InstallHost(host);
  }
  void TearDown() override { InstallHost(Host{}); }
};

TEST_F(HostCalls, TheEarliestDeadlineCountsForTheNextTurnOnly) {
  // The smallest time wins whatever the order: 3000 replaces 5000, and 9000 changes nothing.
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

TEST_F(HostCalls, TheTitleNamesWhatIsShownBeforeTheProduct) {
  const struct {
    std::string shown, title;
  } cases[] = {
      {"PHOTO.JPG", "PHOTO.JPG - LYV/386 1.6c"},
      {"", "LYV/386 1.6c"},
      {"MODESCAN", "MODESCAN - LYV/386 1.6c"},
      // Only printable ASCII reaches a window manager that expects UTF-8.
      {"A\x01\xE9.JPG", "A??.JPG - LYV/386 1.6c"},
  };
  for (const auto& c : cases) {
    SetWindowTitle(c.shown);
    EXPECT_EQ(WindowTitle(), c.title);
  }
}

TEST_F(HostCalls, TheHostHearsOfATitleOnlyWhenItChanges) {
  SetWindowTitle("A.JPG");
  // Whether the first call counts as a change depends on the title set before it, so its notice is
  // dropped.
  calls.clear();
  SetWindowTitle("A.JPG");
  EXPECT_EQ(calls, "");
  SetWindowTitle("B.JPG");
  EXPECT_EQ(calls, "title ");
  EXPECT_EQ(WindowTitleShown(), "B.JPG");
  SetWindowTitle("");
}

}  // namespace
}  // namespace platform
