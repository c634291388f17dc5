/*
 * Checks, one table row at a time, how key presses and typed text become BIOS keys. A press goes
 * through TranslateKeyPress, which answers with a finished key, a break, nothing, or a request to
 * wait for the text. In that last case the press supplies only the scan code of the position, and
 * TranslateText later joins such a position with the characters. The rows share no state, so they
 * can run in any order.
 */
#include "host/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace host {
namespace {

using platform::input::BiosKey;
using platform::input::kShiftAlt;
using platform::input::kShiftCtrl;
using platform::input::kShiftLeft;
using platform::input::kShiftRight;

// Bit masks, so a row can hold two at once, as C | S does. S is the left Shift only; the row that
// needs the right one spells it out.
constexpr uint8_t S = kShiftLeft, C = kShiftCtrl, A = kShiftAlt;
// Lies above 0x10FFFF, the last Unicode code point, so no layout character can equal it.
constexpr uint32_t kNoCharacter = 0x40000000;  // a key code that is no character

// Takes a lower-case letter and counts from a, so z is kUsageA + 25. The result names a position
// on the US keyboard, not the letter the user's layout shows there.
constexpr uint16_t Letter(char letter) { return static_cast<uint16_t>(kUsageA + (letter - 'a')); }
// Counts from 1: F(1) is kUsageF1 itself and F(12) is kUsageF1 + 11.
constexpr uint16_t F(int n) { return static_cast<uint16_t>(kUsageF1 + n - 1); }
// USB usages put keypad 0 after 9, so zero needs a branch of its own. Keypad(7) is kUsageKeypad1 +
// 6.
constexpr uint16_t Keypad(int digit) {
  return static_cast<uint16_t>(digit == 0 ? kUsageKeypad0 : kUsageKeypad1 + digit - 1);
}

// The fields from usage to numLock are the input, the last three the expected result. With kText,
// scanCode is the position handed on to the text and character stays 0.
struct PressCase {
  const char* name;
  uint16_t usage;
  uint32_t layoutCharacter;
  uint8_t shiftState;
  bool numLock;
  KeyAction action;
  uint8_t scanCode;
  uint8_t character;
};

// GoogleTest finds this by the argument's type. Without it a failing row would be printed as the
// raw bytes of the struct.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class KeyPressTable : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTable, PressGivesItsBiosKey) {
  const PressCase& c = GetParam();
  // The action is asserted first, because the key's fields mean something different, or nothing,
  // under another action.
  KeyPress press = TranslateKeyPress(c.usage, c.layoutCharacter, c.shiftState, c.numLock);
  ASSERT_EQ(press.action, c.action);
  // A press without a result makes no promise about its key, so the zeros in those rows are never
  // compared.
  if (c.action == KeyAction::kNothing) return;
  EXPECT_EQ(press.key.scanCode, c.scanCode);
  EXPECT_EQ(press.key.character, c.character);
  // The shift state must come back exactly as it went in, also for a press that waits for its
  // text.
  EXPECT_EQ(press.key.shiftState, c.shiftState);
}

// Short names for the action column. kBreak is written out in its single row.
constexpr KeyAction K = KeyAction::kKey, T = KeyAction::kText, N = KeyAction::kNothing;

// Shift leaves the arrows' scan codes alone, while Ctrl and Alt replace them: Down with the right
// Shift stays 0x50, but PageUp goes from 0x49 to 0x84 with Ctrl. Tab and Enter keep their scan
// code and change the character instead: Shift+Tab gives 0, Ctrl+Enter 0x0A in place of 0x0D.
INSTANTIATE_TEST_SUITE_P(
    NamedKeys, KeyPressTable,
    ::testing::Values(PressCase{"Enter", kUsageEnter, '\r', 0, false, K, 0x1C, 0x0D},
                      PressCase{"KeypadEnter", kUsageKeypadEnter, kNoCharacter, 0, false, K, 0x1C, 0x0D},
                      PressCase{"Escape", kUsageEscape, 0x1B, 0, false, K, 0x01, 0x1B},
                      PressCase{"Backspace", kUsageBackspace, 0x08, 0, false, K, 0x0E, 0x08},
                      PressCase{"Tab", kUsageTab, '\t', 0, false, K, 0x0F, 0x09},
                      PressCase{"ShiftTab", kUsageTab, '\t', S, false, K, 0x0F, 0x00},
                      PressCase{"Up", kUsageUp, kNoCharacter, 0, false, K, 0x48, 0},
                      PressCase{"Down", kUsageDown, kNoCharacter, 0, false, K, 0x50, 0},
                      PressCase{"Left", kUsageLeft, kNoCharacter, 0, false, K, 0x4B, 0},
                      PressCase{"Right", kUsageRight, kNoCharacter, 0, false, K, 0x4D, 0},
                      PressCase{"Home", kUsageHome, kNoCharacter, 0, false, K, 0x47, 0},
                      PressCase{"End", kUsageEnd, kNoCharacter, 0, false, K, 0x4F, 0},
                      PressCase{"PageUp", kUsagePageUp, kNoCharacter, 0, false, K, 0x49, 0},
                      PressCase{"PageDown", kUsagePageDown, kNoCharacter, 0, false, K, 0x51, 0},
                      PressCase{"Insert", kUsageInsert, kNoCharacter, 0, false, K, 0x52, 0},
                      PressCase{"Delete", kUsageDelete, 0x7F, 0, false, K, 0x53, 0},
                      PressCase{"ShiftDownRight", kUsageDown, kNoCharacter, kShiftRight, false, K, 0x50, 0},
                      PressCase{"CtrlPageUp", kUsagePageUp, kNoCharacter, C, false, K, 0x84, 0},
                      PressCase{"CtrlPageDown", kUsagePageDown, kNoCharacter, C, false, K, 0x76, 0},
                      PressCase{"CtrlLeft", kUsageLeft, kNoCharacter, C, false, K, 0x73, 0},
                      PressCase{"CtrlRight", kUsageRight, kNoCharacter, C, false, K, 0x74, 0},
                      PressCase{"CtrlHome", kUsageHome, kNoCharacter, C, false, K, 0x77, 0},
                      PressCase{"CtrlEnd", kUsageEnd, kNoCharacter, C, false, K, 0x75, 0},
                      PressCase{"AltUp", kUsageUp, kNoCharacter, A, false, K, 0x98, 0},
                      PressCase{"CtrlEnter", kUsageEnter, '\r', C, false, K, 0x1C, 0x0A}));

// F1 to F10 run from 0x3B to 0x44, but F11 and F12 sit apart at 0x85 and 0x86, so one formula
// cannot cover all twelve. Each modifier has its own run: Shift starts at 0x54, and Ctrl+F5 is
// 0x62.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyPressTable,
    ::testing::Values(PressCase{"F1", F(1), kNoCharacter, 0, false, K, 0x3B, 0},
                      PressCase{"F10", F(10), kNoCharacter, 0, false, K, 0x44, 0},
                      PressCase{"F11", F(11), kNoCharacter, 0, false, K, 0x85, 0},
                      PressCase{"F12", F(12), kNoCharacter, 0, false, K, 0x86, 0},
                      PressCase{"ShiftF1", F(1), kNoCharacter, S, false, K, 0x54, 0},
                      PressCase{"CtrlF5", F(5), kNoCharacter, C, false, K, 0x62, 0},
                      PressCase{"AltF10", F(10), kNoCharacter, A, false, K, 0x71, 0},
                      PressCase{"ShiftF12", F(12), kNoCharacter, S, false, K, 0x88, 0},
                      PressCase{"AltF12", F(12), kNoCharacter, A, false, K, 0x8C, 0}));

// Ctrl with a letter gives its place in the alphabet: a is 0x01, z is 0x1A. Alt gives character 0
// and leaves the scan code to tell the key. With either, the layout's letter picks the scan code,
// so the US y key showing z gives 0x2C. A Cyrillic 0x0430 is no Latin letter, so the position
// decides: 0x21.
INSTANTIATE_TEST_SUITE_P(
    CharacterKeys, KeyPressTable,
    ::testing::Values(
        // Typed characters come with the text; the press names the position.
        PressCase{"LetterWaitsForText", Letter('a'), 'a', 0, false, T, 0x1E, 0},
        PressCase{"ShiftLetterWaitsForText", Letter('z'), 'z', S, false, T, 0x2C, 0},
        PressCase{"DigitWaitsForText", kUsage1, '1', 0, false, T, 0x02, 0},
        PressCase{"SpaceWaitsForText", kUsageSpace, ' ', 0, false, T, 0x39, 0},
        PressCase{"SlashWaitsForText", kUsageSlash, '/', 0, false, T, 0x35, 0},
        PressCase{"IsoKeyWaitsForText", kUsageNonUsBackslash, '<', 0, false, T, 0x56, 0},
        // Ctrl and Alt are decided at the press.
        PressCase{"CtrlA", Letter('a'), 'a', C, false, K, 0x1E, 0x01},
        PressCase{"CtrlZ", Letter('z'), 'z', C, false, K, 0x2C, 0x1A},
        PressCase{"CtrlShiftC", Letter('c'), 'c', C | S, false, K, 0x2E, 0x03},
        PressCase{"AltX", Letter('x'), 'x', A, false, K, 0x2D, 0},
        PressCase{"AltShiftX", Letter('x'), 'x', A | S, false, K, 0x2D, 0},
        PressCase{"Alt1", kUsage1, '1', A, false, K, 0x78, 0},
        PressCase{"AltMinus", kUsageMinus, '-', A, false, K, 0x82, 0},
        PressCase{"CtrlMinus", kUsageMinus, '-', C, false, K, 0x0C, 0x1F},
        PressCase{"CtrlDigitHasNoCode", kUsage1, '1', C, false, N, 0, 0},
        // Ctrl and Alt with a letter mean the letter the layout shows.
        PressCase{"AltZOnQwertz", Letter('y'), 'z', A, false, K, 0x2C, 0},
        PressCase{"CtrlAOnAzerty", Letter('q'), 'a', C, false, K, 0x1E, 0x01},
        PressCase{"AltOnOtherScriptUsesPosition", Letter('f'), 0x0430, A, false, K, 0x21, 0}));

// Shift reverses NumLock, so Keypad(2) with both is Down, 0x50, and not a digit. Without NumLock
// the keys act as their navigation twins, also under Ctrl: 9 gives PageUp's 0x84. The middle key
// has no twin and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeyPressTable,
    ::testing::Values(PressCase{"DigitWithNumLock", Keypad(7), kNoCharacter, 0, true, T, 0x47, 0},
                      PressCase{"HomeWithoutNumLock", Keypad(7), kNoCharacter, 0, false, K, 0x47, 0},
                      PressCase{"ShiftTurnsNumLockBack", Keypad(2), kNoCharacter, S, true, K, 0x50, 0},
                      PressCase{"CtrlPageUp", Keypad(9), kNoCharacter, C, false, K, 0x84, 0},
                      PressCase{"Insert", Keypad(0), kNoCharacter, 0, false, K, 0x52, 0},
                      PressCase{"Delete", kUsageKeypadPeriod, kNoCharacter, 0, false, K, 0x53, 0},
                      PressCase{"FiveWithoutNumLock", Keypad(5), kNoCharacter, 0, false, N, 0, 0},
                      PressCase{"PlusWaitsForText", kUsageKeypadPlus, '+', 0, false, T, 0x4E, 0},
                      PressCase{"CtrlPlus", kUsageKeypadPlus, '+', C, false, K, 0x90, 0},
                      PressCase{"AltSlash", kUsageKeypadSlash, '/', A, false, K, 0xA4, 0}));

// Pause counts only together with Ctrl, and then it is an action of its own, with scan code and
// character both 0.
INSTANTIATE_TEST_SUITE_P(
    OtherKeys, KeyPressTable,
    ::testing::Values(PressCase{"ShiftAlone", kUsageLeftShift, kNoCharacter, S, false, N, 0, 0},
                      PressCase{"PauseAlone", kUsagePause, kNoCharacter, 0, false, N, 0, 0},
                      PressCase{"CtrlBreak", kUsagePause, kNoCharacter, C, false, KeyAction::kBreak, 0, 0}));

// positionScan is the scan code from the press, 0 when none is known. An empty keys list means
// that the text must yield no key at all.
struct TextCase {
  const char* name;
  const char* utf8;
  uint8_t shiftState;
  uint8_t positionScan;
  std::vector<BiosKey> keys;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTable, TextGivesOneKeyPerCharacter) {
  const TextCase& c = GetParam();
  std::vector<BiosKey> keys = TranslateText(c.utf8, c.shiftState, c.positionScan);
  // Must stop the test on a mismatch, since the loop below indexes both lists by the same number.
  ASSERT_EQ(keys.size(), c.keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].scanCode, c.keys[i].scanCode) << "key " << i;
    EXPECT_EQ(keys[i].character, c.keys[i].character) << "key " << i;
    EXPECT_EQ(keys[i].shiftState, c.keys[i].shiftState) << "key " << i;
  }
}

// A known position wins over the US key of the character: z at 0x15 stays there, while q without a
// position gets 0x10. In "ab" the second character takes its own US key, 0x30. Characters are code
// page 437, so the bytes C3 A9 become 0x82. What the page lacks, or a broken sequence, is dropped
// and the rest survives, as the x after a lone C3 does.
INSTANTIATE_TEST_SUITE_P(
    Characters, TextTable,
    ::testing::Values(TextCase{"Letter", "a", 0, 0x1E, {{0x1E, 'a', 0}}},
                      TextCase{"ShiftedLetter", "A", S, 0x1E, {{0x1E, 'A', S}}},
                      TextCase{"ShiftedDigit", "!", S, 0x02, {{0x02, '!', S}}},
                      TextCase{"Space", " ", 0, 0x39, {{0x39, ' ', 0}}},
                      // The keyboard reports positions: z on a QWERTZ layout.
                      TextCase{"LayoutCharacterKeepsPosition", "z", 0, 0x15, {{0x15, 'z', 0}}},
                      TextCase{"UnknownPositionUsesUsKey", "q", 0, 0, {{0x10, 'q', 0}}},
                      TextCase{"KeypadDigit", "7", 0, 0x47, {{0x47, '7', 0}}},
                      TextCase{"SeveralCharacters", "ab", 0, 0x1E, {{0x1E, 'a', 0}, {0x30, 'b', 0}}},
                      TextCase{"AccentedLetterInCodePage437", "\xC3\xA9", 0, 0x03, {{0x03, 0x82, 0}}},
                      TextCase{"UmlautInCodePage437", "\xC3\x9C", S, 0x1A, {{0x1A, 0x9A, S}}},
                      TextCase{"SharpS", "\xC3\x9F", 0, 0x0C, {{0x0C, 0xE1, 0}}},
                      TextCase{"PoundSign", "\xC2\xA3", S, 0x04, {{0x04, 0x9C, S}}},
                      TextCase{"EuroSignHasNoCharacter", "\xE2\x82\xAC", 0, 0x12, {}},
                      TextCase{"MalformedBytesSkipped", "\xC3x", 0, 0, {{0x2D, 'x', 0}}}));

}  // namespace
}  // namespace host
