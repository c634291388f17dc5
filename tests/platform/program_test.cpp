// The program runtime: exit procedures and the end through a signal.
#include "platform/program.h"

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

std::string order;
void First() { order += "1"; }
void Second() { order += "2"; }
// Calls Halt from inside an exit procedure, to see that a nested halt neither starts it again nor
// stops the ones still waiting.
void HaltsAgain() {
  order += "H";
  platform::Halt(7);
}

TEST(ProgramRuntime, ExitProceduresRunLastInstalledFirstAndOnce) {
  order.clear();
  platform::AddExitProcedure(First);
  platform::AddExitProcedure(HaltsAgain);
  platform::AddExitProcedure(Second);
  platform::RunExitProcedures();
  // The second run finds nothing left to call and adds nothing to the order.
  platform::RunExitProcedures();
  EXPECT_EQ(order, "2H1");
}

TEST(ProgramRuntime, RemovedExitProcedureDoesNotRun) {
  order.clear();
  platform::AddExitProcedure(First);
  platform::AddExitProcedure(Second);
  platform::RemoveExitProcedure(First);
  platform::RunExitProcedures();
  EXPECT_EQ(order, "2");
}

TEST(ProgramRuntime, StopSignalEndsTheProgramAtTheNextPoll) {
  // Must come before raise, or SIGTERM's default action would end the test process.
  platform::InstallSignalHandlers();
  EXPECT_FALSE(testing_support::RunUntilHalt(platform::CheckStopSignal).halted);
  std::raise(SIGTERM);
  auto result = testing_support::RunUntilHalt(platform::CheckStopSignal);
  EXPECT_TRUE(result.halted);
  // The shell's convention for a signal: with SIGTERM as 15 this is 143.
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  platform::InstallSignalHandlers();  // clears the recorded signal
  EXPECT_FALSE(testing_support::RunUntilHalt(platform::CheckStopSignal).halted);
}

}  // namespace
