// The batch's key loop after an image.
#include "viewer/startup/program_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "support/test_support.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

std::vector<uint64_t> turnDeadlines;

// A waiting turn that notes the deadline it would sleep to, then gives Esc.
void NoteTurn() {
  turnDeadlines.push_back(platform::NextDeadline());
  platform::input::PutKey({0x01, 27, 0});
}

TEST(AfterImageKeys, ASlideshowNamesItsDeadlineBeforeTheFirstWait) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  platform::Host host = platform::CurrentHost();
  host.waitForInput = NoteTurn;
  platform::InstallHost(host);
  options.USE_MOUSE = false;
  options.PAN_MOUSE = false;
  run.slideshowOn = true;
  run.slideshowDelay = 5;
  turnDeadlines.clear();
  AfterImageKeys();
  ASSERT_FALSE(turnDeadlines.empty());
  // A window would otherwise sleep until an event on the first image.
  EXPECT_NE(turnDeadlines[0], platform::kNoDeadline);
  EXPECT_TRUE(run.stopRequested);
}

}  // namespace
}  // namespace viewer
