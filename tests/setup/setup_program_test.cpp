// The setup program run in-process with drive C over a program folder the
// test owns, its screens read off the virtual text screen; and the setup
// binary run beside modescan and lyv as a user runs it.
#include "setup/setup_program.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/safe_replace.h"
#include "platform/dos/environment.h"
#include "platform/video/card.h"
#include "support/test_support.h"

namespace {

using testing_support::HaltResult;
using testing_support::ReadHostFile;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Read once while the program starts. The table of fatal cases keeps only a pointer into this
// string, so it has to live as long as the tests do.
const std::string kMessages = ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/SETUP.MSG");

// A card of 1 MB: its largest mode needs 768 KB.
const std::string kCard1M =
    "# a card file\r\n"
    "VESA BGR\r\n"
    "#\"Card one megabyte\r\n"
    "\r\n"
    "  640  480   16     80 $12 0\r\n"
    "  640  480  256    640 $4f02 $0101\r\n"
    "  800  600   16    100 $4f02 $0102\r\n"
    " 1024  768  256   1024 $4f02 $0105\r\n";
// Its one mode takes 80 * 480 = 38400 bytes a plane, so the card is listed with the smallest
// memory size, 256 KB.
const std::string kCard256 = "VESA BGR\r\n#\"A small card\r\n  640  480   16     80 $12 0\r\n";

// Rows count from 1, as on the screen. The low byte of a cell is its character, and the attribute
// is dropped.
std::string ScreenRow(int row) {
  const auto& cells = platform::video::TextMemory();
  std::string text;
  for (int column = 0; column < 80; ++column) text += static_cast<char>(cells[static_cast<size_t>((row - 1) * 80 + column)] & 0xFF);
  return text;
}

// Row and column both count from 1; the colours are in the high byte of the cell.
uint8_t Attribute(int row, int column) {
  return static_cast<uint8_t>(platform::video::TextMemory()[static_cast<size_t>((row - 1) * 80 + column - 1)] >> 8);
}

// For a row of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the whole
// text is erased and a blank row compares equal to "".
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Builds a program folder with messages and two card files for each test. A test changes the files
// first, then calls Run with the keys to press, and then examines screen, console and the files
// left behind. The drive is a host directory, so the results can be read without the virtual PC.
class SetupProgram : public ::testing::Test {
 protected:
  SetupProgram() {
    testing_support::MakeHostDirectory(dir / "LYV/CFG");
    WriteHostFile(dir / "LYV/SETUP.MSG", kMessages);
    WriteHostFile(dir / "LYV/CFG/ONE.CFG", kCard1M);
    WriteHostFile(dir / "LYV/CFG/SMALL.CFG", kCard256);
  }
  // The virtual PC lives only as long as this call, so its console and the text rows are copied
  // into the fixture before it goes. A test may call Run several times; each call starts a new PC
  // on the same folder.
  HaltResult Run(const std::string& input) {
    testing_support::VirtualPc pc("C=" + dir.path(), input);
    platform::dos::SetProgramPath("C:\\LYV\\SETUP.EXE");
    platform::SetArguments({"C:\\LYV\\SETUP.EXE"});
    // The program ends by halting, which is caught here and returned with its exit code.
    const HaltResult result = testing_support::RunUntilHalt(setup::RunSetup);
    console = pc.console;
    for (int row = 1; row <= 25; ++row) screen[row] = Trimmed(ScreenRow(row));
    return result;
  }
  TempDir dir;
  std::string console;
  // Indexed by screen row from 1 to 25; entry 0 is unused.
  std::string screen[26];
};

TEST_F(SetupProgram, ListsTheCardsSortedByTitleWithTheInstalledOne) {
  WriteHostFile(dir / "LYV/LYV.CFG", kCard256);
  // The marker starts on the first entry, row 9, and one step down puts it on row 10.
  const HaltResult result = Run("DOWN ESC");
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(screen[1], "LYV/386 Setup utility");
  EXPECT_EQ(screen[2], "");
  EXPECT_EQ(screen[3], "Installed configuration:");
  EXPECT_EQ(screen[4], "A small card");
  EXPECT_EQ(screen[5], "Video memory: 256 Kb");
  EXPECT_EQ(screen[7], "   *** Choose your video card: ***");
  EXPECT_EQ(screen[9], "A small card");
  EXPECT_EQ(screen[10], "Card one megabyte");
  EXPECT_EQ(screen[11], "VESA");
  EXPECT_EQ(screen[12], "");
  EXPECT_EQ(screen[24], "");
  // 0Fh is a plain entry and 70h the marked one. Testing column 79 shows that the bar runs on past
  // the end of the title.
  EXPECT_EQ(Attribute(9, 1), 0x0F);
  EXPECT_EQ(Attribute(10, 79), 0x70);
  // Esc writes nothing.
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"), kCard256);
}

TEST_F(SetupProgram, WithoutAConfigurationTheInstalledOneIsNone) {
  Run("ESC");
  EXPECT_EQ(screen[4], "---");
  EXPECT_EQ(screen[5], "Video memory: 0 Kb");
  EXPECT_FALSE(std::filesystem::exists(dir / "LYV/LYV.CFG"));
}

TEST_F(SetupProgram, MoreCardsThanAPageShowTheArrows) {
  // With the two cards of the fixture and the VESA entry this makes 23 entries, more than the 15
  // rows from 9 to 23, so row 24 announces the rest.
  for (int i = 0; i < 20; ++i)
    WriteHostFile(dir / ("LYV/CFG/C" + std::to_string(i) + ".CFG"), "#\"Card " + std::string(1, char('A' + i)) + "\r\n 640 480 16 80 $12 0\r\n");
  Run("ESC");
  EXPECT_EQ(screen[9], "A small card");
  EXPECT_EQ(screen[10], "Card A");
  EXPECT_EQ(screen[24], "   \x19\x19\x19 more cards below \x19\x19\x19");
}

// 22 entries: a page of 15, then 7; the keys move the marker and turn pages.
TEST_F(SetupProgram, KeysMoveTheMarkerAndTurnPages) {
  // The first page holds "A small card" and Card A to Card N. The second starts with Card O and
  // ends with VESA on row 15.
  for (int i = 0; i < 19; ++i)
    WriteHostFile(dir / ("LYV/CFG/C" + std::to_string(i) + ".CFG"), "#\"Card " + std::string(1, char('A' + i)) + "\r\n 640 480 16 80 $12 0\r\n");
  struct Row {
    const char* keys;
    int firstRowEntry;  // the title on row 9, by letter of "Card X", or 0 for "A small card"
    int markedRow;
  };
  // Counting entries from 0, a page key moves the marker by 15 and stops at the ends: PGDN goes
  // from 0 to 15, a second one stops at 21, the last entry on row 15. PGUP from 21 gives 6, row 15
  // of the first page. UP from 15 crosses back to entry 14 on row 23. Keys without a meaning
  // change nothing.
  const Row rows[] = {{"PGDN ESC", 'O', 9}, {"PGDN PGDN ESC", 'O', 15}, {"END ESC", 'O', 15},
                      {"END HOME ESC", 0, 9}, {"END PGUP ESC", 0, 15}, {"END UP UP ESC", 'O', 13},
                      {"PGDN UP ESC", 0, 23}, {"X F1 ESC", 0, 9}};
  for (const Row& row : rows) {
    Run(row.keys);
    const std::string first = row.firstRowEntry == 0 ? "A small card" : "Card " + std::string(1, char(row.firstRowEntry));
    EXPECT_EQ(screen[9], first) << row.keys;
    EXPECT_EQ(Attribute(row.markedRow, 1), 0x70) << row.keys;
    // Exactly one row may carry the marker, so a bar left behind by a move or a page turn is
    // caught, also on the empty rows below a short page.
    for (int r = 9; r <= 23; ++r) {
      if (r != row.markedRow) {
        EXPECT_EQ(Attribute(r, 1), 0x0F) << row.keys << " row " << r;
      }
    }
  }
  Run("PGDN ESC");
  EXPECT_EQ(screen[15], "VESA");
  EXPECT_EQ(screen[16], "");
  EXPECT_EQ(screen[24], "");
}

TEST_F(SetupProgram, AMissingTextIsNamed) {
  // Texts 3 and 5 are left out. Their placeholders appear where the texts would stand, and the
  // program goes on with its own punctuation around them.
  WriteHostFile(dir / "LYV/SETUP.MSG", "1:Reading\n4:Memory\n");
  Run("ESC");
  EXPECT_EQ(screen[3], "[Text #3 missing!]:");
  EXPECT_EQ(screen[7], "   *** [Text #5 missing!]: ***");
}

TEST_F(SetupProgram, BromaBesideItInstallsBromasFile) {
  // An empty file is enough, since only its presence counts.
  WriteHostFile(dir / "LYV/BROMA.EXE", "");
  Run("ENTER");
  EXPECT_EQ(screen[1], "BROMA Setup utility");
  // The fixture makes no BROMA folder, so the installation has to create it beside LYV.
  EXPECT_EQ(ReadHostFile(dir / "BROMA/BROMA.CFG"), kCard256);
  EXPECT_FALSE(std::filesystem::exists(dir / "LYV/LYV.CFG"));
}

TEST_F(SetupProgram, InstallsTheOneMegabyteFileWith512KbChosen) {
  // The second card needs 768 KB, raised to 1024, so the question offers sizes up to 1024 Kb.
  // Answer 2 means 512 KB: 640x480 in 256 colours takes 300 KB and stays, while 1024x768 takes 768
  // KB and is commented out with "# " before the unchanged line.
  const HaltResult result = Run("DOWN ENTER 2 ENTER");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(screen[1], "LYV/386 Setup utility");
  EXPECT_EQ(screen[3], "Video memory:");
  EXPECT_EQ(screen[5], "   1 - 256 Kb");
  EXPECT_EQ(screen[6], "   2 - 512 Kb");
  EXPECT_EQ(screen[7], "   3 - 1024 Kb");
  EXPECT_EQ(screen[8], "");
  EXPECT_EQ(screen[9], "How much memory does your video card have (1-3): 2");
  // 800x600 in 16 colours needs 58 KB a plane, 232 KB in all: it stays.
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"),
            "# a card file\r\n"
            "VESA BGR\r\n"
            "#\"Card one megabyte\r\n"
            "\r\n"
            "  640  480   16     80 $12 0\r\n"
            "  640  480  256    640 $4f02 $0101\r\n"
            "  800  600   16    100 $4f02 $0102\r\n"
            "#  1024  768  256   1024 $4f02 $0105\r\n");
}

TEST_F(SetupProgram, SixteenColourModesCountFourPlanes) {
  // The first mode makes the need 1024 KB, so that the question is asked. The second would fit
  // into 512 KB if only one plane were counted.
  WriteHostFile(dir / "LYV/CFG/ONE.CFG", "#\"Card one megabyte\r\n 1024 768 256 1024 $4f02 $0105\r\n 1280 1024 16 160 $4f02 $0106\r\n");
  Run("DOWN ENTER 2 ENTER");
  // 160 KB a plane, 640 KB in all, more than 512.
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"),
            "#\"Card one megabyte\r\n#  1024 768 256 1024 $4f02 $0105\r\n#  1280 1024 16 160 $4f02 $0106\r\n");
}

TEST_F(SetupProgram, TheMemoryQuestionTakesOnlyItsDigits) {
  // 4 is no choice and Enter needs one first; Esc ends without writing.
  const HaltResult result = Run("DOWN ENTER ENTER 4 ESC");
  EXPECT_EQ(result.exitCode, 0);
  // Neither the rejected 4 nor the early Enter leaves anything after the prompt; its trailing
  // space is trimmed away.
  EXPECT_EQ(screen[9], "How much memory does your video card have (1-3):");
  EXPECT_FALSE(std::filesystem::exists(dir / "LYV/LYV.CFG"));
}

TEST_F(SetupProgram, A256KbCardIsInstalledWithoutTheQuestion) {
  // The smallest size is the only choice for this card, so a single Enter on the list installs it
  // and the file is copied without a change.
  Run("ENTER");
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"), kCard256);
}

// The viewer reads C:\LYV\LYV.CFG before its own folder's file, so that file
// is the one to replace.
TEST_F(SetupProgram, WritesTheFileTheViewerReads) {
  // A second program folder, complete in itself, so that setup could just as well write there.
  testing_support::MakeHostDirectory(dir / "PROG/CFG");
  WriteHostFile(dir / "PROG/SETUP.MSG", kMessages);
  WriteHostFile(dir / "PROG/CFG/SMALL.CFG", kCard256);
  WriteHostFile(dir / "LYV/LYV.CFG", kCard1M);
  // Run always starts the program from C:\LYV, so this test sets up the PC itself.
  testing_support::VirtualPc pc("C=" + dir.path(), "ENTER");
  platform::dos::SetProgramPath("C:\\PROG\\SETUP.EXE");
  const HaltResult result = testing_support::RunUntilHalt(setup::RunSetup);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"), kCard256);
  EXPECT_FALSE(std::filesystem::exists(dir / "PROG/LYV.CFG"));
}

// The program folder is read-only while the drive's root is not: the file
// goes to C:\LYV\LYV.CFG (a tmpfs of its own, which only root may mount).
TEST_F(SetupProgram, AReadOnlyProgramFolderSendsTheFileToDriveC) {
  // Root may write to a directory in spite of its permission bits, so only a read-only mount makes
  // the folder refuse the file.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string prog = dir / "PROG";
  testing_support::MakeHostDirectory(prog);
  if (mount("tmpfs", prog.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs";
  // The folder is filled while the mount is still writable; the remount below comes after the last
  // write.
  testing_support::MakeHostDirectory(prog + "/CFG");
  WriteHostFile(prog + "/SETUP.MSG", kMessages);
  WriteHostFile(prog + "/CFG/SMALL.CFG", kCard256);
  // With C:\LYV gone, setup has to make the folder as well as the file.
  std::filesystem::remove_all(dir / "LYV");
  mount(nullptr, prog.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
  HaltResult result;
  {
    // The PC is confined to this block so that it is gone before the unmount; only the result is
    // needed afterwards.
    testing_support::VirtualPc pc("C=" + dir.path(), "ENTER");
    platform::dos::SetProgramPath("C:\\PROG\\SETUP.EXE");
    result = testing_support::RunUntilHalt(setup::RunSetup);
  }
  // Unmounted before the checks, and before the temporary directory is removed with the mount
  // point inside it.
  umount(prog.c_str());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"), kCard256);
}

// Takes the place of the rename that puts a finished file under its final name, and refuses each
// call whatever the names.
platform::dos::DosError FailingRename(std::string_view, std::string_view) { return platform::dos::kAccessDenied; }

TEST_F(SetupProgram, AFailedInstallKeepsTheOldConfiguration) {
  WriteHostFile(dir / "LYV/LYV.CFG", kCard256);
  // The hook is global, so it is put back directly after the run; otherwise later tests would fail
  // to write their files too.
  const auto saved = common::safeWriteRename;
  common::safeWriteRename = FailingRename;
  const HaltResult result = Run("DOWN ENTER 3 ENTER");
  common::safeWriteRename = saved;
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(ReadHostFile(dir / "LYV/LYV.CFG"), kCard256);
  // The exact list of names shows that no half-finished or temporary file stays behind.
  EXPECT_EQ(testing_support::HostNames(dir / "LYV"), (std::vector<std::string>{"CFG", "LYV.CFG", "SETUP.MSG"}));
}

// One way for setup to give up before it shows the list. The card file is written into the CFG
// folder, so a case with cards must also set cfgFolder.
struct FatalCase {
  const char* name;
  const char* messages;  // nullptr: no message file
  bool cfgFolder;
  const char* cards;     // one card file's contents, nullptr: none
  const char* console;
};

class SetupFatal : public SetupProgram, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(SetupFatal, EndsWith20AndTheText) {
  const FatalCase& c = GetParam();
  // The fixture has already filled the folder, so it is emptied and rebuilt from the case alone.
  std::filesystem::remove_all(dir / "LYV");
  testing_support::MakeHostDirectory(dir / "LYV");
  if (c.messages) WriteHostFile(dir / "LYV/SETUP.MSG", c.messages);
  if (c.cfgFolder) testing_support::MakeHostDirectory(dir / "LYV/CFG");
  if (c.cards) WriteHostFile(dir / "LYV/CFG/X.CFG", c.cards);
  // Esc on the list would end with 0, so the exit code 20 shows that the program stopped before it
  // got there.
  const HaltResult result = Run("ESC");
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(console, c.console);
  EXPECT_FALSE(std::filesystem::exists(dir / "LYV/LYV.CFG"));
}

// Numbers 0 to 100, each line well formed, so that only the number of lines can be refused. It is
// a named object because the case below keeps a pointer to its text.
const std::string kHundredOne = [] {
  std::string text;
  for (int i = 0; i < 101; ++i) text += std::to_string(i) + ":text\r\n";
  return text;
}();

// Comment and blank lines count towards the reported line number: the junk line is the fourth.
// 99999999999 does not fit in 32 bits and is reported like a number with a letter in it. With no
// text 0 in the file, the missing folder is reported by the placeholder. A card file without a
// title or without modes is not usable, and the VESA choice alone does not keep the program going.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupFatal,
    ::testing::Values(
        FatalCase{"NoMessageFile", nullptr, true, nullptr,
                  "*** Fatal error:\nFile C:\\LYV\\SETUP.MSG not found!!!\n"},
        FatalCase{"LineWithoutColon", "# texts\n\n0:a\njunk line\n", true, nullptr,
                  "*** Fatal error:\nMissing ':' in line 4 of C:\\LYV\\SETUP.MSG !!!\n"},
        FatalCase{"IllegalNumber", "0:a\nx1:b\n", true, nullptr,
                  "*** Fatal error:\nIllegal number in line 2 of C:\\LYV\\SETUP.MSG !!!\n"},
        FatalCase{"HugeNumber", "99999999999:b\n", true, nullptr,
                  "*** Fatal error:\nIllegal number in line 1 of C:\\LYV\\SETUP.MSG !!!\n"},
        FatalCase{"TooManyLines", kHundredOne.c_str(), true, nullptr,
                  "*** Fatal error:\nToo many lines in C:\\LYV\\SETUP.MSG !!!\n"},
        FatalCase{"NoCfgFolder", kMessages.c_str(), false, nullptr,
                  "The folder of prepared configuration files C:\\LYV\\CFG does not exist.\n"},
        FatalCase{"MissingNumbers", "5:x\n", false, nullptr, "[Text #0 missing!]\n"},
        FatalCase{"NoUsableCard", kMessages.c_str(), true, "# no title\r\n 640 480 16 80 $12 0\r\n",
                  "Reading the prepared configuration files...\n"
                  "The folder C:\\LYV\\CFG holds no usable configuration file.\n"},
        FatalCase{"JunkCard", kMessages.c_str(), true, "#\"Junk\r\n\x01\x02\xff junk\r\nVESA BGR\r\n",
                  "Reading the prepared configuration files...\n"
                  "The folder C:\\LYV\\CFG holds no usable configuration file.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupProgram, HugeNumbersInACardFileNeedTooMuchForAnyCard) {
  // 60000 bytes a line by 60000 lines is 3.6 billion bytes, too much for a signed 32-bit product.
  // The file must still be read and take its place in the sorted list, after "Card one megabyte".
  WriteHostFile(dir / "LYV/CFG/HUGE.CFG", "#\"Huge card\r\njunk\r\n 9 99999999999 256 70000 $4f02 $0101\r\n 640 60000 256 60000 1 2\r\n");
  Run("ESC");
  EXPECT_EQ(screen[10], "Card one megabyte");
  EXPECT_EQ(screen[11], "Huge card");
}

// The binary beside modescan and lyv, as delivered.
class SetupBinary : public ::testing::Test {
 protected:
  // Works on a copy of the build's folder, so that tests can remove or replace modescan without
  // harming the build. The viewer is copied separately from its own path, and a configuration left
  // in the build is deleted so that a file found later comes from this run.
  SetupBinary() {
    const std::filesystem::path bin = std::filesystem::path(SETUP_BINARY).parent_path();
    std::filesystem::copy(bin, dir.path(), std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(LYV_BINARY, dir / "lyv", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(dir / "LYV.CFG");
  }
  // Drive C is the copied folder itself, so setup finds its files in the root and writes LYV.CFG
  // there. The keys are handed over in the environment, and no window is opened.
  testing_support::RunResult Setup(const std::string& input) {
    return testing_support::RunProgramIn(dir / "setup", dir.path(), {},
                                         {{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_INPUT", input}, {"LYV_HOST", "headless"}});
  }
  TempDir dir;
};

TEST_F(SetupBinary, InstallsTheOneMegabyteCardAndTheViewerListsItsModes) {
  // Sorted by title: 1 MB, 2 MB, 256 KB, 4 MB, 512 KB, VESA.
  const auto result = Setup("ENTER 2 ENTER");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // Enter takes the first entry, the 1 MB card, and 2 stands for 512 KB: the 300 KB mode stays
  // active and the 768 KB mode is commented out.
  const std::string file = ReadHostFile(dir / "LYV.CFG");
  EXPECT_NE(file.find("#\"Virtual Super-VGA card, 1 MB\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n  640  480  256    640 $4f02 $0101\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n#  1024  768  256   1024 $4f02 $0105\r\n"), std::string::npos);
  // The viewer runs in the same folder with the same drive, so its list comes from the file just
  // written.
  const auto list = testing_support::RunProgramIn(dir / "lyv", dir.path(), {"/L"}, {{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_HOST", "headless"}});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  // Every mode line left uncommented, in order, and nothing else.
  std::string expected = "\n";
  int index = 0;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find("\r\n", start);
    const std::string line = file.substr(start, end - start);
    start = end + 2;
    // Mode lines are told by the $ of their register values. The $ test comes first, so an empty
    // line is passed over before its first character is read.
    if (line.find("$") == std::string::npos || line[0] == '#') continue;
    int width = 0, height = 0;
    char colours[8] = {};
    // The width limit of 7 leaves room for the closing zero in the 8-byte buffer.
    sscanf(line.c_str(), "%d %d %7s", &width, &height, colours);
    const std::string c = colours;
    const std::string name = c == "16" ? "16 colors" : c == "256" ? "256 colors" : c == "32k" ? "32K colors" : c == "64k" ? "64K colors" : "16M colors";
    char row[64];
    // The viewer numbers its modes from 0 and skips the commented ones, so the index advances only
    // for lines that are kept.
    snprintf(row, sizeof row, "Mode #%2d: %4dx%4d %s\n", index++, width, height, name.c_str());
    expected += row;
  }
  // At least four modes must have been collected; with none, the text searched for would be a bare
  // line end, which proves nothing.
  EXPECT_GT(index, 3);
  // The rows are searched for as one block, so a mode missing, added or out of order between them
  // makes the search fail.
  EXPECT_NE(list.out.find(expected), std::string::npos) << list.out;
}

TEST_F(SetupBinary, VesaRunsTheModeProbe) {
  // VESA is the last entry, so End reaches it however many card files were delivered. Enter then
  // starts modescan, whose result is the configuration checked below.
  const auto result = Setup("END ENTER");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string file = ReadHostFile(dir / "LYV.CFG");
  EXPECT_NE(file.find("#\"VESA configuration for \""), std::string::npos);
  EXPECT_NE(file.find("$4f02 $0101\r\n"), std::string::npos);
}

TEST_F(SetupBinary, AFailingModeProbeEndsWith20) {
  // A probe that ends with an error.
  std::filesystem::remove(dir / "modescan");
  WriteHostFile(dir / "modescan", "#!/bin/sh\nexit 20\n");
  // A newly written file is not executable, and the script could not be started without this.
  std::filesystem::permissions(dir / "modescan", std::filesystem::perms::owner_all);
  // The exit code of setup reports the failure of the probe; it must not end with 0 as after an
  // installation.
  EXPECT_EQ(Setup("END ENTER").exitCode, 20);
}

TEST_F(SetupBinary, AMissingModeProbeIsReported) {
  std::filesystem::remove(dir / "modescan");
  const auto result = Setup("END ENTER");
  // A probe that cannot be started gives the same exit code as one that fails, and the message on
  // the standard output tells the two apart.
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_NE(result.out.find("MODESCAN.EXE is missing."), std::string::npos) << result.out;
}

}  // namespace
