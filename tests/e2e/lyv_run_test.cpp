// The lyv binary run as a user runs it, under the headless host with drive C
// over a folder the test owns.
#include <csignal>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testing_support::RunLyv;
using testing_support::TempDir;
using testing_support::WriteHostFile;

class LyvRun : public ::testing::Test {
 protected:
  TempDir dir;
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};

  testing_support::RunResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"/I-"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunLyv(all, env);
  }
};

TEST_F(LyvRun, HelpPrintsBannerAndUsage) {
  auto result = RunLyv({"/?"}, env);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("1.6c"), std::string::npos);
  EXPECT_NE(result.out.find("\nUsage:   LYV [<options>] [<filename>[.JPG] ...]\n"), std::string::npos);
  EXPECT_NE(result.out.find("\nVideo card/modes are defined in LYV.CFG (same directory as LYV.EXE).\n"),
            std::string::npos);
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
}

struct ErrorRun {
  std::vector<std::string> arguments;
  std::string message;
};

TEST_F(LyvRun, MalformedOptionsEndWithTheirMessage) {
  const ErrorRun cases[] = {
      {{"/S256"}, "Illegal slideshow delay \"256\"."},
      {{"/X5"}, "Syntax error (5), must be: /X<left>-<right>."},
      {{"/40"}, "Unknown command line option \"/40\"."},
      {{"/Q", "/S1000"}, "Unknown command line option \"/Q\"."},
      {{"/X0-39"}, "Files must be specified when using /X/Y options."},
  };
  for (const auto& c : cases) {
    auto result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 20) << c.message;
    EXPECT_EQ(result.out, "\n*** Error:\n" + c.message + "\nType \"LYV /?\" for help.\n");
  }
}

TEST_F(LyvRun, MalformedIniLineNamesItsLine) {
  WriteHostFile(dir / "MY.INI", "READY_BEEP=ON\n\nFIT_TO_SCREEN=perhaps\n");
  auto result = RunLyv({"/Imy"}, env);
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(result.out,
            "\n*** Error in line 3 of MY.INI:\nUnknown option \"PERHAPS\" (\"On\" or \"Off\" expected).\n");
}

TEST_F(LyvRun, ListFiles) {
  EXPECT_EQ(Run({"/@missing.lst"}).exitCode, 20);
  // The batch goes on after the missing list: the next file is tried (and not shown).
  EXPECT_EQ(Run({"/@missing.lst", "x.jpg"}).exitCode, 5);
  EXPECT_EQ(Run({"x.jpg", "/@missing.lst"}).exitCode, 20);
  WriteHostFile(dir / "SHOW.LST", "*SLD slideshow header\n/S5\n\nA.JPG\n");
  EXPECT_EQ(Run({"/@show.lst"}).exitCode, 5);
  WriteHostFile(dir / "EMPTY.LST", "*SLD\n/ignored\n");
  EXPECT_EQ(Run({"/@empty.lst"}).exitCode, 0);
}

TEST_F(LyvRun, WildcardOverNonImagesIsNotShown) {
  WriteHostFile(dir / "README.TXT", "text");
  WriteHostFile(dir / "NOTES.TXT", "more text");
  EXPECT_EQ(Run({"C:\\*.TXT"}).exitCode, 5);
  EXPECT_EQ(Run({"*.NONE"}).exitCode, 0);  // nothing matched, nothing failed
}

// Every file of the batch that is not shown is named on standard error with
// its reason, one line each; the screen and the exit code stay as they were.
TEST_F(LyvRun, FilesNotShownAreNamedWithTheirReason) {
  const std::string photo = testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg");
  std::string progressive = photo;
  progressive[0x9F] = static_cast<char>(0xC6);  // the frame marker: SOF6, differential progressive
  testing_support::MakeHostDirectory(dir / "PICS");
  WriteHostFile(dir / "PICS/PROG.JPG", progressive);
  WriteHostFile(dir / "PICS/PHOTO.JPG", photo);
  WriteHostFile(dir / "NOTE.TXT", "text");
  WriteHostFile(dir / "F.LST", "PICS\\GONE.JPG\r\n");
  env["LYV_INPUT"] = "ENTER";
  auto result = Run({"/3", "C:\\PICS\\X.JPG", "note.txt", "pics/prog.jpg", "/@F.LST", "C:\\PICS\\PHOTO.JPG"});
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.err,
            "lyv: C:\\PICS\\X.JPG: no such file\n"
            "lyv: C:\\NOTE.TXT: not an image\n"
            "lyv: C:\\PICS\\PROG.JPG: progressive JPEG is not supported\n"
            "lyv: C:\\PICS\\GONE.JPG: no such file\n");
  // A name typed at the prompt that does not exist only beeps; one that
  // exists and is no image is named as well.
  env["LYV_INPUT"] = "f TYPE:note.txt ENTER";
  result = Run({"/3", "C:\\PICS\\PHOTO.JPG"});
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.err, "lyv: C:\\NOTE.TXT: not an image\n");
}

TEST_F(LyvRun, LongHostNamesAreReachableByTheirAlias) {
  WriteHostFile(dir / "my image list.lst", "picture.jpeg\n");
  WriteHostFile(dir / "picture.jpeg", "not really a picture");
  EXPECT_EQ(Run({"/@MYI~3W9X.LST"}).exitCode, 5);
  EXPECT_EQ(Run({"/@NOSUCH~1.LST"}).exitCode, 20);
}

TEST_F(LyvRun, HostPathArgumentsBecomeDosPaths) {
  WriteHostFile(dir / "A.TXT", "x");
  EXPECT_EQ(Run({dir / "A.TXT"}).exitCode, 5);
  env["LYV_INPUT"] = "ALT+X";
  EXPECT_EQ(Run({dir.path() + "/"}).exitCode, 0);  // a directory: the directory screen
}

TEST_F(LyvRun, ProcessorBelowA386) {
  env["LYV_CPU"] = "2";
  auto result = Run({"x.jpg"});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.out, "This program needs a 386SX/386DX processor or better.\n");
}

TEST_F(LyvRun, NotEnoughConventionalMemory) {
  env["LYV_CONV_KB"] = "60";
  auto result = Run({"x.jpg"});
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(result.out, "Fatal error:\nNot enough conventional memory.\nProgram execution aborted.\n");
}

TEST_F(LyvRun, MissingStartDirectoryWaitsForAKey) {
  WriteHostFile(dir / "D.INI", "DEFAULT_DIRECTORY=C:\\GONE\n");
  env["LYV_INPUT"] = "SPACE";
  auto result = Run({"/Id", "x.jpg"});
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_NE(result.out.find("Directory \"C:\\GONE\" does not exist.\n<<< Press any key to continue. >>>\n"),
            std::string::npos);
  // Without a key to give, the run ends when the script is used up.
  env.erase("LYV_INPUT");
  result = Run({"/Id", "x.jpg"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("used up"), std::string::npos);
}

TEST_F(LyvRun, ClearScreenAndKeepImage) {
  EXPECT_EQ(Run({"/c"}).exitCode, 0);
  EXPECT_EQ(Run({"/K", "a.jpg", "b.jpg"}).exitCode, 5);
}

}  // namespace

namespace {

TEST(LyvSignals, SigtermEndsTheRunThroughItsExitProcedures) {
  // After the start-directory warning the program runs a slideshow of a
  // long list; virtual time skips from image to image, so the run is busy
  // showing images when the signal comes.
  TempDir dir;
  WriteHostFile(dir / "D.INI", "DEFAULT_DIRECTORY=C:\\GONE\n");
  WriteHostFile(dir / "PHOTO.JPG", testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg"));
  std::string list;
  for (int i = 0; i < 200000; ++i) list += "C:\\PHOTO.JPG\r\n";
  WriteHostFile(dir / "LIST.TXT", list);
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()},
                                         {"LYV_INPUT", "ENTER WAIT:4000000000 WAIT:4000000000"}};
  auto result =
      testing_support::RunProgramBinary(LYV_BINARY, {"/I-", "/Id", "/S1", "/@C:\\LIST.TXT"}, env, SIGTERM, 300);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  EXPECT_NE(result.out.find("<<< Press any key to continue. >>>"), std::string::npos);
}

}  // namespace

namespace {

TEST(LyvHost, UnreadableScriptEndsTheRun) {
  TempDir dir;
  auto result = RunLyv({"/I-", "x.jpg"}, {{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_INPUT", "ENTER BOGUS"}});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("BOGUS"), std::string::npos);
}

}  // namespace

namespace {

TEST(LyvVideo, ListsTheModesOfTheDeliveredConfiguration) {
  TempDir dir;
  auto result = RunLyv({"/L"}, {{"LYV_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(result.exitCode, 0);
  const std::string start = "\nMode # 0:  320x 200 16 colors\nMode # 1:  640x 480 16 colors\nMode #";
  EXPECT_EQ(result.out.substr(0, start.size()), start);
  EXPECT_NE(result.out.find("\nMode # 3:  640x 480 256 colors\n"), std::string::npos);
  EXPECT_NE(result.out.find("\nMode #31: 1600x1200 16M colors\n"), std::string::npos);
}

TEST(LyvVideo, ReadsWhatModescanWrites) {
  TempDir dir;
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_VRAM_KB", "1024"}};
  auto probe = testing_support::RunProgramBinary(MODESCAN_BINARY, {"C:\\OUT\\SMALL"}, env);
  ASSERT_EQ(probe.exitCode, 0) << probe.out;
  auto result = RunLyv({"/I-", "/FC:\\OUT\\SMALL", "/L"}, env);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  // 1 MB holds 640x480 in 3-byte truecolor but not in 4-byte pixels, and no
  // 1024x768 hicolor mode.
  EXPECT_NE(result.out.find(" 640x 480 16M colors\n"), std::string::npos);
  EXPECT_EQ(result.out.find(" 640x 480 16M colors\nMode # 7:  640x 480 16M"), std::string::npos);
  EXPECT_EQ(result.out.find("1024x 768 32K colors\n"), std::string::npos);
  EXPECT_NE(result.out.find("1024x 768 256 colors\n"), std::string::npos);
}

// The configuration named by /F or CFG= is the one read: C:\LYV\ + its name
// before the program's folder, and a name with '/' as one with '\' (its
// extension added after the last separator).
TEST(LyvVideo, TheNamedConfigurationIsRead) {
  TempDir dir;
  const std::string modes = "VESA BGR\n640 480 16 80 $12 0\n640 480 256 640 $4f02 $101\n";
  testing_support::MakeHostDirectory(dir / "LYV");
  WriteHostFile(dir / "LYV/LYV.CFG", modes);
  WriteHostFile(dir / "LYV/MY.CFG", modes + "800 600 256 800 $4f02 $103\n");
  testing_support::MakeHostDirectory(dir / "CARDS.NEW");
  WriteHostFile(dir / "CARDS.NEW/S3.CFG", modes + "1024 768 256 1024 $4f02 $105\n");
  WriteHostFile(dir / "MY.INI", "CFG=MY\r\n");
  const std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};
  const struct {
    std::vector<std::string> arguments;
    const char* lastMode;
  } cases[] = {
      {{"/I-", "/L"}, "Mode # 1:  640x 480 256 colors\n"},
      {{"/I-", "/Fmy", "/L"}, "Mode # 2:  800x 600 256 colors\n"},
      {{"/I-", "/IC:\\MY.INI", "/L"}, "Mode # 2:  800x 600 256 colors\n"},
      {{"/I-", "/FC:/cards.new/s3", "/L"}, "Mode # 2: 1024x 768 256 colors\n"},
  };
  for (const auto& c : cases) {
    auto result = RunLyv(c.arguments, env);
    EXPECT_EQ(result.exitCode, 0) << c.arguments[1] << result.out;
    const std::string last = c.lastMode;
    EXPECT_TRUE(result.out.size() >= last.size() && result.out.substr(result.out.size() - last.size()) == last)
        << c.arguments[1] << result.out;
  }
}

TEST(LyvVideo, MalformedConfigurationEndsBeforeAnyMode) {
  TempDir dir;
  WriteHostFile(dir / "BAD.CFG", "VESA BGR\n640 480 16 80 $12 0\n\n640 480 17 80 $12 0\n");
  auto result = RunLyv({"/I-", "/FC:\\BAD.CFG", "x.jpg"}, {{"LYV_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(result.out, "\n*** Error in line 4 of C:\\BAD.CFG:\nIllegal color specification \"17\".\n");
  WriteHostFile(dir / "NODRV.CFG", "ET4000 BGR\n640 480 16 80 $12 0\n");
  result = RunLyv({"/I-", "/FC:\\NODRV.CFG", "x.jpg"}, {{"LYV_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_NE(result.out.find("*** Error in line 1 of C:\\NODRV.CFG:\nDriver file not found (\""), std::string::npos);
}

TEST(LyvVideo, SnapshotOfTheTextScreenAtTheEnd) {
  TempDir dir;
  const std::string snapshot = dir / "end.png";
  auto result = RunLyv({"/?"}, {{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_SNAPSHOT", snapshot}});
  EXPECT_EQ(result.exitCode, 0);
  const std::string png = testing_support::ReadHostFile(snapshot);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  // The header chunk: 640 x 400.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));
}

// A drive table that cannot be read refuses to start every program, rather
// than reaching the home folder and "/" of the default table.
TEST(DriveSetting, MalformedTableRefusesToStart) {
  TempDir dir;
  WriteHostFile(dir / "X.JPG", "not read");
  for (const char* binary : {LYV_BINARY, MODESCAN_BINARY, LYVDUMP_BINARY}) {
    std::vector<std::string> arguments{"X.JPG"};
    if (std::string(binary) == LYVDUMP_BINARY) arguments = {"--null", dir / "X.JPG"};
    auto result = testing_support::RunProgramBinary(binary, arguments, {{"LYV_DRIVES", "C = " + dir.path()}});
    EXPECT_EQ(result.exitCode, 20) << binary;
    EXPECT_NE(result.err.find("LYV_DRIVES"), std::string::npos) << binary << ": " << result.err;
  }
}

}  // namespace
