// Alt+O as a user meets it: the page over the directory screen, keys that
// switch options, and the directory screen drawn again with them once Esc
// leaves the page.
#include <gtest/gtest.h>

#include "support/lyv_screen.h"
#include "support/test_support.h"

namespace {

using testing_support::Dac;
using testing_support::Grey;
using testing_support::Snapshot;
using testing_support::WriteHostFile;

class OptionsScreenRun : public testing_support::ScriptedLyv {
 protected:
  void SetUp() override {
    UseIni("FILE_INFO=OFF\n");
    firstArguments = {"/Imy"};
    WriteHostFile(dir / "a.jpg", "x");
  }
};

const std::string kTitle = "LYV/386 Options (Esc=exit)";

TEST_F(OptionsScreenRun, EscLeavesWithTheOptionsApplied) {
  std::vector<Snapshot> shots;
  auto result = Run({}, "ALT+O SNAP i 2 ESC SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[0].TextAt(320 - 4 * int(kTitle.size()), 118, kTitle, Grey(15)));
  // The directory screen again, now in the 256-colour interface: the path
  // line in entry 80, the frame in ramp 16, the list redrawn over the page.
  EXPECT_TRUE(shots[1].TextAt(6, 94, "C:\\", Dac(8, 48, 8)));
  EXPECT_EQ(shots[1].At(0, 0), Dac(60, 45, 0));
  EXPECT_FALSE(shots[1].TextAt(320 - 4 * int(kTitle.size()), 118, kTitle, Dac(63, 63, 63)));
  EXPECT_FALSE(shots[1].TextAt(320 - 4 * int(kTitle.size()), 118, kTitle, Grey(15)));
}

}  // namespace
