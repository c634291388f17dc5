// The value grammars of the options file: value text -> stored value, or the
// message the reader reports.
#include "viewer/startup/option_values.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace viewer {
namespace {

// Feeds the value parsers of the options file from tables and compares the stored value or the
// full error text. Message makes both outcomes comparable: no result gives an empty string,
// otherwise the parameter is put in place of the placeholder. In the tables an empty message
// therefore stands for success, and the stored value is checked in that case alone. The expected
// value of a failing row is filler.
std::string Message(const ValueResult& result) {
  return result ? common::Substitute(result->message, common::kPlaceholder, result->parameter) : "";
}

struct OnOffCase {
  const char* value;
  bool expected;
  const char* message;
};

TEST(OptionValues, OnOff) {
  const OnOffCase cases[] = {
      {"ON", true, ""},  {"1", true, ""},   {"YES", true, ""}, {"Y", true, ""},   {"+", true, ""},
      {"OFF", false, ""}, {"0", false, ""}, {"NO", false, ""}, {"N", false, ""}, {"-", false, ""},
      {"TRUE", false, "Unknown option \"TRUE\" (\"On\" or \"Off\" expected)."},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a parser that reports success without
    // storing anything is caught.
    bool value = !c.expected;
    EXPECT_EQ(Message(ParseOnOff(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
}

// Shared by tables whose stored types differ; expected is an int wide enough for signed steps, bit
// masks, key codes and list indexes.
struct NumberCase {
  const char* value;
  int expected;
  const char* message;
};

// A leading $ means hexadecimal: $1E0 is 256 + 224 = 480. The value 40000 is above the int16_t
// maximum of 32767 and is refused rather than wrapped to -25536.
TEST(OptionValues, Numbers) {
  const NumberCase cases[] = {
      {"480", 480, ""},
      {"$1E0", 480, ""},
      {"-5", -5, ""},
      {"12X", 0, "Illegal numeric value \"12X\"."},
      {"40000", 0, "Illegal numeric value \"40000\"."},
  };
  for (const auto& c : cases) {
    int16_t value = 0;
    EXPECT_EQ(Message(ParseNumber(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
}

// A trailing P is stored as a negative number, so 25P becomes -25 and fits the same int16_t as a
// plain step. An error quotes the whole value, including the P.
TEST(OptionValues, PanSteps) {
  const NumberCase cases[] = {
      {"16", 16, ""},
      {"25P", -25, ""},
      {"P", 0, "Illegal numeric value \"P\"."},
      {"2.5P", 0, "Illegal numeric value \"2.5P\"."},
  };
  for (const auto& c : cases) {
    int16_t value = 0;
    EXPECT_EQ(Message(ParsePanStep(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
}

// A single count is stored as a class number, and a list sets the bit of that number for each
// item. 16 is class 1 and 256 is class 3, so "16,256" gives 2 + 8 = 0x0A. An error names the
// faulty item, not the whole list.
TEST(OptionValues, ColourCountsAndLists) {
  const NumberCase counts[] = {{"16", 1, ""},  {"256", 3, ""}, {"32K", 4, ""}, {"64K", 5, ""},
                               {"16M", 6, ""}, {"24", 0, "Illegal number of colors \"24\"."}};
  for (const auto& c : counts) {
    uint8_t value = 0;
    EXPECT_EQ(Message(ParseColourCount(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
  const NumberCase lists[] = {
      {"16,256", 0x0A, ""},
      {"256,32K,64K,16M", 0x78, ""},
      {"64K", 0x20, ""},
      {"16,,256", 0, "Illegal number of colors \"\"."},
      {"16,2", 0, "Illegal number of colors \"2\"."},
  };
  for (const auto& c : lists) {
    uint8_t value = 0;
    EXPECT_EQ(Message(ParseColourList(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
}

// Keys without a character are 0x100 plus their scan code, and prefixes add 0x200 or 0x400.
// SHIFT+ENTER is 0x200 + 0x0D = 0x20D, and F5 is 0x100 + 0x3F. The plus sign is both separator and
// key, so "SHIFT++" must yield the plus key with SHIFT.
TEST(OptionValues, Keys) {
  const NumberCase cases[] = {
      {"SHIFT+ENTER", 0x20D, ""},
      {"F5", 0x13F, ""},
      {"F1", 0x13B, ""},
      {"F10", 0x144, ""},
      {"+", '+', ""},
      {"SHIFT++", 0x200 + '+', ""},
      {"CURSOR+A", 0x400 + 'A', ""},
      {"MOVE+SHIFT+PGDN", 0x600 + 0x151, ""},
      {"ESC", 27, ""},
      {"BLANK", 32, ""},
      {"ERASE", 8, ""},
      {"DEL", 0x153, ""},
      {"~", '~', ""},
      {"F11", 0, "Illegal key \"F11\"."},
      {"CTRL+A", 0, "Illegal key \"CTRL\"."},
  };
  for (const auto& c : cases) {
    uint16_t value = 0;
    EXPECT_EQ(Message(ParseKeyValue(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
}

// DATE and TIME share code 5, and a trailing minus adds 0x80, so "DATE-" becomes 0x85. Unused
// slots are 0. There are five slots, so a sixth key is an error. The minus is removed before an
// unknown name is quoted.
TEST(OptionValues, SortLists) {
  std::array<uint8_t, 5> order{};
  EXPECT_EQ(Message(ParseSortList("DATE-,NAME", order)), "");
  EXPECT_EQ(order, (std::array<uint8_t, 5>{0x85, 0x02, 0, 0, 0}));
  EXPECT_EQ(Message(ParseSortList("TIME,EXT-,SIZE,DIR,NONE", order)), "");
  EXPECT_EQ(order, (std::array<uint8_t, 5>{5, 0x83, 4, 1, 0}));
  EXPECT_EQ(Message(ParseSortList("DIR,NAME,EXT,SIZE,DATE,TIME", order)), "Too many sorting keys.");
  EXPECT_EQ(Message(ParseSortList("NAME,COLOUR-", order)), "Unknown sorting key \"COLOUR\".");
}

TEST(OptionValues, DescriptionLists) {
  const NumberCase cases[] = {
      {"NAME,TYPE", 0x11, ""},
      {"PATH,EXT,SIZE,DIM", 0x2E, ""},
      {"DIR", 0x02, ""},
      {"NAME,NONE,SIZE", 0x08, ""},
      {"NONE", 0, ""},
      {"NAME,COLOUR", 0, "Unknown description type \"COLOUR\"."},
  };
  for (const auto& c : cases) {
    // Starts with all bits set, so the parser must clear the byte first. NONE also clears what
    // came before it: "NAME,NONE,SIZE" leaves SIZE alone, 0x08.
    uint8_t value = 0xFF;
    EXPECT_EQ(Message(ParseDescriptionList(c.value, value)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(value, c.expected) << c.value;
    }
  }
}

// The stored number is the index of the last filter, so two filters give 1. A name may have eight
// characters and an extension three, which is why "ABCDEFGHI.*" and "*.JPEG" fail.
TEST(OptionValues, FileFilters) {
  const NumberCase cases[] = {
      {"*.JPG,*.GIF", 1, ""},
      {"*.*", 0, ""},
      {"ABCDEFGH.JPG", 0, ""},
      {"*.JPG,,*.GIF", 0, "Illegal \",,\" in file filter \"*.JPG,,*.GIF\"."},
      {"C:*.JPG", 0, "Illegal \"\\\" or \":\" in file filter \"C:*.JPG\"."},
      {"PICS\\*.JPG", 0, "Illegal \"\\\" or \":\" in file filter \"PICS\\*.JPG\"."},
      {"*.JPEG", 0, "Illegal file filter \"*.JPEG\"."},
      {"ABCDEFGHI.*", 0, "Illegal file filter \"ABCDEFGHI.*\"."},
      {"A.B.C", 0, "Illegal file filter \"A.B.C\"."},
  };
  for (const auto& c : cases) {
    // Neither starting value can pass for a correct result, so success without storing shows up.
    std::string text = "unchanged";
    int16_t last = 99;
    EXPECT_EQ(Message(ParseFileFilter(c.value, text, last)), c.message) << c.value;
    if (!*c.message) {
      EXPECT_EQ(text, c.value);
      EXPECT_EQ(last, c.expected) << c.value;
    }
  }
}

}  // namespace
}  // namespace viewer
