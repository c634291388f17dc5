// The video configuration file: accepted lines -> the mode table, and every
// format error -> its message with the line number (or the command error).
#include "viewer/startup/video_config.h"

#include <gtest/gtest.h>

#include "platform/dos/environment.h"
#include "support/test_support.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

using testing_support::RunUntilHalt;
using testing_support::WriteHostFile;

// Reads video configuration files and checks the shared videoConfiguration record, or the report
// and exit code. A file starts with a driver name and byte order, followed by mode lines that fill
// the mode table. ReadVideoConfigFile parses a given path, FindUiModes then picks the modes for
// the user interface from the table, and ReadVideoConfiguration starts from run.cfgFileName and
// locates the file itself. Errors tied to a line name its number; errors of the file as a whole
// use the command error form.
const std::string kUiModes = "640 480 16 80 $12 0\n640 480 256 640 $4f02 $101\n";

// The configurations name VESA as their driver, so SetUp puts VESA.DRV into the program's folder,
// where the driver search finds it.
class VideoConfig : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  void SetUp() override {
    testing_support::MakeHostDirectory(dir / "LYV");
    platform::dos::SetProgramPath("C:\\LYV\\LYV.EXE");
    WriteHostFile(dir / "LYV/VESA.DRV", testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV"));
  }

  // Two names are passed: the full path appears in reports about a line, and the short name in the
  // report that the file cannot be found.
  testing_support::HaltResult Read(const std::string& contents) {
    WriteHostFile(dir / "LYV/TEST.CFG", contents);
    pc.console.clear();
    return RunUntilHalt([] { ReadVideoConfigFile("C:\\LYV\\TEST.CFG", "TEST.CFG"); });
  }
};

// A mode line holds width, height, colours, bytes per line, the ax and bx values and an optional
// item of flag letters. Numbers may be decimal or, after $, hexadecimal: $640 is 1600, the two
// bytes per pixel of an 800 pixel line.
TEST_F(VideoConfig, ModeLinesFillTheTable) {
  ASSERT_FALSE(Read("# comment\n\nvesa bgr ; a comment\n"
                    "640 480 16 80 $12 0\n"
                    "640 480 64k 1280 $4f02 $0111\n"
                    "  640\t480 16m 1920 $4f02 $0112 r   # truecolor\n"
                    "800 600 32K $640 $4F02 $113 CD\n"
                    "320 200 4 40 13 0 MH34\n")
                   .halted);
  const auto& c = videoConfiguration;
  // This is the index of the last mode, not a count: five mode lines give 4. The test stops here
  // if it is wrong, as the checks below read those entries.
  ASSERT_EQ(c.lastModeIndex, 4);
  EXPECT_TRUE(c.byteOrderBgr);
  const VideoMode& m0 = c.videoModeTable[0];
  // Comparing the fields as one vector shows the whole entry when a single field is wrong.
  EXPECT_EQ(std::vector<int>({m0.width, m0.height, m0.colourClass, m0.lineBytes, m0.biosAx, m0.biosBx, m0.modeFlags}),
            std::vector<int>({640, 480, 1, 80, 0x12, 0, 0}));
  // The colour classes are the ones the options file uses: 64k is 5 and 16m is 6.
  EXPECT_EQ(c.videoModeTable[1].colourClass, 5);
  EXPECT_EQ(c.videoModeTable[2].colourClass, 6);
  EXPECT_EQ(c.videoModeTable[2].modeFlags, 0x08);
  EXPECT_EQ(c.videoModeTable[3].lineBytes, 0x640);
  EXPECT_EQ(c.videoModeTable[3].modeFlags, 0x01);  // D is accepted and ignored
  // Flag letters are written together as one item, and each adds its bit, so MH34 gives 0x36.
  EXPECT_EQ(c.videoModeTable[4].modeFlags, 0x02 | 0x04 | 0x10 | 0x20);
  EXPECT_EQ(ModeListLine(0), "Mode # 0:  640x 480 16 colors");
  EXPECT_EQ(ModeListLine(2), "Mode # 2:  640x 480 16M colors");
}

// Contents are std::string rather than a plain pointer because most rows are put together from the
// driver line and a mode line.
struct CfgError {
  std::string contents;
  int line;
  std::string message;
};

TEST_F(VideoConfig, FormatErrorsNameTheirLine) {
  const std::string driver = "VESA BGR\n";
  // Flags separated by a blank count as two items, which makes "C D" an error of number rather
  // than of option. Quoted items are in upper case, so "8x" is reported as "8X".
  const CfgError cases[] = {
      {"VESA\n", 1, "Illegal number of items (1).  2 items expected."},
      {"\n#x\nVESA BGR EXTRA\n", 3, "Illegal number of items (3).  2 items expected."},
      {"VERYLONGNAME BGR\n", 1, "SVGA driver name too long (\"VERYLONGNAME\")."},
      {"VESA BRG\n", 1, "Unknown byte order \"BRG\"."},
      {driver + "640 480 16 80 $12\n", 2, "Illegal number of items (5).  6 or 7 items expected."},
      {driver + "640 480 16 80 $12 0 C D\n", 2, "Illegal number of items (8).  6 or 7 items expected."},
      {driver + "64O 480 16 80 $12 0\n", 2, "Illegal width \"64O\"."},
      {driver + "640 4.8 16 80 $12 0\n", 2, "Illegal height \"4.8\"."},
      {driver + "640 480 12 80 $12 0\n", 2, "Illegal color specification \"12\"."},
      {driver + "640 480 16 8x $12 0\n", 2, "Illegal line size \"8X\"."},
      {driver + "640 480 16 80 $1G 0\n", 2, "Illegal ax value \"$1G\"."},
      {driver + "640 480 16 80 $12 -\n", 2, "Illegal bx value \"-\"."},
      {driver + "640 480 16 80 $12 0 X\n", 2, "Unknown option \"X\"."},
  };
  for (const auto& c : cases) {
    auto result = Read(c.contents);
    EXPECT_EQ(result.exitCode, 20) << c.message;
    EXPECT_EQ(pc.console, "\n*** Error in line " + std::to_string(c.line) + " of C:\\LYV\\TEST.CFG:\n" + c.message + "\n");
  }
}

TEST_F(VideoConfig, FortyModesAtMost) {
  std::string contents = "VESA BGR\n";
  for (int i = 0; i < 40; ++i) contents += "640 480 16 80 $12 0\n";
  EXPECT_FALSE(Read(contents).halted);
  auto result = Read(contents + "640 480 16 80 $12 0\n");
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(pc.console, "\n*** Error in line 42 of C:\\LYV\\TEST.CFG:\nToo many video modes (40 maximum).\n");
}

TEST_F(VideoConfig, FileErrorsAreCommandErrors) {
  // A driver line alone is not enough: without a mode line the file is refused just like an empty
  // one.
  for (const std::string contents : {"", "# only comments\n", "VESA RGB\n"}) {
    auto result = Read(contents);
    EXPECT_EQ(result.exitCode, 20);
    EXPECT_EQ(pc.console, "\n*** Error:\nNo video modes defined in C:\\LYV\\TEST.CFG.\nType \"LYV /?\" for help.\n");
  }
  pc.console.clear();
  auto result = RunUntilHalt([] { ReadVideoConfigFile("C:\\LYV\\NONE.CFG", "NONE.CFG"); });
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(pc.console, "\n*** Error:\n#2: Can't find NONE.CFG.\nType \"LYV /?\" for help.\n");
}

// The table holds 640x480x16 at 0 and 3, 640x480x256 at 1 and 640x400x256 at 2. uiMode follows
// INTERFACE_256_COLORS, so it changes from 3 to 1 when the option is set.
TEST_F(VideoConfig, InterfaceModes) {
  ASSERT_FALSE(Read("VESA BGR\n" + kUiModes + "640 400 256 640 $4f02 $100\n640 480 16 80 $12 0\n").halted);
  FindUiModes();
  EXPECT_EQ(videoConfiguration.uiMode16, 3);  // the last one wins
  EXPECT_EQ(videoConfiguration.uiMode256, 1);
  EXPECT_EQ(videoConfiguration.textWindowMode, 2);
  EXPECT_EQ(videoConfiguration.uiMode, 3);
  options.INTERFACE_256_COLORS = true;
  FindUiModes();
  EXPECT_EQ(videoConfiguration.uiMode, 1);

  ASSERT_FALSE(Read("VESA BGR\n640 480 256 640 $4f02 $101\n").halted);
  // The option is still on from the step above. It has to be off here, or finding it on afterwards
  // would prove nothing.
  options.INTERFACE_256_COLORS = false;
  FindUiModes();
  EXPECT_TRUE(options.INTERFACE_256_COLORS);  // switched to the kind there is
  // Without a 640x400 mode the text window uses the 640x480 mode at index 0.
  EXPECT_EQ(videoConfiguration.textWindowMode, 0);

  // Neither size is 640x480. The file still reads without an error, so the lack of an interface
  // mode comes to light in FindUiModes.
  ASSERT_FALSE(Read("VESA BGR\n800 600 16 100 $4f02 $102\n640 350 16 80 $10 0\n").halted);
  pc.console.clear();
  auto result = RunUntilHalt(FindUiModes);
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(pc.console,
            "\n*** Error:\nVideo mode for user interface (640x480x16 or 640x480x256)\nnot defined in CFG file.\n"
            "Type \"LYV /?\" for help.\n");
}

TEST_F(VideoConfig, LocatingTheFile) {
  WriteHostFile(dir / "LYV/LYV.CFG", "VESA BGR\n" + kUiModes);
  run.cfgFileName = "LYV.CFG";
  ASSERT_FALSE(RunUntilHalt(ReadVideoConfiguration).halted);
  EXPECT_EQ(videoConfiguration.path, "C:\\LYV\\LYV.CFG");
  testing_support::MakeHostDirectory(dir / "CARDS");
  WriteHostFile(dir / "CARDS/S3.CFG", "VESA RGB\n" + kUiModes);
  run.cfgFileName = "C:\\CARDS\\S3.CFG";
  ASSERT_FALSE(RunUntilHalt(ReadVideoConfiguration).halted);
  EXPECT_EQ(videoConfiguration.path, "C:\\CARDS\\S3.CFG");
  // The two files differ in byte order, so this shows that the contents of the second replaced
  // those of the first.
  EXPECT_FALSE(videoConfiguration.byteOrderBgr);
}

// The name of /F or CFG= is looked up in C:\LYV first, then in the
// program's folder; a name with '/' is a path as one with '\' is.
TEST_F(VideoConfig, TheNamedFileIsTheOneRead) {
  testing_support::MakeHostDirectory(dir / "BIN");
  // Moves the program out of C:\LYV, so that the two folders searched are different and their
  // order can be seen.
  platform::dos::SetProgramPath("C:\\BIN\\LYV.EXE");
  // The driver is needed here as well: C:\CARDS has none, and the program's folder is now BIN.
  WriteHostFile(dir / "BIN/VESA.DRV", testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV"));
  // The default file is present in all cases, so falling back to it would show as a wrong path.
  WriteHostFile(dir / "LYV/LYV.CFG", "VESA BGR\n" + kUiModes);
  WriteHostFile(dir / "LYV/MY.CFG", "VESA RGB\n" + kUiModes);
  WriteHostFile(dir / "BIN/OWN.CFG", "VESA RGB\n" + kUiModes);
  testing_support::MakeHostDirectory(dir / "CARDS");
  WriteHostFile(dir / "CARDS/S3.CFG", "VESA RGB\n" + kUiModes);
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"MY.CFG", "C:\\LYV\\MY.CFG"},
      {"OWN.CFG", "C:\\BIN\\OWN.CFG"},
      {"LYV.CFG", "C:\\LYV\\LYV.CFG"},
      {"C:/CARDS/S3.CFG", "C:/CARDS/S3.CFG"},
  };
  // The path is compared as spelled: the name with forward slashes is kept and not rewritten with
  // backslashes.
  for (const auto& c : cases) {
    run.cfgFileName = c.name;
    ASSERT_FALSE(RunUntilHalt(ReadVideoConfiguration).halted) << c.name << pc.console;
    EXPECT_EQ(videoConfiguration.path, c.path) << c.name;
  }
}

// Listing ends the program through the same halt as an error, but with exit code 0. Width and
// height are padded to four places, so 640 has an extra blank and 1024 has none.
TEST_F(VideoConfig, ListModesPrintsAndEnds) {
  WriteHostFile(dir / "LYV/LYV.CFG", "VESA BGR\n" + kUiModes + "1024 768 16m 3072 $4f02 $118 R\n");
  run.listModes = true;
  auto result = RunUntilHalt(ReadVideoConfiguration);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(pc.console,
            "\nMode # 0:  640x 480 16 colors\nMode # 1:  640x 480 256 colors\nMode # 2: 1024x 768 16M colors\n");
}

}  // namespace
}  // namespace viewer
