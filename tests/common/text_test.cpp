// The text routines, as tables of texts and results.
#include "common/text.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

// Only the ASCII letters change. The characters next to them in the code table, such as { after z
// and @ before A, and bytes above 127 stay as they are.
TEST(CommonText, UpperAndLowerCase) {
  EXPECT_EQ(common::UpperCase("abc xyz-09{}\xe4"), "ABC XYZ-09{}\xe4");
  EXPECT_EQ(common::LowerCase("ABC XYZ-09@[\xc4"), "abc xyz-09@[\xc4");
}

TEST(CommonText, StripComments) {
  const struct {
    const char* text;
    // This is a set of characters: whichever of them comes first in the text starts the comment,
    // whatever their order here. An empty set cuts nothing, and blanks before the comment stay.
    const char* characters;
    const char* expected;
  } cases[] = {
      {"MODE=3 ; comment", ";", "MODE=3 "},
      {"A;B#C", ";#", "A"},
      {"A#B;C", ";#", "A"},
      {"ABC", ";#", "ABC"},
      {";", ";", ""},
      {"A;B", "", "A;B"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::StripComments(c.text, c.characters), c.expected) << c.text;
}

// Tabs count as blanks. Inner runs shrink to one space and outer ones vanish.
TEST(CommonText, NormaliseBlanks) {
  const TextCase cases[] = {
      {" \t  \t", ""},
      {"", ""},
      {"A", "A"},
      {"  A  B\t\tC  ", "A B C"},
      {"A\tB", "A B"},
      {"\tKEY = VALUE\t", "KEY = VALUE"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::NormaliseBlanks(c.input), c.expected) << c.input;
}

TEST(CommonText, RemoveBlanks) {
  const TextCase cases[] = {{" A \tB  C\t", "ABC"}, {" \t ", ""}, {"ABC", "ABC"}};
  for (const auto& c : cases) EXPECT_EQ(common::RemoveBlanks(c.input), c.expected) << c.input;
}

// The count is one more than the number of separators, except that an empty text has 0 items. Two
// spaces in a row enclose an empty item, so "A  B" has 3; normalising the blanks first gives 2.
TEST(CommonText, CountItems) {
  const struct {
    const char* text;
    char separator;
    int expected;
  } cases[] = {
      {"", ',', 0}, {"A", ',', 1}, {"A,B,C", ',', 3}, {"A  B", ' ', 3}, {",", ',', 2}, {"A,", ',', 2},
  };
  for (const auto& c : cases) EXPECT_EQ(common::CountItems(c.text, c.separator), c.expected) << c.text;
  EXPECT_EQ(common::CountItems(common::NormaliseBlanks("A  B"), ' '), 2);
}

// Items count from 0, or from the end when n is negative: of three items -1 is the last, -3 the
// first and -4 out of range. An empty result can mean an empty item or one out of range;
// CountItems tells them apart.
TEST(CommonText, ItemOf) {
  const struct {
    const char* text;
    int n;
    const char* expected;
  } cases[] = {
      {"A,B,C", 0, "A"},  {"A,B,C", 2, "C"},  {"A,B,C", -1, "C"}, {"A,B,C", -3, "A"},
      {"A,B,C", 3, ""},   {"A,B,C", -4, ""},  {"A,,C", 1, ""},    {"", 0, ""},
      {"ONE", 0, "ONE"},  {"A,B,", 2, ""},    {",B", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(common::ItemOf(c.text, ',', c.n), c.expected) << c.text << " " << c.n;
}

TEST(CommonText, Substitute) {
  const std::string message = "Illegal width \"\x01\".";
  EXPECT_EQ(common::Substitute(message, common::kPlaceholder, "12"), "Illegal width \"12\".");
  // A value that contains the placeholder itself makes the whole result empty, not just the
  // inserted part.
  EXPECT_EQ(common::Substitute(message, common::kPlaceholder, "1\x01"), "");
  EXPECT_EQ(common::Substitute("\x01 and \x01", common::kPlaceholder, "X"), "X and X");
  EXPECT_EQ(common::Substitute("no parameter", common::kPlaceholder, "X"), "no parameter");
  EXPECT_EQ(common::Substitute("\x01", common::kPlaceholder, ""), "");
  // Results are cut to 255 characters.
  EXPECT_EQ(common::Substitute("\x01\x01", common::kPlaceholder, std::string(200, 'a')), std::string(255, 'a'));
}

TEST(CommonText, PadOrCut) {
  EXPECT_EQ(common::PadOrCut("ABC", 5), "ABC  ");
  EXPECT_EQ(common::PadOrCut("ABCDEF", 4), "ABCD");
  EXPECT_EQ(common::PadOrCut("ABC", 0), "");
  // The width is limited to 255, so asking for 300 gives 255 blanks.
  EXPECT_EQ(common::PadOrCut("", 300).size(), 255u);
}

TEST(CommonText, ZeroTerminated) {
  char buffer[8];
  // The size includes the closing zero, so 8 bytes hold 7 characters and the rest is dropped.
  common::ToZeroTerminated("ABCDEFGHIJ", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ABCDEFG");
  EXPECT_EQ(common::FromZeroTerminated(buffer, sizeof buffer), "ABCDEFG");
  const char unterminated[3] = {'X', 'Y', 'Z'};
  // With no zero in the buffer, the size ends the reading.
  EXPECT_EQ(common::FromZeroTerminated(unterminated, 3), "XYZ");

  // A long zero-terminated text: its items lie beyond 255 characters too.
  std::string long_ = std::string(300, 'a') + "\x01" + "TAIL";
  // The size again counts the closing zero, as does the 6 for "A|B|C" below. The search runs over
  // the full text; only the returned item is cut to 255 characters, as item 0 shows.
  EXPECT_EQ(common::ZeroTerminatedItem(long_.c_str(), long_.size() + 1, '\x01', 1), "TAIL");
  EXPECT_EQ(common::ZeroTerminatedItem(long_.c_str(), long_.size() + 1, '\x01', 0), std::string(255, 'a'));
  EXPECT_EQ(common::ZeroTerminatedItem("A|B|C", 6, '|', -1), "C");
  EXPECT_EQ(common::ZeroTerminatedItem("A|B|C", 6, '|', 5), "");
}

}  // namespace
