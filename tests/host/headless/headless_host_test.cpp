/*
 * Plays short input scripts through the headless host and checks what a program would see of them.
 * Start installs the host with its script and then sets up the keyboard and mouse; after that a
 * test takes turns with platform::WaitForInput or looks in between with platform::PollInput. The
 * results are read from the key queue, the mouse state, the simulated clock, stderr and the exit
 * code of a halt. The installed host is shared by the whole process, so it is replaced after each
 * test.
 */
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/program.h"

namespace host {
namespace {

using namespace platform::input;

constexpr uint64_t kMs = 1000000;

// The exit code Halt gave, or -1 when the step ran to its end.
int HaltCode(const std::function<void()>& step) {
  // A halt travels as a ProgramHalt exception; catching it here lets a test go on and call the
  // host again. Other exceptions pass through.
  try {
    step();
  } catch (const platform::ProgramHalt& halt) {
    return halt.exitCode;
  }
  return -1;
}

class HeadlessHost : public ::testing::Test {
 protected:
  // As a run does it: the host first, then the devices.
  void Start(const char* input, const char* typeahead = nullptr, const char* snapshot = nullptr) {
    InstallHeadlessHost(input, typeahead, snapshot);
    InitKeyboard();
    InitMouse(true);
  }
  // Puts a default host in place, so the next test does not inherit this script.
  void TearDown() override { platform::InstallHost(platform::Host{}); }
  static uint8_t Buttons() {
    int16_t x = 0, y = 0;
    return MouseRead(x, y);
  }
  static std::string ReadScanCodes() {
    // The loop asks QueuedKeys first because ReadKey on an empty queue would take a turn of the
    // script, and could halt the run.
    std::string codes;
    while (QueuedKeys() > 0) codes += std::to_string(ReadKey().scanCode) + " ";
    return codes;
  }
};

TEST_F(HeadlessHost, OneKeyPerTurn) {
  // Turn one brings ENTER (28), turn two both a (30) and b (48), turn three ESC (1).
  Start("ENTER TYPE:ab ESC");
  platform::WaitForInput();
  EXPECT_EQ(QueuedKeys(), 1);
  platform::WaitForInput();
  EXPECT_EQ(QueuedKeys(), 3);  // TYPE: puts all of its text at once
  platform::WaitForInput();
  EXPECT_EQ(ReadScanCodes(), "28 30 48 1 ");
}

TEST_F(HeadlessHost, TokensThatAreNoKeysRunInTheSameTurn) {
  // The expected position shows that MOVE does not count in pixels on both axes: 8 across adds 8
  // to 100, but 16 down adds only 8 to 50. The stderr message proves that SNAP ran, and ENTER then
  // closes the turn.
  Start("MOUSE:100,50 PRESS:R MOVE:8,16 SNAP:no-such-folder/turn.png ENTER");
  testing::internal::CaptureStderr();
  platform::WaitForInput();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lyv: snapshot not written: no-such-folder/turn.png\n");
  int16_t x = 0, y = 0;
  EXPECT_EQ(MouseRead(x, y), kButtonRight);
  EXPECT_EQ(x, 108);
  EXPECT_EQ(y, 58);
  EXPECT_EQ(QueuedKeys(), 1);
}

TEST_F(HeadlessHost, ReleaseEndsAPress) {
  // ENTER ends the first turn with the button still down; the release is only reached in the
  // second, ahead of ESC.
  Start("PRESS:L ENTER RELEASE:L ESC");
  platform::WaitForInput();
  EXPECT_EQ(Buttons(), kButtonLeft);
  platform::WaitForInput();
  EXPECT_EQ(Buttons(), 0);
}

TEST_F(HeadlessHost, NowKeysComeAtTheNextPoll) {
  // One poll takes both NOW keys in a row, so the queue grows from 1 to 3, and then stops at DOWN.
  Start("ENTER NOW:ESC NOW:F1 DOWN");
  platform::PollInput();
  EXPECT_EQ(QueuedKeys(), 0);  // ENTER waits for a turn
  platform::WaitForInput();
  EXPECT_EQ(QueuedKeys(), 1);
  platform::PollInput();
  EXPECT_EQ(QueuedKeys(), 3);
  platform::PollInput();
  EXPECT_EQ(QueuedKeys(), 3);  // DOWN waits for a turn
  platform::WaitForInput();
  EXPECT_EQ(ReadScanCodes(), "28 1 59 80 ");
}

TEST_F(HeadlessHost, NowKeyReachedAtATurnIsDeliveredThere) {
  // No poll comes before the turn here, so the turn itself takes ESC and leaves ENTER for the next
  // one.
  Start("NOW:ESC ENTER");
  platform::WaitForInput();
  EXPECT_EQ(ReadScanCodes(), "1 ");
  platform::WaitForInput();
  EXPECT_EQ(ReadScanCodes(), "28 ");
}

// A WAIT moves the clock to the program's next deadline in each turn: with
// a deadline ahead up to it, with one already reached by a small step (the
// program has work pending), with none the rest of the wait at once.
TEST_F(HeadlessHost, WaitSkipsToTheProgramsNextDeadline) {
  Start("WAIT:25 ENTER");
  // The exact differences below rely on HeadlessNowNs leaving the clock where it is, while
  // platform::NowNs moves it on with each read.
  const uint64_t start = HeadlessNowNs();
  struct Turn {
    uint64_t deadlineMs;  // from the start; kNoDeadline for none
    uint64_t nowMs;
    int keys;
  };
  // The 25 ms pass as 7 up to the deadline, then a step of 10 to 17 because the deadline at 0 is
  // already past, then the remaining 8. Only the last turn goes on to ENTER.
  const Turn turns[] = {{7, 7, 0}, {0, 17, 0}, {platform::kNoDeadline, 25, 1}};
  for (const Turn& turn : turns) {
    if (turn.deadlineMs != platform::kNoDeadline) platform::WakeAt(start + turn.deadlineMs * kMs);
    platform::WaitForInput();
    EXPECT_EQ(HeadlessNowNs() - start, turn.nowMs * kMs) << turn.nowMs;
    EXPECT_EQ(QueuedKeys(), turn.keys) << turn.nowMs;  // the turn that ends the wait goes on
  }
}

TEST_F(HeadlessHost, AHugeWaitWithoutDeadlinesTakesOneTurn) {
  Start("WAIT:4294967295 ENTER");
  const uint64_t start = HeadlessNowNs();
  platform::WaitForInput();
  // The wait is the largest 32-bit number; multiplied by 1000000 it needs 64-bit arithmetic, or
  // the expected time would wrap.
  EXPECT_EQ(HeadlessNowNs() - start, uint64_t{4294967295} * kMs);
  EXPECT_EQ(QueuedKeys(), 1);
}

TEST_F(HeadlessHost, AHugeWaitStopsAtEveryDeadline) {
  Start("WAIT:4294967295 ENTER");
  const uint64_t start = HeadlessNowNs();
  for (uint64_t second = 1; second <= 3; ++second) {
    // A new deadline is set before each turn; without one the turn would run the whole wait and
    // deliver ENTER.
    platform::WakeAt(start + second * 1000 * kMs);
    platform::WaitForInput();
    EXPECT_EQ(HeadlessNowNs() - start, second * 1000 * kMs);
    EXPECT_EQ(QueuedKeys(), 0);
  }
}

TEST_F(HeadlessHost, APollDuringAWaitTakesNoNowKey) {
  Start("WAIT:20 NOW:ESC");
  // The deadline splits the wait in halves. The poll falls between them, where the unfinished WAIT
  // still stands before NOW:ESC; the second turn has no new deadline, so it finishes the wait and
  // takes ESC.
  platform::WakeAt(HeadlessNowNs() + 10 * kMs);
  platform::WaitForInput();
  platform::PollInput();
  EXPECT_EQ(QueuedKeys(), 0);
  platform::WaitForInput();
  EXPECT_EQ(QueuedKeys(), 1);
}

TEST_F(HeadlessHost, ClockMovesOnAtEveryRead) {
  Start("");
  uint64_t first = platform::NowNs();
  EXPECT_EQ(platform::NowNs() - first, kReadStepNs);
  // Both differences are taken from the first reading, so the third reading is two steps on.
  EXPECT_EQ(platform::NowNs() - first, 2 * kReadStepNs);
}

TEST_F(HeadlessHost, ClickPressesForOneTurn) {
  Start("CLICK:L ENTER");
  platform::WaitForInput();
  EXPECT_EQ(Buttons(), kButtonLeft);
  EXPECT_EQ(QueuedKeys(), 0);
  platform::WaitForInput();
  EXPECT_EQ(Buttons(), 0);
  EXPECT_EQ(QueuedKeys(), 0);  // the release is a turn of its own
  platform::WaitForInput();
  EXPECT_EQ(QueuedKeys(), 1);
}

TEST_F(HeadlessHost, UsedUpScriptEndsTheRunWithCodeThree) {
  Start("ENTER SNAP:no-such-folder/last.png");
  platform::WaitForInput();
  testing::internal::CaptureStderr();
  // Passing SNAP does not halt, even though it brings no key and nothing follows it; the halt
  // comes one turn later.
  EXPECT_EQ(HaltCode(platform::WaitForInput), -1);  // SNAP runs; the program may look again
  EXPECT_EQ(HaltCode(platform::WaitForInput), 3);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("lyv: the input script (LYV_INPUT) is used up"), std::string::npos) << err;
}

TEST_F(HeadlessHost, EmptyScriptEndsAtTheFirstTurn) {
  Start(nullptr);
  testing::internal::CaptureStderr();
  // ReadKey finds the queue empty and takes a turn by itself, which is what raises the halt.
  EXPECT_EQ(HaltCode([] { ReadKey(); }), 3);
  testing::internal::GetCapturedStderr();
}

TEST_F(HeadlessHost, UnreadableScriptIsNamedAndEndsAtTheFirstPoll) {
  // Capturing begins before Start because the bad token is reported while the host is being
  // installed.
  testing::internal::CaptureStderr();
  Start("ENTER BOGUS ESC", "TYPE:a");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"BOGUS\""), std::string::npos) << err;
  // The valid ENTER before the bad token is not played: even a poll, which otherwise leaves ENTER
  // alone, halts.
  EXPECT_EQ(HaltCode(platform::PollInput), 3);
  EXPECT_EQ(HaltCode(platform::WaitForInput), 3);
}

TEST_F(HeadlessHost, UnreadableTypeaheadIsNamed) {
  testing::internal::CaptureStderr();
  // WAIT is valid in a script but not as typeahead, and the error ends the run although the script
  // itself is readable.
  Start("ENTER", "WAIT:5");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("LYV_TYPEAHEAD"), std::string::npos) << err;
  EXPECT_EQ(HaltCode(platform::WaitForInput), 3);
}

TEST_F(HeadlessHost, TypeaheadIsThereWithoutATurn) {
  Start("", "TYPE:ab ENTER");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadScanCodes(), "30 48 28 ");
}

TEST_F(HeadlessHost, TextLongerThanTheBufferFollowsAsRoomIsMade) {
  // Twenty letters are more than the queue holds. Reading one makes room for one, and the next
  // KeyAvailable fills it; the first ReadKey drops a, so 19 letters remain, in order.
  Start("", "TYPE:abcdefghijklmnopqrst");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(QueuedKeys(), kKeyQueueSize);
  ReadKey();
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(QueuedKeys(), kKeyQueueSize);
  std::string text;
  while (KeyAvailable()) text += static_cast<char>(ReadKey().character);
  EXPECT_EQ(text, "bcdefghijklmnopqrst");
}

TEST_F(HeadlessHost, SnapshotAtTheEndIsReported) {
  // A folder that does not exist: the snapshot cannot be written.
  Start("", nullptr, "no-such-folder/end.png");
  testing::internal::CaptureStderr();
  platform::CurrentHost().programEnds(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lyv: snapshot not written: no-such-folder/end.png\n");
  // Installing again without a snapshot path must also forget the earlier one, so the same call
  // now prints nothing.
  Start("");
  testing::internal::CaptureStderr();
  platform::CurrentHost().programEnds(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace host
