// The one-line editor driven by keys typed at its waiting turns, drawing into
// a line buffer.
#include "common/edit_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/keyboard.h"
#include "common/sound.h"
#include "common_test_host.h"

namespace {

using namespace common_test;
using platform::input::BiosKey;

// Types keys into common::EditLine and compares the resulting text, the drawn field and the beeps
// with what is expected. Keys are queued as actions of the device host, which runs one each time
// the editor waits, and Draw records the editor's output in this shared screen. Each test resets
// the host and the screen before it queues anything. The queued keys must end the editor with
// Enter or Esc, since a wait with an empty queue ends the run.
struct Screen {
  std::string line = std::string(40, '?');
  int cursorColumn = 0;  // 0 while no character carries the mark
};
Screen screen;

void Draw(int column, char character, bool cursor) {
  // Columns count from 1. A failed assertion leaves Draw at once, so a wrong column does not write
  // outside the line.
  ASSERT_GE(column, 1);
  ASSERT_LE(column, static_cast<int>(screen.line.size()));
  // The '?' the line starts with stays wherever the editor never drew, so a field that is not
  // padded to its full length shows up in the comparison.
  screen.line[static_cast<size_t>(column - 1)] = character;
  if (cursor)
    screen.cursorColumn = column;
  else if (screen.cursorColumn == column)
    screen.cursorColumn = 0;
}

const BiosKey kEnter = Char('\r'), kEsc = Char('\x1b'), kBack = Char('\b');
const BiosKey kHome = Extended(common::scan::kHome), kEnd = Extended(common::scan::kEnd);
const BiosKey kLeft = Extended(common::scan::kLeft), kRight = Extended(common::scan::kRight);
const BiosKey kDel = Extended(common::scan::kDel), kF1 = Extended(common::scan::kF1);
const BiosKey kWordLeft = Extended(common::scan::kCtrlLeft), kWordRight = Extended(common::scan::kCtrlRight);

// One run of the editor: the start text and keys go in, the other fields are what must come out.
struct EditCase {
  const char* name;
  const char* start;
  size_t maxLength;
  std::vector<BiosKey> keys;  // one per waiting turn
  bool accepted;
  const char* text;    // the text afterwards
  const char* field;   // the drawn field, maxLength characters
  bool beeped;
};

class CommonEditLineKeys : public ::testing::TestWithParam<EditCase> {
 protected:
  void SetUp() override {
    // Comes first because it replaces the whole device host, including any actions left from an
    // earlier test.
    InstallDeviceHost();
    common::InitKeyboard();
    common::InitTimer();
    screen = Screen{};
  }
};

TEST_P(CommonEditLineKeys, Edits) {
  const EditCase& c = GetParam();
  // All keys are queued before the call, as EditLine does not return until one of them ends it.
  for (const BiosKey& key : c.keys) TypeAtTurn(key);
  std::string text = c.start;
  EXPECT_EQ(common::EditLine(text, c.maxLength, Draw), c.accepted);
  // After Esc the text and the field differ: "Cancel" still draws "ABCD" while the string is "ABC"
  // again.
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(screen.line.substr(0, c.maxLength), c.field);
  EXPECT_EQ(screen.cursorColumn, 0);  // the mark is taken off at the end
  EXPECT_EQ(!platform::input::SpeakerLog().empty(), c.beeped);
}

// The typed X shows where the cursor stood. In "ONE TWO  SIX" it starts in column 13; two
// word-lefts go to 10 and 5, so the result is "ONE XTWO  SIX". From column 1 two word-rights go to
// 5 and 10, which gives "ONE TWO  XSIX". "Full" has no room for a fourth character, so the key is
// refused with a beep.
INSTANTIATE_TEST_SUITE_P(
    Keys, CommonEditLineKeys,
    ::testing::Values(
        EditCase{"Accept", "ABC", 6, {kEnter}, true, "ABC", "ABC   ", false},
        EditCase{"Cancel", "ABC", 6, {Char('D'), kEsc}, false, "ABC", "ABCD  ", false},
        EditCase{"TypeAtTheEnd", "", 6, {Char('a'), Char('b'), kEnter}, true, "ab", "ab    ", false},
        EditCase{"Backspace", "ABC", 6, {kBack, kEnter}, true, "AB", "AB    ", false},
        EditCase{"BackspaceInColumnOne", "ABC", 6, {kHome, kBack, kEnter}, true, "ABC", "ABC   ", false},
        EditCase{"BackspaceInTheMiddle", "ABC", 6, {kLeft, kBack, kEnter}, true, "AC", "AC    ", false},
        EditCase{"InsertAtHome", "ABC", 6, {kHome, Char('X'), kEnter}, true, "XABC", "XABC  ", false},
        EditCase{"LeftStopsAtColumnOne", "AB", 6, {kLeft, kLeft, kLeft, Char('X'), kEnter}, true, "XAB",
                 "XAB   ", false},
        EditCase{"RightStopsAfterTheEnd", "AB", 6, {kHome, kRight, kRight, kRight, Char('X'), kEnter}, true,
                 "ABX", "ABX   ", false},
        EditCase{"End", "ABC", 6, {kHome, kEnd, Char('X'), kEnter}, true, "ABCX", "ABCX  ", false},
        EditCase{"Delete", "ABC", 6, {kHome, kDel, kEnter}, true, "BC", "BC    ", false},
        EditCase{"DeleteAfterTheEnd", "ABC", 6, {kDel, kEnter}, true, "ABC", "ABC   ", false},
        EditCase{"Full", "ABC", 3, {Char('D'), kEnter}, true, "ABC", "ABC", true},
        EditCase{"OtherExtendedKey", "ABC", 6, {kF1, kEnter}, true, "ABC", "ABC   ", true},
        EditCase{"WordLeft", "ONE TWO  SIX", 14, {kWordLeft, kWordLeft, Char('X'), kEnter}, true,
                 "ONE XTWO  SIX", "ONE XTWO  SIX ", false},
        EditCase{"WordLeftToColumnOne", "ONE TWO", 8, {kWordLeft, kWordLeft, kWordLeft, Char('X'), kEnter},
                 true, "XONE TWO", "XONE TWO", false},
        EditCase{"WordRight", "ONE TWO  SIX", 14, {kHome, kWordRight, kWordRight, Char('X'), kEnter}, true,
                 "ONE TWO  XSIX", "ONE TWO  XSIX ", false},
        EditCase{"WordRightToTheEnd", "ONE TWO", 8, {kHome, kWordRight, kWordRight, Char('X'), kEnter}, true,
                 "ONE TWOX", "ONE TWOX", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommonEditLine, StartsWithTheCursorAfterTheText) {
  InstallDeviceHost();
  common::InitKeyboard();
  screen = Screen{};
  platform::input::PutKey(Char('Z'));  // typed before the prompt: flushed
  // Runs at the editor's first wait, when the start text must already be drawn. The cursor stands
  // one column behind the two characters, in column 3.
  AtTurn([] {
    EXPECT_EQ(screen.line.substr(0, 6), "AB    ");
    EXPECT_EQ(screen.cursorColumn, 3);
    platform::input::PutKey(kLeft);
  });
  // The Left typed in the turn before has been handled by now.
  AtTurn([] {
    EXPECT_EQ(screen.cursorColumn, 2);
    platform::input::PutKey(kEnter);
  });
  std::string text = "AB";
  EXPECT_TRUE(common::EditLine(text, 6, Draw));
  EXPECT_EQ(text, "AB");
}

TEST(CommonEditLine, RefusedKeyFlushesTheKeysTypedAhead) {
  InstallDeviceHost();
  common::InitKeyboard();
  common::InitTimer();
  screen = Screen{};
  // Both keys arrive in a single turn, so 'x' is already waiting when F1 is refused.
  AtTurn([] {
    platform::input::PutKey(kF1);
    platform::input::PutKey(Char('x'));  // lost with the beep
  });
  // Enter comes a turn later, after the flush, and so still reaches the editor.
  TypeAtTurn(kEnter);
  std::string text = "AB";
  EXPECT_TRUE(common::EditLine(text, 6, Draw));
  // Had 'x' survived the beep, the text would be "ABx".
  EXPECT_EQ(text, "AB");
}

}  // namespace
