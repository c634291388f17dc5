// The conventions of a Linux program beside the DOS options: --help and
// --version of the four programs, answered before the virtual PC starts,
// and the window's title, read back from the snapshots of the headless host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadHostFile;
using testing_support::RunProgramBinary;
using testing_support::RunResult;
using testing_support::SnapshotTitle;
using testing_support::TempDir;
using testing_support::WriteHostFile;

struct Program {
  const char* name;
  const char* binary;
  const char* versionLine;
  const char* usageStart;
};
const Program kPrograms[] = {
    {"lyv", LYV_BINARY, "LYV/386 1.6c\n", "\nLYV/386 1.6c - fast viewer"},
    {"modescan", MODESCAN_BINARY, "modescan (LYV/386 1.6c)\n", "Usage:  MODESCAN [config file]\n"},
    {"setup", SETUP_BINARY, "setup (LYV/386 1.6c)\n", "Usage:  setup\n"},
    {"lyvdump", LYVDUMP_BINARY, "lyvdump (LYV/386 1.6c)\n", "usage: lyvdump [options] INPUT OUTPUT\n"},
};

class HostOptions : public ::testing::Test {
 protected:
  TempDir dir;
  // A drive table that cannot be read and a window that cannot open: a
  // program that started its virtual PC would say so on standard error.
  std::map<std::string, std::string> env{
      {"LYV_DRIVES", "not a table"}, {"LYV_HOST", "sdl"}, {"DISPLAY", ":4711"}, {"TMPDIR", dir.path()}};
};

TEST_F(HostOptions, HelpAndVersionAnswerOnStandardOutputWithoutStartingThePc) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    RunResult result = RunProgramBinary(program.binary, {"--version"}, env);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind(program.versionLine, 0), 0u) << result.out;
    // The second line names the build.
    EXPECT_NE(result.out.find("\nbuild "), std::string::npos) << result.out;
    result = RunProgramBinary(program.binary, {"--help"}, env);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind(program.usageStart, 0), 0u) << result.out;
    EXPECT_TRUE(testing_support::HostNames(dir.path()).empty()) << "a temporary folder was made";
  }
}

// --help prints what /? prints (which goes to the virtual screen and to
// standard output).
TEST_F(HostOptions, HelpIsTheTextOfSlashQuestionMark) {
  const std::map<std::string, std::string> headless{{"LYV_DRIVES", "C=" + dir.path()}};
  for (const Program& program : {kPrograms[0], kPrograms[1]}) {
    SCOPED_TRACE(program.name);
    const RunResult dos = RunProgramBinary(program.binary, {"/?"}, headless);
    const RunResult host = RunProgramBinary(program.binary, {"--help"}, headless);
    EXPECT_FALSE(dos.out.empty());
    EXPECT_EQ(host.out, dos.out);
  }
}

TEST_F(HostOptions, AFullStandardOutputIsAnError) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const RunResult result = RunProgramBinary(
        "/bin/sh", {"-c", std::string("exec \"") + program.binary + "\" --help > /dev/full"}, env);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("standard output"), std::string::npos) << result.err;
  }
}

struct ArgumentCase {
  std::vector<std::string> arguments;
  int exitCode;
  const char* outStart;  // "" for no text
};

// Only the whole argument in lower case is a host option, wherever it
// stands (the first one counts); anything else is the DOS program's.
TEST_F(HostOptions, OnlyTheWholeLowerCaseArgumentCounts) {
  const ArgumentCase cases[] = {
      {{"/S5", "--help"}, 0, "\nLYV/386 1.6c - fast viewer"},
      {{"C:\\NONE.JPG", "--version"}, 0, "LYV/386 1.6c\n"},
      {{"--version", "--help"}, 0, "LYV/386 1.6c\n"},
      {{"--help", "--version"}, 0, "\nLYV/386 1.6c - fast viewer"},
      // File names for the viewer, which finds none of them.
      {{"--helpx"}, 5, ""},
      {{"--HELP"}, 5, ""},
      {{"--Version"}, 5, ""},
      {{"-help"}, 5, ""},
  };
  const std::map<std::string, std::string> headless{{"LYV_DRIVES", "C=" + dir.path()}};
  for (const ArgumentCase& c : cases) {
    std::vector<std::string> arguments{"/I-", "/K"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    const RunResult result = RunProgramBinary(LYV_BINARY, arguments, headless);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (*c.outStart) {
      EXPECT_EQ(result.out.rfind(c.outStart, 0), 0u) << result.out;
    }
  }
}

// A file named --help is still shown, by a path or in another case.
TEST_F(HostOptions, AFileNamedLikeTheOptionIsReachedByAPath) {
  WriteHostFile(dir / "--help", ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg"));
  const std::map<std::string, std::string> headless{{"LYV_DRIVES", "C=" + dir.path()}};
  for (const char* name : {"./--help", "--HELP", "C:\\--HELP"}) {
    SCOPED_TRACE(name);
    const RunResult result = RunProgramBinary(LYV_BINARY, {"/I-", "/K", name}, headless);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("Usage"), std::string::npos);
  }
}

// ---- The window's title ----

class WindowTitle : public ::testing::Test {
 protected:
  TempDir dir, shots;  // the snapshots out of the list
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};
  void SetUp() override {
    const std::string photo = ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg");
    WriteHostFile(dir / "PHOTO.JPG", photo);
    WriteHostFile(dir / "photo.jpeg", photo);
    WriteHostFile(dir / "PALETTE.GIF", ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/palette.gif"));
  }
  // The titles of the snapshots the script names SNAP1, SNAP2 ... in turn.
  std::vector<std::string> Titles(const std::string& binary, const std::vector<std::string>& arguments,
                                  std::string script, int snapshots) {
    for (int i = 1; i <= snapshots; ++i) {
      const std::string mark = "SNAP" + std::to_string(i);
      script.replace(script.find(mark), mark.size(), "SNAP:" + shots / ("shot" + std::to_string(i) + ".png"));
    }
    auto run = env;
    run["LYV_INPUT"] = script;
    const RunResult result = RunProgramBinary(binary, arguments, run);
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 5) << result.err;
    std::vector<std::string> titles;
    for (int i = 1; i <= snapshots; ++i)
      titles.push_back(SnapshotTitle(ReadHostFile(shots / ("shot" + std::to_string(i) + ".png"))));
    return titles;
  }
};

TEST_F(WindowTitle, TheShownImageIsNamedByItsDosName) {
  using Names = std::vector<std::string>;
  // Batch mode: each image in turn; a file that cannot be shown leaves the
  // screen and its title as they were.
  EXPECT_EQ(Titles(LYV_BINARY, {"/I-", "/3", "C:\\PHOTO.JPG", "C:\\MISSING.JPG", "C:\\PALETTE.GIF"},
                   "SNAP1 SPACE SNAP2 ESC", 2),
            (Names{"PHOTO.JPG - LYV/386 1.6c", "PALETTE.GIF - LYV/386 1.6c"}));
  // A long host name as the viewer knows it: typed, it is the name given;
  // from the list, its alias.
  EXPECT_EQ(Titles(LYV_BINARY, {"/I-", "/3", "photo.jpeg"}, "SNAP1 ESC", 1),
            (Names{"PHOTO.JPEG - LYV/386 1.6c"}));
  // The directory screen names the product alone, again after an image.
  EXPECT_EQ(Titles(LYV_BINARY, {"/I-", "C:\\"}, "SNAP1 ENTER SNAP2 ESC SNAP3 END ENTER SNAP4 ESC ALT+X", 4),
            (Names{"LYV/386 1.6c", "PALETTE.GIF - LYV/386 1.6c", "LYV/386 1.6c", "PHO~Q8X6.JPE - LYV/386 1.6c"}));
}

TEST_F(WindowTitle, TheCompanionsNameThemselves) {
  auto run = env;
  run["LYV_SNAPSHOT"] = dir / "end.png";
  RunResult result = RunProgramBinary(MODESCAN_BINARY, {"C:\\NEW.CFG"}, run);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(SnapshotTitle(ReadHostFile(dir / "end.png")), "MODESCAN - LYV/386 1.6c");
  run["LYV_INPUT"] = "ESC";
  result = RunProgramBinary(SETUP_BINARY, {}, run);
  EXPECT_EQ(SnapshotTitle(ReadHostFile(dir / "end.png")), "Setup - LYV/386 1.6c") << result.err;
}

}  // namespace
