// Command-line items -> option variables, or the exact error report and exit
// code 20.
#include "viewer/startup/command_line.h"

#include <gtest/gtest.h>

#include "platform/dos/environment.h"
#include "support/test_support.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

using testing_support::RunUntilHalt;

// Tests hand items to the parser and then look at the shared run and options variables. Within one
// test those settings add up from item to item until ResetRunState is called, so the order of the
// checks matters.
class CommandLine : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  // The error message line printed for an item, or "" when it is accepted.
  std::string ErrorOf(const std::string& item) {
    // The console collects output, so text from an earlier item would break the prefix and length
    // checks below.
    pc.console.clear();
    // A rejected item ends the program. RunUntilHalt turns that into a result the test can
    // inspect, and an item that returns normally counts as accepted.
    auto result = RunUntilHalt([&] { ParseOption(item); });
    if (!result.halted) return "";
    EXPECT_EQ(result.exitCode, 20) << item;
    const std::string prefix = "\n*** Error:\n";
    const std::string suffix = "\nType \"LYV /?\" for help.\n";
    EXPECT_EQ(pc.console.substr(0, prefix.size()), prefix) << item;
    EXPECT_GE(pc.console.size(), prefix.size() + suffix.size());
    EXPECT_EQ(pc.console.substr(pc.console.size() - suffix.size()), suffix) << item;
    EXPECT_TRUE(run.keepScreen);
    // What remains between the fixed prefix and suffix is the message itself, without line breaks
    // at its ends.
    return pc.console.substr(prefix.size(), pc.console.size() - prefix.size() - suffix.size());
  }
};

struct ErrorCase {
  const char* item;
  const char* message;
};

// The messages quote the item in upper case, so "/x" is reported as "/X". The cases sit at the
// edges of the accepted ranges: 40 fails as a mode number while 39 passes in SingleLetterOptions,
// and a delay of 256 fails while 255 passes in SlideshowDelay. For /X and /Y the shape is checked
// before the values: "5" and "1-2-3" are syntax errors, but "-0" has its one dash and is reported
// as a bad range.
TEST_F(CommandLine, MalformedOptionsGiveTheirMessages) {
  const ErrorCase cases[] = {
      {"/", "Unknown command line option \"/\"."},
      {"/C", "Unknown command line option \"/C\"."},
      {"/F", "Unknown command line option \"/F\"."},
      {"/I", "Unknown command line option \"/I\"."},
      {"/x", "Unknown command line option \"/X\"."},
      {"/@", "Unknown command line option \"/@\"."},
      {"/Q", "Unknown command line option \"/Q\"."},
      {"/40", "Unknown command line option \"/40\"."},
      {"/-1", "Unknown command line option \"/-1\"."},
      {"/ZAP", "Unknown command line option \"/ZAP\"."},
      {"/S256", "Illegal slideshow delay \"256\"."},
      {"/S-1", "Illegal slideshow delay \"-1\"."},
      {"/Sx", "Illegal slideshow delay \"X\"."},
      {"/X5", "Syntax error (5), must be: /X<left>-<right>."},
      {"/X1-2-3", "Syntax error (1-2-3), must be: /X<left>-<right>."},
      {"/X10-5", "Illegal x value 10-5, must be from 0 to 79, left<=right."},
      {"/X0-80", "Illegal x value 0-80, must be from 0 to 79, left<=right."},
      {"/X-0", "Illegal x value -0, must be from 0 to 79, left<=right."},
      {"/Y7", "Syntax error (7), must be: /Y<top>-<bottom>."},
      {"/Y0-25", "Illegal y value 0-25, must be from 0 to 24, top<=bottom."},
      {"/Y9-3", "Illegal y value 9-3, must be from 0 to 24, top<=bottom."},
  };
  for (const auto& c : cases) {
    // ErrorOf expects keepScreen to be set by the item at hand, so the value left by the previous
    // failure must not carry over.
    ResetRunState();
    EXPECT_EQ(ErrorOf(c.item), c.message) << c.item;
  }
}

// The steps build on each other without a reset: the last "/S" shows 255 only because "/S$FF" set
// it just before. The $ marks a hexadecimal number, and FF is the largest delay accepted.
TEST_F(CommandLine, SlideshowDelay) {
  EXPECT_EQ(ErrorOf("/s"), "");
  EXPECT_TRUE(run.slideshowOn);
  EXPECT_EQ(run.slideshowDelay, 10);
  EXPECT_EQ(ErrorOf("/S0"), "");
  EXPECT_EQ(run.slideshowDelay, 0);
  EXPECT_EQ(ErrorOf("/S$FF"), "");
  EXPECT_EQ(run.slideshowDelay, 255);
  EXPECT_EQ(ErrorOf("/S"), "");
  EXPECT_EQ(run.slideshowDelay, 255);  // /S alone keeps the delay
}

struct WindowCase {
  std::vector<const char*> items;
  TextWindow expected;
};

// When one axis is given, the other is derived from the 80 by 25 screen and rounded down. /X0-39
// is 40 columns, 40 * 25 / 80 = 12.5, so 12 rows, 0 to 11. /Y0-11 is 12 rows, 12 * 80 / 25 = 38.4,
// so 38 columns, 0 to 37. /X0-1 would come to 0 rows and is raised to one. An axis given
// explicitly is not derived again: after /Y5-9, the 11 columns of /X10-20 would make 3 rows, yet
// rows 5 to 9 stay.
TEST_F(CommandLine, TextWindowKeepsTheScreenShape) {
  const WindowCase cases[] = {
      {{"/X0-39"}, {0, 39, 0, 11}},
      {{"/X0-79"}, {0, 79, 0, 24}},
      {{"/Y0-11"}, {0, 37, 0, 11}},
      {{"/y0-24"}, {0, 79, 0, 24}},
      {{"/X10-20", "/Y5-9"}, {10, 20, 5, 9}},
      {{"/Y5-9", "/X10-20"}, {10, 20, 5, 9}},
      // A window of a few columns keeps one row.
      {{"/X0-1"}, {0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    // An axis set by the previous case would otherwise count as given and stop the derivation.
    ResetRunState();
    for (const char* item : c.items) ASSERT_EQ(ErrorOf(item), "") << item;
    const TextWindow& w = run.textWindow;
    // Comparing the four edges as one vector makes a failure print the whole window.
    EXPECT_EQ(std::vector<int>({w.left, w.right, w.top, w.bottom}),
              std::vector<int>({c.expected.left, c.expected.right, c.expected.top, c.expected.bottom}))
        << c.items[0];
  }
}

TEST_F(CommandLine, SingleLetterOptions) {
  // Set beforehand so that the false expected after "/39" can only come from the mode number.
  options.AUTO_MODE = true;
  for (const char* item : {"/!", "/g", "/L"}) EXPECT_EQ(ErrorOf(item), "") << item;
  EXPECT_TRUE(run.exitAfterFirst);
  // Still false after the first three options, so the true value further down is the work of "/k".
  EXPECT_FALSE(run.keepImage);
  EXPECT_TRUE(options.FORCE_GREY);
  EXPECT_TRUE(run.listModes);
  EXPECT_EQ(ErrorOf("/k"), "");
  EXPECT_TRUE(run.keepImage);
  EXPECT_EQ(ErrorOf("/39"), "");
  // A mode number sets both the default and the current mode and switches automatic choice off.
  EXPECT_EQ(run.defaultModeIndex, 39);
  EXPECT_EQ(run.currentModeIndex, 39);
  EXPECT_FALSE(options.AUTO_MODE);
  // A name without an extension gets .CFG and is put in upper case; one that has an extension,
  // like ET4000.TXT below, keeps it.
  EXPECT_EQ(ErrorOf("/Fmy"), "");
  EXPECT_EQ(run.cfgFileName, "MY.CFG");
  EXPECT_EQ(ErrorOf("/FC:\\CARDS\\ET4000.TXT"), "");
  EXPECT_EQ(run.cfgFileName, "C:\\CARDS\\ET4000.TXT");
  EXPECT_EQ(ErrorOf("/Iother"), "");
}

TEST_F(CommandLine, NamesChooseDirectoryOrBatch) {
  testing_support::MakeHostDirectory(dir / "PICS");
  testing_support::WriteHostFile(dir / "A.JPG", "x");
  EXPECT_EQ(ErrorOf("C:\\PICS\\"), "");
  EXPECT_EQ(run.startDirectory, "C:\\PICS\\");
  EXPECT_FALSE(run.batchMode);
  // Lower case, a forward slash and a missing final backslash all end in the same stored form as
  // the item above.
  EXPECT_EQ(ErrorOf("c:/pics"), "");
  EXPECT_EQ(run.startDirectory, "C:\\PICS\\");
  // The root already ends in its backslash and must not get a second one.
  EXPECT_EQ(ErrorOf("C:\\"), "");
  EXPECT_EQ(run.startDirectory, "C:\\");
  EXPECT_FALSE(run.batchMode);
  EXPECT_EQ(ErrorOf("A.JPG"), "");
  EXPECT_TRUE(run.batchMode);
  // batchMode is already true from A.JPG, so without the reset the next check would prove nothing.
  ResetRunState();
  EXPECT_EQ(ErrorOf("MISSING.JPG"), "");  // existence is the loader's business
  EXPECT_TRUE(run.batchMode);
  ResetRunState();
  EXPECT_EQ(ErrorOf("/@LIST.LST"), "");
  EXPECT_TRUE(run.batchMode);
}

// LYVCMD is split at blanks and tabs and read first. Its /S5 is therefore overridden by /S7 from
// the command line, while its /G, which nothing contradicts, stays in force.
TEST_F(CommandLine, LyvcmdComesBeforeTheCommandLine) {
  platform::dos::SetEnv("LYVCMD", "  /S5\t\t/G   ");
  platform::SetArguments({"C:\\LYV.EXE", "/S7"});
  EXPECT_FALSE(RunUntilHalt(ReadOptionSources).halted);
  EXPECT_EQ(run.slideshowDelay, 7);
  EXPECT_TRUE(options.FORCE_GREY);
  // /C is only handled by the first pass over the command line.
  platform::dos::SetEnv("LYVCMD", "/C");
  EXPECT_EQ(RunUntilHalt(ReadOptionSources).exitCode, 20);
  platform::dos::UnsetEnv("LYVCMD");
}

TEST_F(CommandLine, UsageTextLineForLine) {
  platform::SetArguments({"C:\\LYV.EXE", "/G", "/?"});
  // The pass goes over /G without acting on it and reaches /?. Asking for help is no error, so the
  // exit code is 0 and not 20.
  auto result = RunUntilHalt(PrescanHelpAndClear);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.exitCode, 0);
  const std::string expected =
      "Usage:   LYV [<options>] [<filename>[.JPG] ...]\n"
      "Wildcards (\"*\", \"?\") are allowed, also directory names.\n"
      "Interactive mode is entered if no filenames/directories are present.\n"
      "Options: /? - display this help text\n"
      "         /n - use video mode number n\n"
      "         /L - list all available video modes\n"
      "         /G - force greyscaled display\n"
      "         /K - exit immediately and keep image on screen\n"
      "         /C - clear screen and return to text mode\n"
      "         /Iname - use additional ini file \"name\" (by default LYV.INI only)\n"
      "         /Fname - use CFG file \"name\" (by default LYV.CFG)\n"
      "         /Ssecs - slideshow mode (by default 10 seconds)\n"
      "         /@name - take image file names from file \"name\"\n"
      "Options may also be specified in the environment variable LYVCMD.\n"
      "Video card/modes are defined in LYV.CFG (same directory as LYV.EXE).\n";
  // There must be text before the usage lines: the subtractions below rely on the length, and
  // front() needs a banner that is not empty.
  ASSERT_GT(pc.console.size(), expected.size());
  EXPECT_EQ(pc.console.substr(pc.console.size() - expected.size()), expected);
  const std::string banner = pc.console.substr(0, pc.console.size() - expected.size());
  EXPECT_EQ(banner.front(), '\n');
  EXPECT_NE(banner.find("1.6c"), std::string::npos);
  EXPECT_TRUE(run.keepScreen);
}

// The first of /C and /? to appear decides, in either case of letter. With neither present the
// pass returns and the program goes on.
TEST_F(CommandLine, FirstPassClearsOnlyForExactHelp) {
  platform::SetArguments({"C:\\LYV.EXE", "/G", "/c", "/?"});
  auto result = RunUntilHalt(PrescanHelpAndClear);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(pc.console, "");  // /c came first: clear, no usage
  platform::SetArguments({"C:\\LYV.EXE", "/G", "A.JPG"});
  EXPECT_FALSE(RunUntilHalt(PrescanHelpAndClear).halted);
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

// Host paths that could not be reached reach the parser in host form: files,
// never options ("/sys/..." read as /S, "/proc/..." as a mode number).
TEST_F(CommandLine, HostPathsAreFilesEvenWhenMissing) {
  for (const char* item : {"/sys/no such folder/x.jpg", "/proc/no such/a b.png", "/dev/nothing here/pic.gif"}) {
    ResetRunState();
    EXPECT_EQ(ErrorOf(item), "") << item;
    EXPECT_TRUE(run.batchMode) << item;
  }
  // The path rule must not swallow real options: a short item starting with /S is still read as a
  // delay.
  ResetRunState();
  EXPECT_EQ(ErrorOf("/Sx"), "Illegal slideshow delay \"X\".");
}

TEST_F(CommandLine, DirectoryPastTheLimitIsNoStartDirectory) {
  // "C:\" and seven levels of "DIRLEVEL\" make 66 characters; the folder
  // "X" in them needs 68 with its backslash, and its cut form, 67
  // characters, is a folder of its own.
  const auto [host, dos] = testing_support::MakeNestedFolders(dir.path(), 7);
  testing_support::MakeHostDirectory(host + "/XY");
  testing_support::MakeHostDirectory(host + "/X");
  EXPECT_EQ(ErrorOf(dos + "\\X"), "");
  // The start directory stays at "." and does not take a shortened path, which could name some
  // other folder.
  EXPECT_EQ(run.startDirectory, ".");
  EXPECT_TRUE(run.batchMode);  // shown as a file, and missed
  ResetRunState();
  // One level up, the name has 66 characters with its backslash, still fits, and is taken as a
  // directory.
  EXPECT_EQ(ErrorOf(dos), "");
  EXPECT_EQ(run.startDirectory, dos + "\\");
  EXPECT_FALSE(run.batchMode);
}

// The name has 76 characters before .CFG is added, more than the directory limit tested above, and
// must come through whole. The file need not exist for the option to be accepted.
TEST_F(CommandLine, ConfigurationNameIsNeverCut) {
  const std::string name = "C:\\" + std::string(70, 'A') + "\\MY";
  EXPECT_EQ(ErrorOf("/F" + name), "");
  EXPECT_EQ(run.cfgFileName, name + ".CFG");
}

}  // namespace
}  // namespace viewer
