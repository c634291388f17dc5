/*
 * Checks the key queue, the shift state and the break flag of the keyboard module. The fixture
 * installs a host that counts polls and waiting turns and can type Enter on a chosen turn, so a
 * blocking ReadKey is tested without a real keyboard. InitKeyboard runs before each test because
 * queue and flags are shared module state.
 */
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include "platform/host.h"

namespace platform::input {
namespace {

int polls = 0;
int turns = 0;
// 0 means no key is typed, since turns is already 1 at the first comparison.
int turnsBeforeKey = 0;

void CountPoll() { ++polls; }
void TurnThatTypesLate() {
  if (++turns == turnsBeforeKey) PutKey(BiosKey{0x1C, 0x0D, 0});
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    polls = turns = 0;
    turnsBeforeKey = 0;
    Host host;
    host.pollInput = CountPoll;
    host.waitForInput = TurnThatTypesLate;
    InstallHost(host);
    InitKeyboard();
  }
  void TearDown() override { InstallHost(Host{}); }
};

TEST_F(Keyboard, QueueHoldsSixteenKeysAndDropsTheRest) {
  // Each key has its own scan code, so the reads below also prove first in, first out.
  for (int i = 0; i < kKeyQueueSize; ++i) EXPECT_TRUE(PutKey(BiosKey{static_cast<uint8_t>(i + 1), 'a', 0}));
  EXPECT_FALSE(PutKey(BiosKey{0x50, 0, 0}));
  EXPECT_EQ(QueuedKeys(), kKeyQueueSize);
  for (int i = 0; i < kKeyQueueSize; ++i) EXPECT_EQ(ReadKey().scanCode, i + 1);
  EXPECT_EQ(QueuedKeys(), 0);
  // The ring goes on past its end.
  EXPECT_TRUE(PutKey(BiosKey{0x48, 0, 0}));
  EXPECT_EQ(ReadKey().scanCode, 0x48);
  // ReadKey does not wait while a key is queued.
  EXPECT_EQ(turns, 0);
}

TEST_F(Keyboard, KeyAvailablePollsAndPeeksWithoutTaking) {
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(polls, 1);
  PutKey(BiosKey{0x4B, 0x00, 0});
  BiosKey peek;
  EXPECT_TRUE(KeyAvailable(&peek));
  EXPECT_EQ(peek.scanCode, 0x4B);
  EXPECT_EQ(QueuedKeys(), 1);
  EXPECT_EQ(polls, 2);
}

TEST_F(Keyboard, ReadKeyWaitsTurnByTurn) {
  // Two turns pass without a key, so ReadKey has to go on waiting until the third one queues
  // Enter.
  turnsBeforeKey = 3;
  BiosKey key = ReadKey();
  EXPECT_EQ(key.scanCode, 0x1C);
  EXPECT_EQ(key.character, 0x0D);
  EXPECT_EQ(turns, 3);
}

TEST_F(Keyboard, ShiftStateIsThatOfTheKeyLastRead) {
  SetShiftState(kShiftCtrl);
  EXPECT_EQ(ShiftState(), kShiftCtrl);
  PutKey(BiosKey{0x1E, 'A', kShiftLeft});
  PutKey(BiosKey{0x1E, 'a', 0});
  EXPECT_EQ(ShiftState(), kShiftCtrl);  // typing does not change it, reading does
  ReadKey();
  EXPECT_EQ(ShiftState(), kShiftLeft);
  ReadKey();
  EXPECT_EQ(ShiftState(), 0);
  SetShiftState(kShiftRight | kShiftAlt);
  EXPECT_EQ(ShiftState(), kShiftRight | kShiftAlt);
}

TEST_F(Keyboard, BreakIsTakenOnce) {
  EXPECT_FALSE(TakeBreakPressed());
  SetBreakPressed();
  EXPECT_TRUE(TakeBreakPressed());
  EXPECT_FALSE(TakeBreakPressed());
}

}  // namespace
}  // namespace platform::input
