// The mode probe run in-process against cards described to the VESA BIOS,
// with drive C over a folder the test owns; and the modescan binary run as
// a user runs it.
#include "modescan/mode_probe.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/program.h"
#include "platform/video/video_bios.h"
#include "support/test_support.h"

namespace {

using platform::video::VesaDescription;
using platform::video::VesaModeDescription;
using testing_support::HaltResult;
using testing_support::ReadHostFile;
using testing_support::TempDir;

constexpr const char* kProgram = "C:\\MODESCAN.EXE";

// The lines every file has, with the creation line as "@".
std::string Header(const std::string& oem) {
  // Ends with a line end, so a test appends its expected VESA lines directly. The three standard
  // modes are part of it because they are written whatever the card offers.
  return "# LYV/386 / BROMA configuration file\r\n"
         "@\r\n"
         "\r\n"
         "VESA BGR      # perhaps RGB instead of BGR\r\n"
         "#'VESA local\r\n"
         "#\"VESA configuration for \"" + oem + "\"\r\n"
         "\r\n"
         "  320  200   16     40 $0d 0\r\n"
         "  640  480   16     80 $12 0\r\n"
         "  320  200  256    320 $13 0\r\n";
}

// Day and hour have no leading zero, minutes and seconds always two digits. It checks the form
// only, not whether the weekday fits the date.
const std::regex kCreationLine(
    "# created by MODESCAN on (Sun|Mon|Tue|Wed|Thu|Fri|Sat) ([1-9]|[12][0-9]|3[01])-"
    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9]{4}, ([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");

// The file with its creation line checked and turned into "@".
std::string WithoutDate(const std::string& file) {
  // The creation line is the second one, between the first two line ends.
  const size_t start = file.find("\r\n");
  // The search goes on only after a first hit: adding 2 to npos would wrap round to 1 and search
  // from near the start.
  const size_t end = start == std::string::npos ? start : file.find("\r\n", start + 2);
  // A file too short to have a creation line comes back unchanged, so the caller's comparison
  // fails and shows its content.
  if (end == std::string::npos) return file;
  const std::string line = file.substr(start + 2, end - start - 2);
  EXPECT_TRUE(std::regex_match(line, kCreationLine)) << line;
  // Keeps the first line end and the one after the creation line, so "@" stands on a line of its
  // own, as in Header.
  return file.substr(0, start + 2) + "@" + file.substr(end);
}

// Fields not set here, such as the granularity and the attributes, keep the defaults of
// VesaModeDescription. Colour sizes of 0 describe a mode without masks.
VesaModeDescription Mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits, uint16_t lineBytes,
                         uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0) {
  VesaModeDescription mode;
  mode.number = number;
  mode.width = width;
  mode.height = height;
  mode.bitsPerPixel = bits;
  mode.bytesPerLine = lineBytes;
  // The VESA memory models: 3 is planar, 4 packed pixel, 6 direct colour. Any depth other than 4
  // and 8 gets 6, also the 1 bit row.
  mode.memoryModel = bits == 4 ? 3 : bits == 8 ? 4 : 6;
  mode.redSize = red;
  mode.greenSize = green;
  mode.blueSize = blue;
  return mode;
}

// The version is hexadecimal with the major number in the high byte, so 0x0200 is 2.0.
VesaDescription Card(std::vector<VesaModeDescription> modes, uint16_t version = 0x0200,
                     std::string oem = "Test card") {
  VesaDescription card;
  card.version = version;
  card.oem = std::move(oem);
  card.modes = std::move(modes);
  return card;
}

// Runs the probe inside the test process. Start builds the virtual PC, Run describes the card and
// runs the probe until it halts, and the accessors then look at the console and the host folder.
// The folder lasts for the whole test, while a test with several rows replaces the PC for each of
// them.
class ModeProbe : public ::testing::Test {
 protected:
  // The card description belongs to the whole process, so it is saved here and put back in
  // TearDown for the next test.
  void SetUp() override { savedCard = platform::video::CurrentVesaDescription(); }
  void TearDown() override {
    pc.reset();
    platform::video::SetVesaDescription(savedCard);
  }

  // The virtual PC with drive C over the test's folder (and more drives
  // after it), the current directory C:\, and a script for the questions.
  void Start(const std::string& input = "", const std::string& moreDrives = "") {
    // The new PC is built before the assignment drops the old one, so tests that start again reset
    // pc first. moreDrives is appended as it stands and must bring its own separator, as in
    // ";D=...".
    pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path() + moreDrives, input);
    // Program path, drive and directory are set after the PC exists. A test that wants others must
    // change them after Start, or they are overwritten here.
    platform::dos::SetProgramPath(kProgram);
    ASSERT_EQ(platform::dos::SetCurrentDrive('C'), platform::dos::kOk);
    ASSERT_EQ(platform::dos::ChangeDirectory("C:\\"), platform::dos::kOk);
  }

  HaltResult Run(const VesaDescription& card, std::vector<std::string> arguments = {"C:\\VIDEO.CFG"}) {
    // Starts a PC only if the test has none, so drives, directories and scripted keys prepared
    // after an explicit Start stay in force.
    if (!pc) Start();
    platform::video::SetVesaDescription(card);
    // The program's name goes in front as argument zero, so an empty list means a run without
    // arguments.
    arguments.insert(arguments.begin(), kProgram);
    platform::SetArguments(arguments);
    return testing_support::RunUntilHalt(modescan::RunModeProbe);
  }

  // Needs a PC, so it may be called only after Start or Run.
  std::string Console() const { return pc->console; }
  std::string File(const std::string& name = "VIDEO.CFG") const { return ReadHostFile(dir / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  // Declared before pc and so destroyed after it: the folder behind drive C outlives the PC that
  // uses it.
  TempDir dir;
  std::unique_ptr<testing_support::VirtualPc> pc;
  VesaDescription savedCard;
};

TEST_F(ModeProbe, CardWithoutUsableModesGivesTheStandardModesOnly) {
  // The first mode is refused for its size, 640x400, the second for its 4/4/4 colours. Finding
  // nothing usable is no error: the file is still written and the exit code is 0.
  const HaltResult result = Run(Card({Mode(0x100, 640, 400, 8, 640), Mode(0x10D, 320, 200, 16, 640, 4, 4, 4)}));
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(WithoutDate(File()), Header("Test card"));
}

// line is written without its line end, which the test adds only when a line is expected.
struct ModeCase {
  const char* name;
  uint16_t version;
  VesaModeDescription mode;
  const char* line;  // "" when the mode is skipped
};

// Takes the mode by value and returns the changed copy, so it can wrap a Mode call inside a table
// row.
VesaModeDescription WithGranularity(VesaModeDescription mode, uint16_t granularityKb) {
  mode.granularityKb = granularityKb;
  return mode;
}

VesaModeDescription WithAttributes(VesaModeDescription mode, uint16_t attributes) {
  mode.attributes = attributes;
  return mode;
}

TEST_F(ModeProbe, EachModeIsWrittenOrSkippedByItsDescription) {
  // The masks, not the depth alone, decide the colours: 16 bits with 5/5/5 is 32k, with 5/6/5 it
  // is 64k, and other splits are skipped. Attributes 0x1A lack bit 0, supported, and 0x0B lacks
  // bit 4, graphics. Before 1.2 a standard number overrides the block's size and colours but not
  // its line length: 0101h described as 800x600 is written as 640 by 480 with 800 bytes. Number
  // 010Dh has no such entry and keeps its own size.
  const ModeCase cases[] = {
      {"4 bits", 0x0200, Mode(0x102, 800, 600, 4, 100), "  800  600   16    100 $4f02 $0102"},
      {"8 bits", 0x0200, Mode(0x101, 640, 480, 8, 640), "  640  480  256    640 $4f02 $0101"},
      {"15 bits 5/5/5", 0x0200, Mode(0x110, 640, 480, 15, 1280, 5, 5, 5), "  640  480  32k   1280 $4f02 $0110"},
      {"16 bits 5/5/5", 0x0200, Mode(0x110, 640, 480, 16, 1280, 5, 5, 5), "  640  480  32k   1280 $4f02 $0110"},
      {"16 bits 5/6/5", 0x0200, Mode(0x111, 640, 480, 16, 1280, 5, 6, 5), "  640  480  64k   1280 $4f02 $0111"},
      {"16 bits 4/4/4", 0x0200, Mode(0x111, 640, 480, 16, 1280, 4, 4, 4), ""},
      {"16 bits 6/5/5", 0x0200, Mode(0x111, 640, 480, 16, 1280, 6, 5, 5), ""},
      {"24 bits", 0x0200, Mode(0x112, 640, 480, 24, 1920, 8, 8, 8), "  640  480  16m   1920 $4f02 $0112 R"},
      {"32 bits 8/8/8", 0x0200, Mode(0x118, 1024, 768, 32, 4096, 8, 8, 8),
       " 1024  768  16m   4096 $4f02 $0118 R"},
      {"32 bits without masks", 0x0200, Mode(0x118, 1024, 768, 32, 4096), ""},
      {"1 bit", 0x0200, Mode(0x120, 640, 480, 1, 80), ""},
      {"640x400", 0x0200, Mode(0x100, 640, 400, 8, 640), ""},
      {"640x350", 0x0200, Mode(0x130, 640, 350, 4, 80), ""},
      {"4 KB granularity", 0x0200, WithGranularity(Mode(0x101, 640, 480, 8, 640), 4), ""},
      {"not supported", 0x0200, WithAttributes(Mode(0x101, 640, 480, 8, 640), 0x1A), ""},
      {"text mode", 0x0200, WithAttributes(Mode(0x101, 640, 480, 8, 640), 0x0B), ""},
      {"wide mode number", 0x0200, Mode(0x1F05, 1600, 1200, 8, 1600), " 1600 1200  256   1600 $4f02 $1f05"},
      // 0120h means 1.2: the block's sizes count.
      {"version 0120h", 0x0120, Mode(0x101, 800, 600, 8, 800), "  800  600  256    800 $4f02 $0101"},
      {"version 0102h", 0x0102, Mode(0x101, 800, 600, 8, 800), "  800  600  256    800 $4f02 $0101"},
      // Before 1.2 the standard numbers have the standard's sizes.
      {"version 0100h", 0x0100, Mode(0x101, 800, 600, 8, 800), "  640  480  256    800 $4f02 $0101"},
      {"version 0101h", 0x0101, Mode(0x106, 800, 600, 8, 320), " 1280 1024   16    320 $4f02 $0106"},
      {"version 0100h, 640x400 by number", 0x0100, Mode(0x100, 800, 600, 8, 800), ""},
      {"version 0100h, text mode by number", 0x0100, Mode(0x108, 800, 600, 8, 800), ""},
      {"version 0100h, other number", 0x0100, Mode(0x10D, 800, 600, 8, 800), "  800  600  256    800 $4f02 $010d"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh PC, but the folder stays, so every run replaces the file of the row
    // before.
    pc.reset();
    Start();
    const HaltResult result = Run(Card({c.mode}, c.version));
    EXPECT_EQ(result.exitCode, 0);
    // A skipped mode must leave no trace, so the whole file is then just the header.
    const std::string expected = Header("Test card") + (*c.line ? std::string(c.line) + "\r\n" : "");
    EXPECT_EQ(WithoutDate(File()), expected);
  }
}

TEST_F(ModeProbe, ModesAreWrittenInListOrder) {
  // 0103h comes before 0101h and must stay there, so the list is not sorted. The refused 0100h
  // between them leaves no gap, and 0112h shows that the depth comes from the description.
  const HaltResult result = Run(Card({
      Mode(0x103, 800, 600, 8, 800),
      Mode(0x100, 640, 400, 8, 640),
      Mode(0x101, 640, 480, 8, 640),
      Mode(0x112, 640, 480, 32, 2560, 8, 8, 8),
  }));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(WithoutDate(File()), Header("Test card") +
                                     "  800  600  256    800 $4f02 $0103\r\n"
                                     "  640  480  256    640 $4f02 $0101\r\n"
                                     "  640  480  16m   2560 $4f02 $0112 R\r\n");
}

TEST_F(ModeProbe, OemTextIsCleanedAndCut) {
  const struct {
    std::string oem;
    std::string described;
  } cases[] = {
      {"761295520", "761295520 (ATI)"},
      {"761295521", "761295521"},
      {"Tab\there\x1F", "Tab here "},
      {"", ""},
      {std::string(100, 'x'), std::string(80, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oem);
    pc.reset();
    Start();
    EXPECT_EQ(Run(Card({}, 0x0200, c.oem)).exitCode, 0);
    EXPECT_EQ(WithoutDate(File()), Header(c.described));
  }
}

TEST(ModeProbeText, CreationLine) {
  // The fields run from year down to hundredths, then the weekday with Sunday as 0. The
  // hundredths, 99 in one row, must not show in the line.
  const struct {
    platform::dos::DosDateTime when;
    const char* line;
  } cases[] = {
      {{1997, 1, 5, 9, 5, 7, 0, 0}, "# created by MODESCAN on Sun 5-Jan-1997, 9:05:07"},
      {{2024, 12, 31, 23, 59, 0, 99, 2}, "# created by MODESCAN on Tue 31-Dec-2024, 23:59:00"},
      {{2000, 1, 1, 0, 0, 59, 0, 6}, "# created by MODESCAN on Sat 1-Jan-2000, 0:00:59"},
      {{1995, 6, 15, 12, 30, 45, 0, 4}, "# created by MODESCAN on Thu 15-Jun-1995, 12:30:45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modescan::CreationLine(c.when), c.line);
    // Also tests the pattern itself, on which the file tests rely when they replace the creation
    // line.
    EXPECT_TRUE(std::regex_match(modescan::CreationLine(c.when), kCreationLine)) << c.line;
  }
}

TEST(ModeProbeText, ModeLines) {
  // Width, height and colours take five columns each and the line length seven. A standard mode
  // has two hexadecimal digits and a closing 0, a VESA mode four digits after $4f02, in lower
  // case.
  EXPECT_EQ(modescan::StandardModeLine(320, 200, "16", 40, 0x0D), "  320  200   16     40 $0d 0");
  EXPECT_EQ(modescan::VesaModeLine(640, 480, "256", 640, 0x101), "  640  480  256    640 $4f02 $0101");
  // The widest values: 12345 fills its column completely and 65535 still leaves two spaces before
  // it.
  EXPECT_EQ(modescan::VesaModeLine(12345, 1, "64k", 65535, 0xABCD), "12345    1  64k  65535 $4f02 $abcd");
}

TEST_F(ModeProbe, BadSignatureAsksWhetherToGoOn) {
  // Keys other than y and n are passed over without an echo, and a lower-case answer is echoed as
  // a capital. No ends the run with exit code 1 and without a file; yes goes on as with a good
  // signature.
  const struct {
    const char* keys;
    int exitCode;
    const char* answer;
  } cases[] = {
      {"N", 1, "N"},
      {"x ENTER n", 1, "N"},
      {"Y", 0, "Y"},
      {"q y", 0, "Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    pc.reset();
    // The folder is shared by the rows, so a file from an earlier one would upset the check
    // whether this run wrote any.
    std::filesystem::remove(dir / "VIDEO.CFG");
    Start(c.keys);
    VesaDescription card = Card({Mode(0x101, 640, 480, 8, 640)});
    card.signature = "VBE2";
    const HaltResult result = Run(card);
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(Console(), std::string("Illegal VESA signature \"VBE2\"!  Continue anyway (y/n)? ") + c.answer + "\n");
    EXPECT_EQ(Exists("VIDEO.CFG"), c.exitCode == 0);
  }
  // The last row answered yes, so its file is still there to compare.
  EXPECT_EQ(WithoutDate(File()), Header("Test card") + "  640  480  256    640 $4f02 $0101\r\n");
}

TEST_F(ModeProbe, NoVesaBios) {
  VesaDescription card = Card({Mode(0x101, 640, 480, 8, 640)});
  // The missing BIOS outweighs the modes still listed: the probe asks nothing, writes nothing and
  // ends with exit code 1.
  card.present = false;
  const HaltResult result = Run(card);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Console(), "VESA graphics support not detected.\n");
  EXPECT_FALSE(Exists("VIDEO.CFG"));
}

// Compared whole with the console, so a change to the program's text must be made here too.
const char* const kUsage =
    "Usage:  MODESCAN [config file]\n"
    "\n"
    "This program checks for the presence of a VESA BIOS extension and creates an\n"
    "appropritae CFG file for LYV/386 and BROMA/386.\n";

TEST_F(ModeProbe, CommandLineErrors) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"/?"}, kUsage},
      {{"A", "B"}, kUsage},
      {{"/?", "C:\\X"}, kUsage},
      {{"/x"}, "Illegal command line option \"/x\"!\n"},
      {{"/Video.cfg"}, "Illegal command line option \"/Video.cfg\"!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    pc.reset();
    Start();
    const HaltResult result = Run(Card({}), c.arguments);
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.exitCode, 20);
    EXPECT_EQ(Console(), c.message);
  }
  // Checked once after all rows, since the folder is shared: none of the refused command lines may
  // have left a file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ModeProbe, TargetFromTheArgument) {
  const struct {
    const char* argument;
    const char* hostFile;
  } cases[] = {
      {"C:\\NEW\\MY", "NEW/MY.CFG"},
      {"c:\\low\\case.txt", "LOW/CASE.TXT"},
      {"PLAIN", "PLAIN.CFG"},
      {"C:\\NEW\\..\\UP", "UP.CFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    pc.reset();
    Start();
    const HaltResult result = Run(Card({}), {c.argument});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(WithoutDate(File(c.hostFile)), Header("Test card"));
  }
}

TEST_F(ModeProbe, TargetWithoutArgument) {
  // No BROMA.EXE beside the program: LYV in the current directory.
  testing_support::MakeHostDirectory(dir / "PICS");
  Start();
  // Comes after Start, which sets C:\. Run then finds a PC and leaves the directory alone.
  ASSERT_EQ(platform::dos::ChangeDirectory("C:\\PICS"), platform::dos::kOk);
  EXPECT_EQ(Run(Card({}), {}).exitCode, 0);
  EXPECT_TRUE(Exists("PICS/LYV.CFG"));

  // BROMA.EXE beside the program: BROMA's own directory, created.
  testing_support::MakeHostDirectory(dir / "TOOLS");
  // An empty file is enough, because only its presence counts.
  testing_support::WriteHostFile(dir / "TOOLS/BROMA.EXE", "");
  pc.reset();
  Start();
  // Set after Start, which would put the usual path back. The target is C:\BROMA\BROMA.CFG, not a
  // file in TOOLS.
  platform::dos::SetProgramPath("C:\\TOOLS\\MODESCAN.EXE");
  EXPECT_EQ(Run(Card({}), {}).exitCode, 0);
  EXPECT_EQ(WithoutDate(File("BROMA/BROMA.CFG")), Header("Test card"));
}

TEST_F(ModeProbe, TargetOnAnUnwritableDriveMovesToDriveC) {
  // Drive D points to a host folder that does not exist, so nothing can be written there. The file
  // then goes to C:\LYV\LYV.CFG, and that directory is created too.
  Start("", ";D=" + (dir / "missing"));
  ASSERT_EQ(platform::dos::SetCurrentDrive('D'), platform::dos::kOk);
  EXPECT_EQ(Run(Card({}), {}).exitCode, 0);
  EXPECT_EQ(WithoutDate(File("LYV/LYV.CFG")), Header("Test card"));
}

TEST_F(ModeProbe, FileErrors) {
  // A directory under the very name of the target, so that opening it as a file must fail.
  testing_support::MakeHostDirectory(dir / "TAKEN.CFG");
  const struct {
    const char* argument;
    std::string message;
  } cases[] = {
      {"C:\\A\\B\\MY", "Can't create directory \"C:\\A\\B\"!\n"},
      {"E:\\MY", "Can't open file \"E:\\MY.CFG\"!\n"},
      {"C:\\TAKEN", "Can't open file \"C:\\TAKEN.CFG\"!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    pc.reset();
    Start();
    const HaltResult result = Run(Card({}), {c.argument});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.exitCode, 20);
    EXPECT_EQ(Console(), c.message);
  }
  // The failed path must not leave its first half behind.
  EXPECT_FALSE(Exists("A"));
}

// An existing file that is no configuration (by its extension) is never
// replaced: the open error, exit code 20. An existing configuration is
// replaced whole, and nothing else is left in its folder.
TEST_F(ModeProbe, ReplacesConfigurationsOnly) {
  testing_support::WriteHostFile(dir / "PHOTO.JPG", "a photo");
  testing_support::WriteHostFile(dir / "VIDEO.CFG", "the old configuration");
  Start();
  // Both runs use the same PC, so the console is compared right after the first one.
  HaltResult result = Run(Card({}), {"C:\\PHOTO.JPG"});
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(Console(), "Can't open file \"C:\\PHOTO.JPG\"!\n");
  EXPECT_EQ(File("PHOTO.JPG"), "a photo");
  result = Run(Card({}), {"C:\\VIDEO.CFG"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(WithoutDate(File()), Header("Test card"));
  EXPECT_EQ(testing_support::HostNames(dir.path()), (std::vector<std::string>{"PHOTO.JPG", "VIDEO.CFG"}));
}

TEST(ModeProbeProgram, WritesTheVirtualCardsModes) {
  TempDir dir;
  // Starts the built binary as a process of its own. It gets its drive through the environment and
  // uses its own virtual card, so the test fixes the form of the lines and one well-known mode,
  // not the full list.
  const auto result =
      testing_support::RunProgramBinary(MODESCAN_BINARY, {"C:\\OUT\\VIDEO"}, {{"LYV_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const std::string file = ReadHostFile(dir / "OUT/VIDEO.CFG");
  const std::string header = "# LYV/386 / BROMA configuration file\r\n";
  ASSERT_EQ(file.substr(0, header.size()), header);
  std::istringstream lines(file);
  std::string line;
  int vesaModes = 0;
  // getline removes only the line feed, so the pattern has to end with the carriage return.
  const std::regex vesaLine("[ 0-9]{5}[ 0-9]{5}(   16|  256|  32k|  64k|  16m)[ 0-9]{7} \\$4f02 \\$[0-9a-f]{4}( R)?\r");
  while (std::getline(lines, line)) {
    // Passes over the header and the standard modes, which do not carry $4f02.
    if (line.find("$4f02") == std::string::npos) continue;
    EXPECT_TRUE(std::regex_match(line, vesaLine)) << line;
    ++vesaModes;
  }
  // Without this a file with no VESA lines would pass, as the loop would have checked nothing.
  EXPECT_GT(vesaModes, 0);
  EXPECT_NE(file.find("  640  480  256    640 $4f02 $0101\r\n"), std::string::npos);
}

// A disk that fills up while the file is written: the working
// configuration stays as it was and no temporary file is left (a tmpfs of
// its own, which only root may mount).
TEST(ModeProbeProgram, AFullDiskKeepsTheWorkingConfiguration) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  testing_support::MakeHostDirectory(dir / "small");
  const std::string small = dir / "small";
  // Even root may be refused a mount, for example in a container, so that skips the test instead
  // of failing it.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs";
  const std::string old = "VESA BGR\r\n  640  480   16     80 $12 0\r\n  640  480  256    640 $4f02 $0101\r\n";
  testing_support::WriteHostFile(small + "/LYV.CFG", old);
  // Fill what is left.
  {
    std::FILE* filler = std::fopen((small + "/FILLER").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    // Flushing after every block matters: fwrite alone may only fill the buffer and report success
    // on a full disk. The first short write or failed flush ends the loop.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const auto result =
      testing_support::RunProgramBinary(MODESCAN_BINARY, {"C:\\LYV.CFG"}, {{"LYV_DRIVES", "C=" + small}});
  // Names and content are read before the unmount, because a tmpfs loses its files with it.
  const std::vector<std::string> names = testing_support::HostNames(small);
  const std::string kept = ReadHostFile(small + "/LYV.CFG");
  // Unmounted before the checks and before dir goes, since a folder with a file system mounted on
  // it cannot be removed.
  umount(small.c_str());
  EXPECT_EQ(result.exitCode, 20) << result.out << result.err;
  // The message is the one for a failed write, not for a failed open: the run got past opening a
  // file and failed only on its content.
  EXPECT_EQ(result.out, "Can't write to file \"C:\\LYV.CFG\"!\n");
  EXPECT_EQ(kept, old);
  EXPECT_EQ(names, (std::vector<std::string>{"FILLER", "LYV.CFG"}));
}

}  // namespace
