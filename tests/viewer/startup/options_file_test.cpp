// Options files: the lines they accept, the line-numbered reports, the lookup
// of LYV.INI and /I files, and the start-directory check.
#include "viewer/startup/options_file.h"

#include <gtest/gtest.h>

#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/input/keyboard.h"
#include "support/test_support.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

using testing_support::RunUntilHalt;
using testing_support::WriteHostFile;

// Writes options files to a temporary drive C, reads them with ReadIniFile or, by way of a command
// line, with ReadOptionFiles, and then checks the shared options and run records, the console and
// the exit code. Order matters: a later line or file overrides an earlier one. Format errors halt
// with code 20, whereas a missing start directory gives at most a warning and a wait for a key,
// and the start directory stays ".". Path values may be DOS paths or host paths, and the last
// tests cover how host paths are mapped to drives.
class OptionsFile : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  // The scripted ENTER answers the prompt that follows a missing-directory warning. It depends on
  // dir, which therefore has to be declared first.
  testing_support::VirtualPc pc{"C=" + dir.path(), "ENTER"};

  // Clears the console after writing the file, so that the text compared later comes from this
  // read alone.
  testing_support::HaltResult Read(const std::string& contents, const std::string& name = "TEST.INI") {
    WriteHostFile(dir / name, contents);
    pc.console.clear();
    return RunUntilHalt([&] { ReadIniFile("C:\\" + name); });
  }
};

// Blanks and tabs go from inside a value as well as from its ends, and the carriage return of a
// DOS line end goes too. Text is raised to upper case, so "shift + enter" reaches the key parser
// as SHIFT+ENTER and is stored as 0x200 + 0x0D.
TEST_F(OptionsFile, LinesAreCutAtCommentsAndFreedOfBlanks) {
  ASSERT_FALSE(Read("ready_beep = off ; comment\n"
                    "\tAuto_Mode=\tyes # another\n"
                    "%whole line comment\n"
                    "\n"
                    "   \n"
                    "pan_step_x=25P\r\n"
                    "SORT_ORDER=DATE-,NAME\n"
                    "view_mouse_button_right = shift + enter\n"
                    "file_filter=*.jpg, *.gif\n"
                    "auto_mode_grey=16,256\n"
                    "default_mode_colors=32k\n"
                    "image_description=dim\n"
                    "image_description=name,ext\n")
                   .halted);
  EXPECT_FALSE(options.READY_BEEP);
  EXPECT_TRUE(options.AUTO_MODE);
  EXPECT_EQ(options.PAN_STEP_X, -25);
  EXPECT_EQ(options.SORT_ORDER, (std::array<uint8_t, 5>{0x85, 0x02, 0, 0, 0}));
  EXPECT_EQ(options.VIEW_MOUSE_BUTTON_RIGHT, 0x20D);
  EXPECT_EQ(options.FILE_FILTER, "*.JPG,*.GIF");
  EXPECT_EQ(options.fileFilterLast, 1);
  EXPECT_EQ(options.AUTO_MODE_GREY, 0x0A);
  EXPECT_EQ(options.DEFAULT_MODE_COLORS, 4);
  EXPECT_EQ(options.IMAGE_DESCRIPTION, kDescribeName | kDescribeExt);  // each line starts from 0
}

struct LineCase {
  const char* contents;
  int line;
  const char* message;
};

// A value is quoted in the form the parser received: "maybe" appears as "MAYBE". The rows cover
// errors of the line format, of the option name and of the value grammars.
TEST_F(OptionsFile, MalformedLinesAreReportedWithTheirNumber) {
  const LineCase cases[] = {
      {"READY_BEEP\n", 1, "Syntax error (format must be <name>=<option>)."},
      {"\n\nREADY_BEEP=\n", 3, "Syntax error (format must be <name>=<option>)."},
      {"=ON\n", 1, "Syntax error (format must be <name>=<option>)."},
      {"A=B=C\n", 1, "Syntax error (format must be <name>=<option>)."},
      {"# comment\nBEEP=ON\n", 2, "Unknown INI command \"BEEP\"."},
      {"READY_BEEP=maybe\n", 1, "Unknown option \"MAYBE\" (\"On\" or \"Off\" expected)."},
      {"DEFAULT_MODE_HEIGHT=48O\n", 1, "Illegal numeric value \"48O\"."},
      {"PAN_STEP_X=P\n", 1, "Illegal numeric value \"P\"."},
      {"DEFAULT_MODE_COLORS=65536\n", 1, "Illegal number of colors \"65536\"."},
      {"AUTO_MODE_GREY=16,,256\n", 1, "Illegal number of colors \"\"."},
      {"VIEW_MOUSE_BUTTON_LEFT=F11\n", 1, "Illegal key \"F11\"."},
      {"SORT_ORDER=NAME,SIZE,DIR,EXT,DATE,NAME\n", 1, "Too many sorting keys."},
      {"SORT_ORDER=COLOUR\n", 1, "Unknown sorting key \"COLOUR\"."},
      {"IMAGE_DESCRIPTION=NAME,WHO\n", 1, "Unknown description type \"WHO\"."},
      {"FILE_FILTER=*.JPG,,*.GIF\n", 1, "Illegal \",,\" in file filter \"*.JPG,,*.GIF\"."},
      {"FILE_FILTER=C:*.JPG\n", 1, "Illegal \"\\\" or \":\" in file filter \"C:*.JPG\"."},
      {"FILE_EXCLUDE=*.JPEG\n", 1, "Illegal file filter \"*.JPEG\"."},
  };
  for (const auto& c : cases) {
    auto result = Read(c.contents);
    EXPECT_TRUE(result.halted) << c.contents;
    EXPECT_EQ(result.exitCode, 20) << c.contents;
    EXPECT_EQ(pc.console, "\n*** Error in line " + std::to_string(c.line) + " of C:\\TEST.INI:\n" + c.message + "\n")
        << c.contents;
  }
}

TEST_F(OptionsFile, OverlongLines) {
  // A line of 255 characters or more without blanks is too long; blanks and
  // comments do not count.
  auto result = Read("READY_BEEP=" + std::string(300, '1') + "\n");
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_NE(pc.console.find("*** Error in line 1 of C:\\TEST.INI:\nLine too long.\n"), std::string::npos);
  EXPECT_FALSE(Read("READY_BEEP=OFF" + std::string(250, ' ') + "\n").halted);
  EXPECT_FALSE(options.READY_BEEP);
}

TEST_F(OptionsFile, PathsAndConfigurationFile) {
  // The start directory must exist to be accepted, so it is made first. The trailing backslash is
  // dropped from the stored path, while a CFG name without an extension gets .CFG.
  testing_support::MakeHostDirectory(dir / "PICS");
  ASSERT_FALSE(Read("CFG=cards\\s3\nDEFAULT_DIRECTORY=c:\\pics\\\n").halted);
  EXPECT_EQ(run.cfgFileName, "CARDS\\S3.CFG");
  EXPECT_EQ(run.startDirectory, "C:\\PICS");
}

TEST_F(OptionsFile, MissingDirectoryWarnsAndWaitsForAKey) {
  auto result = Read("READY_BEEP=ON\nDEFAULT_DIRECTORY=C:\\NOWHERE\nWARN_BEEP=OFF\n");
  EXPECT_FALSE(result.halted);
  EXPECT_EQ(pc.console,
            "\n*** Error in line 2 of C:\\TEST.INI:\nDirectory \"C:\\NOWHERE\" does not exist.\n"
            "<<< Press any key to continue. >>>\n");
  EXPECT_EQ(platform::input::QueuedKeys(), 0);  // the ENTER of the script was taken
  EXPECT_EQ(run.startDirectory, ".");
}

TEST_F(OptionsFile, MissingDirectoryIsSilentWithoutValidation) {
  // Validation is switched off ahead of the directory line. That removes the message and the wait,
  // but the missing directory is still not taken over.
  auto result = Read("DIRECTORY_VALIDATE=OFF\nDEFAULT_DIRECTORY=C:\\NOWHERE\n");
  EXPECT_FALSE(result.halted);
  EXPECT_EQ(pc.console, "");
  EXPECT_EQ(run.startDirectory, ".");
}

// No line has been read when the file cannot be found, so the report has the command error form
// with the help hint instead of a line number.
TEST_F(OptionsFile, MissingFileIsACommandError) {
  pc.console.clear();
  auto result = RunUntilHalt([] { ReadIniFile("C:\\NONE.INI"); });
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(pc.console, "\n*** Error:\n#2: Can't find C:\\NONE.INI.\nType \"LYV /?\" for help.\n");
}

// Without /I- the default file C:\LYV\LYV.INI is read before the files named by /I. "/Imy" shows
// that the extension is added and that case does not matter.
TEST_F(OptionsFile, DefaultFileAndIniArguments) {
  testing_support::MakeHostDirectory(dir / "LYV");
  WriteHostFile(dir / "LYV/LYV.INI", "READY_BEEP=OFF\nERROR_BEEP=OFF\n");
  WriteHostFile(dir / "MY.INI", "ERROR_BEEP=ON\n");
  platform::SetArguments({"C:\\LYV.EXE", "/Imy", "PIC.JPG"});
  ASSERT_FALSE(RunUntilHalt(ReadOptionFiles).halted);
  EXPECT_FALSE(options.READY_BEEP);
  EXPECT_TRUE(options.ERROR_BEEP);  // the later file wins
  EXPECT_EQ(run.startDirectory, "C:\\");

  // The option variables are global. Without this reset, READY_BEEP would still be off from the
  // first part, and the check that LYV.INI was skipped would fail.
  ResetOptionVariables();
  platform::SetArguments({"C:\\LYV.EXE", "/i-", "/Imy"});
  ASSERT_FALSE(RunUntilHalt(ReadOptionFiles).halted);
  EXPECT_TRUE(options.READY_BEEP);  // /I- reads only MY.INI

  ResetOptionVariables();
  // LYVCMD supplies switches as the command line does: here /I- comes from the variable alone and
  // still keeps LYV.INI from being read.
  platform::dos::SetEnv("LYVCMD", "/G /I-");
  platform::SetArguments({"C:\\LYV.EXE"});
  ASSERT_FALSE(RunUntilHalt(ReadOptionFiles).halted);
  EXPECT_TRUE(options.READY_BEEP);
  // Taken out again, because a later ReadOptionFiles would otherwise still see the /I- while the
  // variable is set.
  platform::dos::UnsetEnv("LYVCMD");
}

// EXTRA.INI exists in the program's folder alone, so finding it proves the second place is tried.
TEST_F(OptionsFile, IniArgumentsFallBackToTheProgramDirectory) {
  testing_support::MakeHostDirectory(dir / "PROG");
  WriteHostFile(dir / "PROG/EXTRA.INI", "WARN_BEEP=NO\n");
  platform::dos::SetProgramPath("C:\\PROG\\LYV.EXE");
  platform::SetArguments({"C:\\LYV.EXE", "/Iextra"});
  ASSERT_FALSE(RunUntilHalt(ReadOptionFiles).halted);
  EXPECT_FALSE(options.WARN_BEEP);

  pc.console.clear();
  // When both places fail, the message quotes the argument as typed, in lower case and without the
  // extension.
  platform::SetArguments({"C:\\LYV.EXE", "/Inothere"});
  EXPECT_EQ(RunUntilHalt(ReadOptionFiles).exitCode, 20);
  EXPECT_EQ(pc.console, "\n*** Error:\nCan't find nothere.\nType \"LYV /?\" for help.\n");
}

// FOLLOW_MOUSE=ON comes after USE_MOUSE=OFF and still loses, so the mouse options cannot depend on
// line order alone. PAN_MOUSE is off although the file does not mention it.
TEST_F(OptionsFile, NoMouseSwitchesMouseOptionsOff) {
  WriteHostFile(dir / "M.INI", "USE_MOUSE=OFF\nFOLLOW_MOUSE=ON\n");
  platform::SetArguments({"C:\\LYV.EXE", "/IM"});
  ASSERT_FALSE(RunUntilHalt(ReadOptionFiles).halted);
  EXPECT_FALSE(options.FOLLOW_MOUSE);
  EXPECT_FALSE(options.PAN_MOUSE);
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

// Path values: host paths in the case they were written, through the drives
// only, and DOS paths taken whole.
TEST_F(OptionsFile, HostPathValuesKeepTheirCase) {
  // The folders are lower case on the host, while the stored DOS paths are upper case. The
  // configuration file itself is not created, so CFG is stored without a check that it exists.
  testing_support::MakeHostDirectory(dir / "pics");
  testing_support::MakeHostDirectory(dir / "cards");
  ASSERT_FALSE(Read("DEFAULT_DIRECTORY=" + dir.path() + "/pics\nCFG=" + dir.path() + "/cards/my\n").halted);
  EXPECT_EQ(run.startDirectory, "C:\\PICS");
  EXPECT_EQ(run.cfgFileName, "C:\\CARDS\\MY.CFG");
}

// Eight names of 16 characters, slash included, add 128 characters, too many for a path under C.
// The folder becomes the root of another drive instead.
TEST_F(OptionsFile, DeepDirectoryValueGetsALetterOfItsOwn) {
  std::string deep = dir.path();
  // Blanks leave an options line, so these long names have none.
  for (int level = 0; level < 8; ++level) deep += "/AFolderOfLevel" + std::to_string(level);
  testing_support::MakeHostDirectory(deep);
  ASSERT_FALSE(Read("DEFAULT_DIRECTORY=" + deep + "\n").halted);
  EXPECT_EQ(pc.console, "");
  // Requires a bare drive root such as "D:\" without fixing the letter, and stops the test before
  // that letter is used for the lookup.
  ASSERT_EQ(run.startDirectory.substr(1), ":\\");
  EXPECT_EQ(platform::dos::DriveHostRoot(run.startDirectory[0]), deep);
}

// The folder does exist on the host. It counts as missing because it lies under no mounted drive,
// and the loop checks that it was not given one, unlike the deep folder under C.
TEST_F(OptionsFile, HostPathValueOutsideEveryDriveIsMissing) {
  testing_support::TempDir outside;
  auto result = Read("DEFAULT_DIRECTORY=" + outside.path() + "\n");
  EXPECT_FALSE(result.halted);
  EXPECT_NE(pc.console.find("Directory \"" + outside.path() + "\" does not exist."), std::string::npos);
  EXPECT_EQ(run.startDirectory, ".");
  for (char letter = 'C'; letter <= 'Z'; ++letter) EXPECT_NE(platform::dos::DriveHostRoot(letter), outside.path());
}

TEST_F(OptionsFile, DirectoryPastTheLimitIsMissingNotCut) {
  // Cut to 67 characters, "...\XY" would be the folder "...\X".
  const auto [host, dos] = testing_support::MakeNestedFolders(dir.path(), 7);
  // Both folders exist, so the length of the path is the sole ground for refusing XY. If the path
  // were cut, X would be accepted without a word.
  testing_support::MakeHostDirectory(host + "/XY");
  testing_support::MakeHostDirectory(host + "/X");
  auto result = Read("DEFAULT_DIRECTORY=" + dos + "\\XY\n");
  EXPECT_FALSE(result.halted);
  EXPECT_NE(pc.console.find("Directory \"" + dos + "\\XY\" does not exist."), std::string::npos);
  EXPECT_EQ(run.startDirectory, ".");
}

}  // namespace
}  // namespace viewer
