// Splitting a DESCRIPT.ION line: what the handlers see, and the places a
// rewrite copies from; composing the line written back.
#include "viewer/ui/description_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace viewer {
namespace {

// The splitter takes a line one byte at a time and keeps its state in the LineSplit, so SplitStart
// must come before the first byte and SplitEnd after the last. The cast keeps bytes from 80h up
// positive where char is signed.
LineSplit Split(const std::string& line) {
  LineSplit split;
  SplitStart(split);
  for (char c : line) SplitByte(split, static_cast<uint8_t>(c));
  SplitEnd(split);
  return split;
}

// The line written for what the handler left (pieces resolved on the line).
std::string Written(const std::string& line, const std::string& name, const std::string& description,
                    const std::string& ownData) {
  const LineSplit split = Split(line);
  std::vector<LinePiece> pieces;
  // A leading "=" marks a line that ComposeLine left alone. A line composed anew with the very
  // same bytes comes back without it, so the tables can tell the two apart.
  switch (ComposeLine(split, name, description, ownData, pieces)) {
    case LineFate::kUnchanged:
      return "=" + line;
    case LineFate::kDropped:
      return "(dropped)";
    case LineFate::kComposed:
      break;
  }
  std::string out;
  for (const LinePiece& piece : pieces) {
    if (!piece.fromLine) {
      out += piece.text;
      continue;
    }
    // from and to are offsets into the line, with to just past the last byte copied.
    std::string part = line.substr(piece.from, piece.to - piece.from);
    // Folding touches A to Z and leaves other bytes as they are: "A.JPG" becomes "a.jpg".
    if (piece.lower) {
      for (char& c : part)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    out += part;
  }
  return out;
}

struct SplitCase {
  const char* label;
  std::string line;
  std::string name, description, ownData;
  // Offsets in the line. In "a.jpg Cat\x04Zzz\x04Ldata" the first 04h is at 9, the one before our
  // L at 13, and our data ends before 19. Without a field of ours, ownStart and afterOwn both
  // stand at the end of the line.
  uint32_t fieldsStart, ownStart, afterOwn;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, KeepsTheTextsAndFindsThePlaces) {
  const SplitCase& c = GetParam();
  const LineSplit split = Split(c.line);
  EXPECT_EQ(split.name, c.name);
  EXPECT_EQ(split.description, c.description);
  EXPECT_EQ(split.ownData, c.ownData);
  EXPECT_EQ(split.fieldsStart, c.fieldsStart);
  EXPECT_EQ(split.ownStart, c.ownStart);
  EXPECT_EQ(split.afterOwn, c.afterOwn);
  // The end counts bytes that were not kept: with 300 characters of description it is 306, though
  // the text stops at 200.
  EXPECT_EQ(split.end, c.line.size());
}

const std::string kLong300(300, 'd');

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTable,
    ::testing::Values(
        SplitCase{"plain", "a.jpg Cat", "a.jpg", "Cat", "", 9, 9, 9},
        SplitCase{"other field then ours", "a.jpg Cat\x04Zzz\x04Ldata", "a.jpg", "Cat", "data", 9, 13, 19},
        SplitCase{"ours then another", "a.jpg Cat\x04Ldata\x04Qq", "a.jpg", "Cat", "data", 9, 9, 15},
        SplitCase{"no description, our field", "a.jpg \x04Lxy", "a.jpg", "", "xy", 6, 6, 10},
        SplitCase{"no blank", "a.jpg\x04Lxy", "a.jpg\x04Lxy", "", "", 9, 9, 9},
        SplitCase{"second blank belongs to the description", "a.jpg  Cat\x04Lxy", "a.jpg", " Cat", "xy", 10, 10, 14},
        SplitCase{"blank then end", "a.jpg ", "a.jpg", "", "", 6, 6, 6},
        SplitCase{"04h 04h ends the search", "a.jpg C\x04\x04Lxy", "a.jpg", "C", "", 7, 12, 12},
        SplitCase{"04h at the end", "a.jpg C\x04", "a.jpg", "C", "", 7, 8, 8},
        SplitCase{"lower-case l is another program's", "a.jpg C\x04lq\x04Lxy", "a.jpg", "C", "xy", 7, 10, 14},
        SplitCase{"NUL and Ctrl-Z are data", std::string("a.jpg C\0\x1A" "D", 10), "a.jpg",
                  std::string("C\0\x1A" "D", 4), "", 10, 10, 10},
        SplitCase{"name kept to 12", "abcdefghijklmn x", "abcdefghijkl", "x", "", 16, 16, 16},
        SplitCase{"description kept to 200", "a.jpg " + kLong300, "a.jpg", std::string(200, 'd'), "", 306, 306,
                  306}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a case name, and names must
      // differ within a suite. Two labels that differ just in punctuation would therefore clash.
      std::string name = info.param.label;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(DescriptionLine, ANameCutIsMarked) {
  // The name has 13 characters and is kept as the 12 of "abcdefgh.jpg". Without the mark it would
  // pass for the file of that shorter name.
  EXPECT_TRUE(Split("abcdefgh.jpgx words").nameCut);
  EXPECT_FALSE(Split("abcdefgh.jpg words").nameCut);
}

struct ComposeCase {
  const char* label;
  std::string line;
  std::string name, description, ownData;  // what the handler left
  std::string written;
};

void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.label; }

class ComposeTable : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTable, WritesEachPartInItsPlace) {
  const ComposeCase& c = GetParam();
  EXPECT_EQ(Written(c.line, c.name, c.description, c.ownData), c.written);
}

// A part the handler left alone is copied from the line, not from the handler's string: the
// 300-character description is written whole although the handler held 200 characters. Once
// anything changes, the name goes out in lower case. The blank added to "a.jpg" is needed because
// a line without one is read as all name, field included.
INSTANTIATE_TEST_SUITE_P(
    Lines, ComposeTable,
    ::testing::Values(
        ComposeCase{"untouched stays byte for byte", "PhOto.JPG  Cat\x04Lold", "PhOto.JPG", " Cat", "old",
                    "=PhOto.JPG  Cat\x04Lold"},
        ComposeCase{"new data replaces ours in its place", "A.JPG Cat\x04Zz\x04Lold\x04Qq", "A.JPG", "Cat", "new",
                    "a.jpg Cat\x04Zz\x04Lnew\x04Qq"},
        ComposeCase{"a new field goes after all others", "a.jpg Cat\x04Zz\x04Qq", "a.jpg", "Cat", "new",
                    "a.jpg Cat\x04Zz\x04Qq\x04Lnew"},
        ComposeCase{"an emptied field is left out", "a.jpg Cat\x04Lold\x04Qq", "a.jpg", "Cat", "",
                    "a.jpg Cat\x04Qq"},
        ComposeCase{"an emptied name drops the line", "a.jpg Cat", "", "Cat", "", "(dropped)"},
        ComposeCase{"a long description is written whole", "a.jpg " + kLong300, "a.jpg", std::string(200, 'd'), "x",
                    "a.jpg " + kLong300 + "\x04Lx"},
        ComposeCase{"a new description", "a.jpg Old\x04Lxy", "a.jpg", "New", "xy", "a.jpg New\x04Lxy"},
        ComposeCase{"a line without a blank gets one", "a.jpg", "a.jpg", "", "xy", "a.jpg \x04Lxy"},
        ComposeCase{"blanks after the first kept", "a.jpg   Cat", "a.jpg", "  Cat", "xy", "a.jpg   Cat\x04Lxy"}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace viewer
