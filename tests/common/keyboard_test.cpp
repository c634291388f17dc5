// Keys with the two-step code of extended keys, the pushed-back key, the
// waits, and the interface's key codes.
#include "common/keyboard.h"

#include <gtest/gtest.h>

#include "common/mouse.h"
#include "common_test_host.h"

namespace {

using namespace common_test;
using platform::input::PutKey;
using platform::input::QueuedKeys;

// Google Test runs SetUp before each test, so the turn counts the tests expect start from a newly
// installed host. The host goes in before the keyboard is initialised.
class CommonKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceHost();
    common::InitKeyboard();
  }
};

TEST_F(CommonKeyboard, ExtendedKeyGivesZeroThenScanCode) {
  PutKey(Extended(common::scan::kUp));
  // This second key shows that the 0 and the scan code used up one queue entry between them: the
  // third read gives 'x'.
  PutKey(Char('x'));
  EXPECT_TRUE(common::KeyAvailable());
  EXPECT_EQ(common::ReadKey(), 0);
  // Between its two halves an extended key still counts as waiting. A caller that stops at the 0
  // gets the scan code as its next key.
  EXPECT_TRUE(common::KeyAvailable());
  EXPECT_EQ(common::ReadKey(), common::scan::kUp);
  EXPECT_EQ(common::ReadKey(), 'x');
  EXPECT_FALSE(common::KeyAvailable());
}

TEST_F(CommonKeyboard, PushedKeyComesFirstWithoutTouchingTheQueue) {
  PutKey(Char('b'));
  common::PushKey('a');
  EXPECT_TRUE(common::KeyAvailable());
  EXPECT_EQ(common::ReadKey(), 'a');
  // 'b' is still queued after 'a' was read, so the pushed key is held outside the queue and served
  // before it.
  EXPECT_EQ(QueuedKeys(), 1);
  EXPECT_EQ(common::ReadKey(), 'b');
}

TEST_F(CommonKeyboard, ReadKeyWaitsTurnByTurn) {
  // The queue is empty, so ReadKey has to wait: turn 1 does nothing, turn 2 types 'q', which makes
  // two turns.
  AtTurn([] {});
  TypeAtTurn(Char('q'));
  EXPECT_EQ(common::ReadKey(), 'q');
  EXPECT_EQ(deviceHost.turns, 2);
}

TEST_F(CommonKeyboard, FlushKeysReadsBothHalvesOfExtendedKeys) {
  PutKey(Char('a'));
  PutKey(Extended(common::scan::kLeft));
  common::PushKey('p');
  common::FlushKeys();
  EXPECT_FALSE(common::KeyAvailable());
  PutKey(Char('c'));
  EXPECT_EQ(common::ReadKey(), 'c');  // no scan code left over
  // The flush stops at an empty keyboard instead of waiting for a key, and 'c' was there before
  // its read, so no turn passes.
  EXPECT_EQ(deviceHost.turns, 0);
}

TEST_F(CommonKeyboard, WaitForKeyDiscardsTheKeys) {
  PutKey(Char('a'));  // typed before: flushed first
  // If the earlier 'a' ended the wait, the count below would be 0 turns, not 2.
  AtTurn([] {});
  AtTurn([] {
    // Both keys arrive in the same turn. The first ends the wait, yet neither its scan code nor
    // 'b' may remain for the next reader.
    PutKey(Extended(common::scan::kF1));
    PutKey(Char('b'));
  });
  common::WaitForKey();
  EXPECT_EQ(deviceHost.turns, 2);
  EXPECT_FALSE(common::KeyAvailable());
}

TEST_F(CommonKeyboard, ChooseKeyTakesOnlyOneOfTheLetters) {
  PutKey(Char('y'));  // typed before the question: not an answer
  TypeAtTurn(Char('x'));
  TypeAtTurn(Extended(0x48));  // scan code of 'H', but an extended key counts as 0
  AtTurn([] {
    PutKey(Char('n'));
    PutKey(Char('y'));  // typed after the answer: flushed
  });
  // The answer comes back as the capital from the list although 'n' was typed. Turn 1 brings x,
  // which is not in the list, turn 2 the extended key, which would pass for H if its scan code
  // were compared, and turn 3 the answer.
  EXPECT_EQ(common::ChooseKey("YNH"), 'N');
  EXPECT_FALSE(common::KeyAvailable());
  EXPECT_EQ(deviceHost.turns, 3);
}

TEST_F(CommonKeyboard, WaitForKeyOrButtonWaitsForTheButtonsToBeReleased) {
  // A button already down when the wait starts must not end it. Only a press after the release in
  // turn 2 counts, and that comes in turn 4.
  platform::input::MouseButtons(platform::input::kButtonLeft);
  AtTurn([] {});                                         // still held
  AtTurn([] { platform::input::MouseButtons(0); });      // released
  AtTurn([] {});                                         // nothing yet
  AtTurn([] { platform::input::MouseButtons(platform::input::kButtonRight); });
  common::WaitForKeyOrButton();
  EXPECT_EQ(deviceHost.turns, 4);
}

TEST_F(CommonKeyboard, WaitForKeyOrButtonEndsAtAKey) {
  // Typed before the wait, so it does not end it; the Down key of turn 2 does, and both its halves
  // are taken.
  PutKey(Char('a'));
  AtTurn([] {});
  AtTurn([] { PutKey(Extended(common::scan::kDown)); });
  common::WaitForKeyOrButton();
  EXPECT_EQ(deviceHost.turns, 2);
  EXPECT_FALSE(common::KeyAvailable());
}

struct InterfaceKeyCase {
  platform::input::BiosKey key;
  uint16_t expected;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside that of CommonKeyboard, whose SetUp is needed here too.
class CommonInterfaceKey : public CommonKeyboard, public ::testing::WithParamInterface<InterfaceKeyCase> {};

TEST_P(CommonInterfaceKey, Code) {
  PutKey(GetParam().key);
  EXPECT_EQ(common::ReadInterfaceKey(), GetParam().expected);
  // Unlike ReadKey, one call takes an extended key whole, so no scan code may be left.
  EXPECT_FALSE(common::KeyAvailable());
}

using platform::input::kShiftAlt;
using platform::input::kShiftCtrl;
using platform::input::kShiftLeft;
using platform::input::kShiftRight;

// The low byte is the character, with small letters raised to capitals, or the scan code. An
// extended key adds 0x100 and either Shift key, or both, 0x200: Shift+Up is 0x48 + 0x100 + 0x200 =
// 0x348. Ctrl and Alt add nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, CommonInterfaceKey,
    ::testing::Values(InterfaceKeyCase{Char('a'), 'A'}, InterfaceKeyCase{Char('z'), 'Z'},
                      InterfaceKeyCase{Char('1'), '1'}, InterfaceKeyCase{Char('\r'), 0x0D},
                      InterfaceKeyCase{Char('A', kShiftLeft), 0x241},
                      InterfaceKeyCase{Char('!', kShiftRight), 0x221},
                      InterfaceKeyCase{Extended(common::scan::kUp), 0x148},
                      InterfaceKeyCase{Extended(common::scan::kUp, kShiftLeft), 0x348},
                      InterfaceKeyCase{Extended(common::scan::kF1, kShiftRight | kShiftLeft), 0x33B},
                      InterfaceKeyCase{Extended(common::scan::kCtrlLeft, kShiftCtrl), 0x173},
                      InterfaceKeyCase{Extended(0x2D, kShiftAlt), 0x12D}));  // Alt+X

TEST(CommonMouse, AbsentWithoutADriver) {
  InstallDeviceHost(false);
  EXPECT_FALSE(common::MousePresent());
  EXPECT_EQ(common::MouseRead(), 0);
}

TEST(CommonMouse, PresentWithADriver) {
  InstallDeviceHost(true);
  EXPECT_TRUE(common::MousePresent());
  platform::input::MouseButtons(platform::input::kButtonLeft | platform::input::kButtonMiddle);
  common::MouseMoveTo(100, 50);
  // The result is a mask of the buttons held: left 1 plus middle 4 gives 5. The position is read
  // from mouseX and mouseY.
  EXPECT_EQ(common::MouseRead(), 0x05);
  EXPECT_EQ(common::mouseX, 100);
  EXPECT_EQ(common::mouseY, 50);
}

}  // namespace

// A key table without a Shift action for a key sees it without Shift; one
// with the action keeps the bit.
TEST(KeyForTable, ShiftCountsOnlyForTheTablesShiftActions) {
  constexpr uint16_t kShiftEnter = 13 | common::kShiftBit;
  constexpr uint16_t kShiftActions[] = {kShiftEnter};
  struct Row {
    // Only the Shift bit may be dropped from key; the extended and cursor bits come through to
    // seen.
    uint16_t key, seen;
  } rows[] = {
      {'N' | common::kShiftBit, 'N'},
      {27 | common::kShiftBit, 27},
      {'F', 'F'},
      {kShiftEnter, kShiftEnter},
      {common::kExtendedKey + common::scan::kLeft + common::kShiftBit, common::kExtendedKey + common::scan::kLeft},
      {'N' | common::kShiftBit | common::kCursorBit, 'N' | common::kCursorBit},
  };
  for (const Row& row : rows) EXPECT_EQ(common::KeyForTable(row.key, kShiftActions), row.seen) << row.key;
  // With no Shift actions at all, the bit is dropped from the key just the same.
  EXPECT_EQ(common::KeyForTable('N' | common::kShiftBit, {}), 'N');
}
