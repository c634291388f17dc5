/*
 * Checks how a key written as text becomes the scan code, character and shift state a BIOS would
 * report. Four tables feed the same parameterized test through ParseKeyToken: named keys, function
 * keys, plain characters, and Ctrl and Alt combinations. Two further tests cover tokens that give
 * no key and BiosKeyFor, which takes the modifiers as bits instead of text.
 */
#include "platform/input/bios_keys.h"

#include <gtest/gtest.h>

namespace platform::input {
namespace {

struct KeyCase {
  const char* token;
  uint8_t scanCode;
  uint8_t character;
  uint8_t shiftState;
};

// GoogleTest finds this by overload, so a failing row is reported by its token instead of raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.token; }

class BiosKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BiosKeyTable, TokenGivesTheBiosCode) {
  const KeyCase& c = GetParam();
  std::optional<BiosKey> key = ParseKeyToken(c.token);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->scanCode, c.scanCode);
  EXPECT_EQ(key->character, c.character);
  EXPECT_EQ(key->shiftState, c.shiftState);
}

constexpr uint8_t S = kShiftLeft, C = kShiftCtrl, A = kShiftAlt;

// A modifier can change more than the shift state: Ctrl gives PGUP the scan code 0x84 instead of
// 0x49, while Shift leaves DOWN at 0x50. SHIFT+TAB keeps its scan code but loses its character.
// Names match in either case.
INSTANTIATE_TEST_SUITE_P(
    NamedKeys, BiosKeyTable,
    ::testing::Values(KeyCase{"ENTER", 0x1C, 0x0D, 0}, KeyCase{"ESC", 0x01, 0x1B, 0}, KeyCase{"SPACE", 0x39, 0x20, 0},
                      KeyCase{"TAB", 0x0F, 0x09, 0}, KeyCase{"SHIFT+TAB", 0x0F, 0x00, S},
                      KeyCase{"BACKSPACE", 0x0E, 0x08, 0}, KeyCase{"UP", 0x48, 0, 0}, KeyCase{"DOWN", 0x50, 0, 0},
                      KeyCase{"LEFT", 0x4B, 0, 0}, KeyCase{"RIGHT", 0x4D, 0, 0}, KeyCase{"HOME", 0x47, 0, 0},
                      KeyCase{"END", 0x4F, 0, 0}, KeyCase{"PGUP", 0x49, 0, 0}, KeyCase{"PGDN", 0x51, 0, 0},
                      KeyCase{"INS", 0x52, 0, 0}, KeyCase{"DEL", 0x53, 0, 0}, KeyCase{"SHIFT+DOWN", 0x50, 0, S},
                      KeyCase{"CTRL+PGUP", 0x84, 0, C}, KeyCase{"CTRL+PGDN", 0x76, 0, C},
                      KeyCase{"CTRL+LEFT", 0x73, 0, C}, KeyCase{"CTRL+RIGHT", 0x74, 0, C},
                      KeyCase{"CTRL+HOME", 0x77, 0, C}, KeyCase{"CTRL+END", 0x75, 0, C},
                      KeyCase{"CTRL+ENTER", 0x1C, 0x0A, C}, KeyCase{"enter", 0x1C, 0x0D, 0}));

// F1 to F10 have consecutive codes, and so does each shifted set: F10 is 0x3B + 9 = 0x44,
// SHIFT+F10 is 0x54 + 9 = 0x5D. F11 and F12 lie outside those runs and need their own codes.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, BiosKeyTable,
    ::testing::Values(KeyCase{"F1", 0x3B, 0, 0}, KeyCase{"F10", 0x44, 0, 0}, KeyCase{"F11", 0x85, 0, 0},
                      KeyCase{"F12", 0x86, 0, 0}, KeyCase{"SHIFT+F1", 0x54, 0, S}, KeyCase{"SHIFT+F10", 0x5D, 0, S},
                      KeyCase{"CTRL+F1", 0x5E, 0, C}, KeyCase{"ALT+F1", 0x68, 0, A}, KeyCase{"ALT+F10", 0x71, 0, A},
                      KeyCase{"SHIFT+F12", 0x88, 0, S}, KeyCase{"ALT+F12", 0x8C, 0, A}));

// A character that needs Shift implies it, so "!" and "SHIFT+1" give the same key. A lone "+" is a
// key, not a separator.
INSTANTIATE_TEST_SUITE_P(
    Characters, BiosKeyTable,
    ::testing::Values(KeyCase{"a", 0x1E, 'a', 0}, KeyCase{"A", 0x1E, 'A', S}, KeyCase{"SHIFT+a", 0x1E, 'A', S},
                      KeyCase{"x", 0x2D, 'x', 0}, KeyCase{"1", 0x02, '1', 0}, KeyCase{"0", 0x0B, '0', 0},
                      KeyCase{"!", 0x02, '!', S}, KeyCase{"SHIFT+1", 0x02, '!', S}, KeyCase{"+", 0x0D, '+', S},
                      KeyCase{"-", 0x0C, '-', 0}, KeyCase{"/", 0x35, '/', 0}, KeyCase{"?", 0x35, '?', S},
                      KeyCase{"\\", 0x2B, '\\', 0}, KeyCase{"~", 0x29, '~', S}, KeyCase{":", 0x27, ':', S},
                      KeyCase{"m", 0x32, 'm', 0}, KeyCase{"P", 0x19, 'P', S}));

// Ctrl keeps the low five bits of the character: 'C' is 0x43, which gives 0x03. Alt clears the
// character, also when Ctrl is held, and moves digits to codes of their own: 1 goes from 0x02 to
// 0x78.
INSTANTIATE_TEST_SUITE_P(
    CtrlAndAlt, BiosKeyTable,
    ::testing::Values(KeyCase{"ALT+X", 0x2D, 0, A}, KeyCase{"ALT+x", 0x2D, 0, A}, KeyCase{"CTRL+A", 0x1E, 0x01, C},
                      KeyCase{"CTRL+z", 0x2C, 0x1A, C}, KeyCase{"SHIFT+CTRL+C", 0x2E, 0x03, S | C},
                      KeyCase{"CTRL+ALT+Q", 0x10, 0, C | A}, KeyCase{"ALT+1", 0x78, 0, A},
                      KeyCase{"ALT+=", 0x83, 0, A}, KeyCase{"CTRL+[", 0x1A, 0x1B, C}));

TEST(BiosKeys, CombinationsWithoutACodeAreRefused) {
  for (const char* token : {"CTRL+1", "CTRL+=", "CTRL++", "CTRL+.", "", "SHIFT+", "ENTR", "F13", "CTRL+", "\x7F", "\xC3\xA9"})
    EXPECT_FALSE(ParseKeyToken(token).has_value()) << token;
}

TEST(BiosKeys, HostsAskByNameAndModifiers) {
  // The modifier bits come back as given, so the right Shift is not turned into the left one that
  // ParseKeyToken reports.
  std::optional<BiosKey> key = BiosKeyFor("pgdn", kShiftCtrl | kShiftRight);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->scanCode, 0x76);
  EXPECT_EQ(key->shiftState, kShiftCtrl | kShiftRight);
  key = BiosKeyFor("q", kShiftRight);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, 'Q');
  EXPECT_EQ(key->shiftState, kShiftRight);
}

}  // namespace
}  // namespace platform::input
