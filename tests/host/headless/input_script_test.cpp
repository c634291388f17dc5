/*
 * Checks how script text becomes a list of tokens, without any host running. Well-formed tokens
 * are parsed one at a time and compared field by field with a table, then a mixed script checks
 * order and key details. A malformed token must make the whole parse fail and be reported by its
 * own text. Typeahead goes through a separate entry point that accepts fewer kinds of token.
 */
#include "host/headless/input_script.h"

#include <gtest/gtest.h>

#include "platform/input/mouse.h"

namespace host {
namespace {

using platform::input::kButtonLeft;
using platform::input::kButtonMiddle;
using platform::input::kButtonRight;

// One row of the table: the text and the token it must give. Fields that a kind does not use are
// expected to be zero or empty, so a row also catches values that end up in the wrong field.
struct TokenCase {
  const char* text;
  TokenKind kind;
  // Only the number of keys; which keys they are is checked in TokensKeepTheirOrderAndKeys.
  size_t keys;
  int32_t x, y;
  uint32_t waitMs;
  uint8_t button;
  const char* file;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TokenCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.text; }

class ScriptTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ScriptTokens, ReadAsOneToken) {
  const TokenCase& c = GetParam();
  InputScript script = ParseInputScript(c.text);
  ASSERT_TRUE(script.ok()) << script.badToken;
  // Must be an ASSERT, as the next line indexes the vector.
  ASSERT_EQ(script.tokens.size(), 1u);
  const ScriptToken& token = script.tokens[0];
  EXPECT_EQ(token.kind, c.kind);
  EXPECT_EQ(token.keys.size(), c.keys);
  EXPECT_EQ(token.x, c.x);
  EXPECT_EQ(token.y, c.y);
  EXPECT_EQ(token.waitMs, c.waitMs);
  EXPECT_EQ(token.button, c.button);
  EXPECT_EQ(token.file, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ScriptTokens,
    ::testing::Values(TokenCase{"ENTER", TokenKind::kKey, 1, 0, 0, 0, 0, ""},
                      TokenCase{"  CTRL+PGUP\n", TokenKind::kKey, 1, 0, 0, 0, 0, ""},
                      TokenCase{"x", TokenKind::kKey, 1, 0, 0, 0, 0, ""},
                      TokenCase{":", TokenKind::kKey, 1, 0, 0, 0, 0, ""},
                      TokenCase{"TYPE:Hello.", TokenKind::kType, 6, 0, 0, 0, 0, ""},
                      TokenCase{"NOW:ESC", TokenKind::kNow, 1, 0, 0, 0, 0, ""},
                      TokenCase{"NOW:ALT+X", TokenKind::kNow, 1, 0, 0, 0, 0, ""},
                      TokenCase{"WAIT:10000", TokenKind::kWait, 0, 0, 0, 10000, 0, ""},
                      TokenCase{"WAIT:0", TokenKind::kWait, 0, 0, 0, 0, 0, ""},
                      TokenCase{"MOVE:-40,7", TokenKind::kMove, 0, -40, 7, 0, 0, ""},
                      TokenCase{"MOUSE:320,240", TokenKind::kMouse, 0, 320, 240, 0, 0, ""},
                      TokenCase{"PRESS:L", TokenKind::kPress, 0, 0, 0, 0, kButtonLeft, ""},
                      TokenCase{"RELEASE:R", TokenKind::kRelease, 0, 0, 0, 0, kButtonRight, ""},
                      TokenCase{"CLICK:M", TokenKind::kClick, 0, 0, 0, 0, kButtonMiddle, ""},
                      TokenCase{"SNAP:out/dir.png", TokenKind::kSnap, 0, 0, 0, 0, 0, "out/dir.png"}));

TEST(InputScript, TokensKeepTheirOrderAndKeys) {
  // Tab, space and CR LF all separate tokens. The capital B is expected to carry the left shift,
  // F5 scan code 0x3F and UP 0x48.
  InputScript script = ParseInputScript("TYPE:aB\tF5 SNAP:a.png\r\nNOW:UP");
  ASSERT_TRUE(script.ok());
  ASSERT_EQ(script.tokens.size(), 4u);
  EXPECT_EQ(script.tokens[0].keys[0].character, 'a');
  EXPECT_EQ(script.tokens[0].keys[1].character, 'B');
  EXPECT_EQ(script.tokens[0].keys[1].shiftState, platform::input::kShiftLeft);
  EXPECT_EQ(script.tokens[1].keys[0].scanCode, 0x3F);
  EXPECT_EQ(script.tokens[2].kind, TokenKind::kSnap);
  EXPECT_EQ(script.tokens[3].keys[0].scanCode, 0x48);
  EXPECT_TRUE(ParseInputScript("").tokens.empty());
  EXPECT_TRUE(ParseInputScript(" \n ").ok());
}

class MalformedTokens : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedTokens, AreNamed) {
  // The bad token stands between two good ones, so the empty list checked below means that the
  // ENTER already read is discarded too.
  InputScript script = ParseInputScript(std::string("ENTER ") + GetParam() + " ESC");
  EXPECT_FALSE(script.ok());
  EXPECT_EQ(script.badToken, GetParam());
  EXPECT_TRUE(script.tokens.empty());
}

// Many cases sit just beside a valid form: MOUSE refuses the negative number that MOVE takes, a
// single character is a key but "ab" is not, and NOW takes a key but not TYPE.
INSTANTIATE_TEST_SUITE_P(Tokens, MalformedTokens,
                         ::testing::Values("ENTR", "F13", "TYPE:", "NOW:", "NOW:TYPE:ab", "WAIT:", "WAIT:-1",
                                           "WAIT:1s", "MOVE:1", "MOVE:1,", "MOVE:1,2,3", "MOVE:99999,0",
                                           "MOUSE:-1,0", "PRESS:X", "CLICK:", "RELEASE:LR", "SNAP:", "CTRL+1",
                                           "ab"));

TEST(Typeahead, TakesKeysAndTextOnly) {
  InputScript keys = ParseTypeahead("TYPE:ab ENTER ALT+X");
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(keys.tokens.size(), 3u);
  // These kinds are all valid in an input script; as typeahead each must be refused and named.
  for (const char* token : {"WAIT:5", "NOW:ESC", "CLICK:L", "SNAP:a.png"})
    EXPECT_EQ(ParseTypeahead(token).badToken, token);
}

}  // namespace
}  // namespace host
