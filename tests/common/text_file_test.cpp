// Reading DOS text files line by line.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"

namespace {

struct LinesCase {
  // This becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string contents;
  size_t maxLength;
  std::vector<std::string> lines;
};

class CommonTextFileLines : public ::testing::TestWithParam<LinesCase> {
 protected:
  CommonTextFileLines() : pc("C=" + folder.path()) {}
  // The folder must be declared before pc: members are built in this order and pc takes its path.
  // They are destroyed in reverse, so pc goes before the folder.
  testing_support::TempDir folder;
  testing_support::VirtualPc pc;
};

TEST_P(CommonTextFileLines, Reads) {
  const LinesCase& c = GetParam();
  testing_support::WriteHostFile(folder / "LIST.TXT", c.contents);
  common::TextFile file;
  ASSERT_EQ(file.Open("C:\\LIST.TXT"), platform::dos::kOk);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line, c.maxLength)) lines.push_back(line);
  EXPECT_EQ(lines, c.lines);
  // ReadLine gives false at the end of the file; Error() tells that the loop did not stop for a
  // failure.
  EXPECT_EQ(file.Error(), platform::dos::kOk);
  // A read past the end stays false, even where bytes follow a Ctrl-Z.
  EXPECT_FALSE(file.ReadLine(line, c.maxLength));
}

// A line over maxLength is cut and its rest skipped: "ABCDEFG" with 3 gives "ABC", then "H". The
// Ctrl-Z text is joined from two literals because \x1A would take the following C and D as further
// hex digits.
INSTANTIATE_TEST_SUITE_P(
    Files, CommonTextFileLines,
    ::testing::Values(
        LinesCase{"CrLf", "A\r\nB\r\n", 255, {"A", "B"}},
        LinesCase{"LfOnly", "A\nB", 255, {"A", "B"}},
        LinesCase{"EmptyLines", "\r\n\nX\r\n", 255, {"", "", "X"}},
        LinesCase{"Empty", "", 255, {}},
        LinesCase{"CtrlZEndsTheFile", std::string("AB\x1A") + "CD\r\n", 255, {"AB"}},
        LinesCase{"CtrlZAlone", "\x1A", 255, {}},
        LinesCase{"CtrlZAfterALine", "A\r\n\x1A\r\n", 255, {"A"}},
        LinesCase{"LoneCrStays", "A\rB\n", 255, {"A\rB"}},
        LinesCase{"LongLineCut", "ABCDEFG\r\nH\r\n", 3, {"ABC", "H"}},
        LinesCase{"FullLineKeepsNoCr", "ABC\r\nD", 3, {"ABC", "D"}},
        LinesCase{"LongerThanTheBuffer", std::string(5000, 'x') + "\r\nY", 255, {std::string(255, 'x'), "Y"}},
        LinesCase{"ManyBuffers", std::string(3000, 'a') + "\n" + std::string(3000, 'b') + "\n", 3000,
                  {std::string(3000, 'a'), std::string(3000, 'b')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommonTextFile, MissingFile) {
  testing_support::TempDir folder;
  testing_support::VirtualPc pc("C=" + folder.path());
  common::TextFile file;
  EXPECT_EQ(file.Open("C:\\NONE.TXT"), platform::dos::kFileNotFound);
  std::string line = "old";
  // Reading after a failed Open simply reports no line.
  EXPECT_FALSE(file.ReadLine(line));
}

}  // namespace
