// Running a program: the command tail's words, the result codes, the folder
// it runs in, and no swap file whatever the options.
#include "viewer/shell/run_swapped.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "support/test_support.h"

namespace viewer {
namespace {

struct TailCase {
  const char* label;
  std::string tail;
  std::vector<std::string> words;
};

// Each tail is cut first and split second, so the limit counts blanks as well as letters. In
// CutInsideAWord, 125 blanks leave room for two of the four letters, and the word that comes out
// is "ab". Quotes don't group: "a b" in quotes still gives two words, each keeping its quote mark.
class TailWordsTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailWordsTest, CutTo127AndSplitAtBlanks) {
  EXPECT_EQ(TailWords(CutCommandTail(GetParam().tail)), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, TailWordsTest,
    ::testing::Values(TailCase{"Empty", "", {}}, TailCase{"Blanks", "   ", {}},
                      TailCase{"Two", " /C  dir ", {"/C", "dir"}},
                      TailCase{"QuotesStay", "\"a b\" ;x", {"\"a", "b\"", ";x"}},
                      TailCase{"Long", std::string(200, 'a'), {std::string(127, 'a')}},
                      TailCase{"CutInsideAWord", std::string(125, ' ') + "abcd", {"ab"}}),
    [](const auto& info) { return std::string(info.param.label); });

// dir must be declared before pc, because members are built in that order and pc maps drive C to
// dir's path.
class RunSwappedTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  void Program(const std::string& name, const std::string& text) {
    testing_support::WriteHostFile(dir / name, text);
    // The host runs the script directly, so it needs its execute bits.
    chmod((dir / name).c_str(), 0755);
  }
};

struct ResultCase {
  const char* label;
  std::string program;  // its contents; empty: none
  // A program that ran gives its exit status, so "exit 5" is 0x0005. One that could not be started
  // gives 3 in the high byte, which keeps 0x0305 distinct from it.
  uint16_t result;
};

// RunSwappedTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class RunSwappedResultTest : public RunSwappedTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(RunSwappedResultTest, ErrorCodeAndExitCode) {
  if (!GetParam().program.empty()) Program("PROG.SH", GetParam().program);
  EXPECT_EQ(RunSwapped("C:\\PROG.SH", "", "C:\\TUROSWAP.$$$", 7), GetParam().result);
  // Counted after the run: the folder holds the program alone, or nothing for NotFound, so
  // TUROSWAP.$$$ has not been left there.
  EXPECT_EQ(testing_support::HostNames(dir.path()).size(), GetParam().program.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Results, RunSwappedResultTest,
                         ::testing::Values(ResultCase{"Ran", "#!/bin/sh\nexit 0\n", 0x0000},
                                           ResultCase{"ExitCode", "#!/bin/sh\nexit 5\n", 0x0005},
                                           ResultCase{"NotFound", "", 0x0302},
                                           ResultCase{"NoFormat", std::string("\x7f\x02junk", 6), 0x0305}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RunSwappedTest, RunsInTheCurrentFolderWithTheTailsWords) {
  testing_support::MakeHostDirectory(dir / "SUB");
  // The script writes its folder and then one argument per line. "../record" lands beside PROG.SH
  // only if the script was started in SUB.
  Program("PROG.SH", "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$@\"; } > ../record\n");
  ASSERT_EQ(platform::dos::ChangeDirectory("C:\\SUB"), platform::dos::kOk);
  ASSERT_EQ(RunSwapped("C:\\PROG.SH", "/C  x " + std::string(200, 'y'), "C:\\TUROSWAP.$$$", 7), 0);
  char real[PATH_MAX];
  // pwd -P prints the path with symbolic links resolved, so the expected path is resolved the same
  // way.
  ASSERT_NE(realpath((dir / "SUB").c_str(), real), nullptr);
  // "/C  x " takes 6 of the 127 characters, which leaves 121 of the 200 y's. The double blank adds
  // no empty argument.
  EXPECT_EQ(testing_support::ReadHostFile(dir / "record"),
            std::string(real) + "\n/C\nx\n" + std::string(127 - 6, 'y') + "\n");
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"PROG.SH", "SUB", "record"}));
}

}  // namespace
}  // namespace viewer
