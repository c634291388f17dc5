// Child programs: what names a program, the exit code and the DOS errors of
// a start that fails, and the interrupt keys while a child runs.
#include "platform/dos/child_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace platform::dos {
namespace {

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by the next.
class ChildProgramTest : public ::testing::Test {
 protected:
  // Must stay above pc: members are built in the order they are declared, and the initializer of
  // pc reads dir.path().
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  // Writes a host file into the folder behind C: and returns its host path. The explicit chmod
  // makes the permission bits exact whatever the process umask is; callers pass 0644 to get a file
  // that exists but may not be executed.
  std::string Program(const std::string& name, const std::string& text, mode_t mode = 0755) {
    testing_support::WriteHostFile(dir / name, text);
    chmod((dir / name).c_str(), mode);
    return dir / name;
  }
};

// The cases are built before any fixture exists, so a case cannot hold a path inside the temporary
// folder. The name "HOST" is a placeholder that the test body replaces.
struct NameCase {
  const char* label;
  std::string name;
  bool found;
};

class HostProgramTest : public ChildProgramTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HostProgramTest, NamesAnExecutableFileOrNothing) {
  // RUN.SH, PLAIN.TXT and FOLDER all exist on C:, so a refusal of the last two comes from the
  // permission bits or the file type, not from a missing entry.
  Program("RUN.SH", "#!/bin/sh\n");
  Program("PLAIN.TXT", "text", 0644);
  testing_support::MakeHostDirectory(dir / "FOLDER");
  const std::string name = GetParam().name == "HOST" ? dir / "RUN.SH" : GetParam().name;
  EXPECT_EQ(!HostProgram(name).empty(), GetParam().found) << name;
}

// A bare name such as "sh" is looked up along PATH, while a relative path with a slash, "bin/sh",
// is refused. Quotes and shell text count as part of the name: "sh;touch" finds nothing although
// "sh" alone would.
INSTANTIATE_TEST_SUITE_P(
    Names, HostProgramTest,
    ::testing::Values(NameCase{"DosPath", "C:\\RUN.SH", true}, NameCase{"DosPathLowerCase", "c:\\run.sh", true},
                      NameCase{"HostPath", "HOST", true}, NameCase{"AlongPath", "sh", true},
                      NameCase{"NotExecutable", "C:\\PLAIN.TXT", false}, NameCase{"Folder", "C:\\FOLDER", false},
                      NameCase{"Missing", "C:\\NOPE.EXE", false}, NameCase{"UnmappedDrive", "Q:\\RUN.SH", false},
                      NameCase{"Quoted", "\"C:\\RUN.SH\"", false}, NameCase{"Long", "C:\\" + std::string(5000, 'A'), false},
                      NameCase{"CommandText", "sh;touch", false}, NameCase{"RelativeHost", "bin/sh", false},
                      NameCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.label); });

struct RunCase {
  const char* label;
  std::string text;  // the program's contents; empty: none is written
  mode_t mode;
  // True passes the nonexistent folder GONE as the working directory while the program itself is
  // present.
  bool missingFolder;
  DosError error;
  uint8_t exitCode;
};

class RunHostProgramTest : public ChildProgramTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunHostProgramTest, ExitCodeOrDosError) {
  const RunCase& c = GetParam();
  const std::string program = c.text.empty() ? dir / "NOPE" : Program("PROG", c.text, c.mode);
  // No case expects 99, so the failing starts also prove that the exit code is set to 0 and not
  // left as it was.
  uint8_t exitCode = 99;
  EXPECT_EQ(RunHostProgram({program}, c.missingFolder ? dir / "GONE" : dir.path(), exitCode), c.error);
  EXPECT_EQ(exitCode, c.exitCode);
  // Both keys are the program's own again.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// In ParentIgnoresInterrupt the script signals its parent, this test process, which would die if
// the two keys kept their default action during the run. In ChildKeepsDefaultInterrupt the shell
// kills itself before it reaches exit 0, and the signal is reported the shell way: 128 + 2 = 130.
// NoFormat is executable but has no format the kernel can load, and that gives the same error as a
// missing execute bit.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunHostProgramTest,
    ::testing::Values(RunCase{"ExitCode", "#!/bin/sh\nexit 7\n", 0755, false, kOk, 7},
                      RunCase{"ParentIgnoresInterrupt", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nexit 4\n", 0755,
                              false, kOk, 4},
                      RunCase{"ChildKeepsDefaultInterrupt", "#!/bin/sh\nkill -INT $$\nexit 0\n", 0755, false, kOk,
                              128 + SIGINT},
                      RunCase{"NotFound", "", 0755, false, kFileNotFound, 0},
                      RunCase{"NoFolder", "#!/bin/sh\nexit 0\n", 0755, true, kFileNotFound, 0},
                      RunCase{"NotExecutable", "#!/bin/sh\nexit 0\n", 0644, false, kAccessDenied, 0},
                      RunCase{"NoFormat", std::string("\x7f\x01junk", 6), 0755, false, kAccessDenied, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ChildProgramTest, OpenFilesAreNotInherited) {
  // Opened without O_CLOEXEC, so the descriptor would survive into the child unless the start
  // takes care of it.
  const int open = ::open((dir / "mine").c_str(), O_CREAT | O_WRONLY, 0644);
  // Descriptors 0 to 2 are the standard streams, which a child does get, so the check needs a
  // higher one.
  ASSERT_GE(open, 3);
  // The descriptor number is written into the script, which exits with 1 if it finds that number
  // among its own open files.
  const std::string program = Program("PROG", "#!/bin/sh\n[ -e /proc/self/fd/" + std::to_string(open) + " ] && exit 1\nexit 0\n");
  uint8_t exitCode = 99;
  EXPECT_EQ(RunHostProgram({program}, dir.path(), exitCode), kOk);
  EXPECT_EQ(exitCode, 0);
  close(open);
}

TEST_F(ChildProgramTest, ArgumentsTooLargeAreOutOfMemory) {
  const std::string program = Program("PROG", "#!/bin/sh\nexit 0\n");
  uint8_t exitCode = 99;
  // One argument of 1,048,576 bytes exceeds the 128 KB Linux allows for a single argument string,
  // so the exec call itself fails although the program is fine.
  EXPECT_EQ(RunHostProgram({program, std::string(1 << 20, 'a')}, dir.path(), exitCode), kInsufficientMemory);
}

TEST_F(ChildProgramTest, ArgumentsArriveAsGivenWithoutAShell) {
  const std::string record = dir / "record";
  // The script writes one line for each argument it receives, which shows where one argument ends
  // and the next begins.
  const std::string program =
      Program("PROG", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n");
  uint8_t exitCode = 99;
  ASSERT_EQ(RunHostProgram({program, "a b", "$(touch pwned)", ";", "*"}, dir.path(), exitCode), kOk);
  EXPECT_EQ(testing_support::ReadHostFile(record), "a b\n$(touch pwned)\n;\n*\n");
  // The child runs in this folder, so a shell that expanded $(touch pwned) would have left a third
  // file here.
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"PROG", "record"}));
}

// The window host without a terminal: standard input from nowhere, PATH and
// TERMINAL as the test sets them; all put back afterwards.
class NoTerminalTest : public ChildProgramTest {
 protected:
  // The initializers run in the constructor, before SetUp, and so capture the input and the
  // variables as they were.
  int savedInput = dup(STDIN_FILENO);
  std::optional<std::string> savedPath = Saved("PATH"), savedTerminal = Saved("TERMINAL");
  static std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  // An unset variable is removed again and not set to an empty text; the optional keeps the two
  // states apart.
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  void SetUp() override {
    const int nowhere = open("/dev/null", O_RDONLY);
    dup2(nowhere, STDIN_FILENO);
    close(nowhere);
    testing_support::MakeHostDirectory(dir / "EMPTY");
    // PATH points to an empty folder, so no terminal emulator installed on the machine can be
    // found by name.
    setenv("PATH", (dir / "EMPTY").c_str(), 1);
    unsetenv("TERMINAL");
    SetWindowHostRunning(true);
  }
  void TearDown() override {
    // The flag is process-wide state and is cleared here, so that later tests start their children
    // without the window host.
    SetWindowHostRunning(false);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    Restore("PATH", savedPath);
    Restore("TERMINAL", savedTerminal);
  }
};

TEST_F(NoTerminalTest, WithoutAnEmulatorNoChildCanRun) {
  EXPECT_FALSE(ChildTerminalAvailable());
  const std::string program = Program("PROG", "#!/bin/sh\ntouch ran\n");
  uint8_t exitCode = 99;
  // The program exists and is executable; the error stands for the terminal that could not be
  // found.
  EXPECT_EQ(RunHostProgram({program}, dir.path(), exitCode), kFileNotFound);
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"EMPTY", "PROG"}));
}

TEST_F(NoTerminalTest, TheEmulatorRunsTheChild) {
  const std::string record = dir / "record";
  setenv("TERMINAL", Program("TERM", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n").c_str(), 1);
  EXPECT_TRUE(ChildTerminalAvailable());
  const std::string program = Program("PROG", "#!/bin/sh\n");
  uint8_t exitCode = 99;
  EXPECT_EQ(RunHostProgram({program, "/C", "x"}, dir.path(), exitCode), kOk);
  // The emulator receives -e, then the program and its arguments, each as a separate argument and
  // not joined into one command line.
  EXPECT_EQ(testing_support::ReadHostFile(record), "-e\n" + program + "\n/C\nx\n");
}

}  // namespace
}  // namespace platform::dos
