// Host paths as a Linux user names them: deep folders, host paths after /@,
// /I and /F, list files made by ls, the host's glob, the "go to new file"
// prompt, and programs installed or run in deep folders.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testing_support::MakeHostDirectory;
using testing_support::ReadHostFile;
using testing_support::RunLyv;
using testing_support::RunProgramIn;
using testing_support::TempDir;
using testing_support::WriteHostFile;

std::string Sample(const std::string& name) { return ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/" + name); }

// Script tokens that type a text with blanks in it.
std::string TypeTokens(const std::string& text) {
  std::string tokens, word;
  for (char c : text) {
    if (c != ' ') {
      word += c;
      continue;
    }
    if (!word.empty()) tokens += "TYPE:" + word + " ";
    tokens += "SPACE ";
    word.clear();
  }
  if (!word.empty()) tokens += "TYPE:" + word + " ";
  return tokens;
}

// The keys that walk through n images and end: one ENTER per image.
std::string Enters(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "ENTER ";
  return keys;
}

class LyvHostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight folders of long names: far past DOS's 67 characters.
    deep = dir.path();
    for (int level = 0; level < 8; ++level) deep += "/a folder of level " + std::to_string(level);
    MakeHostDirectory(deep);
    WriteHostFile(deep + "/photo.jpg", Sample("photo.jpg"));
    WriteHostFile(deep + "/grey picture.pgm", Sample("grey.pgm"));
    MakeHostDirectory(dir / "pics");
    WriteHostFile(dir / "pics/a.jpg", Sample("photo.jpg"));
    WriteHostFile(dir / "pics/no extension", Sample("palette.gif"));
    WriteHostFile(dir / "pics/true colour.png", Sample("truecolor.png"));
    WriteHostFile(outside / "elsewhere.jpg", Sample("photo.jpg"));
  }

  // lyv shows exactly `images` images when it ends normally with that many
  // ENTERs, and waits for more (the script used up) with one less.
  void ExpectShows(const std::vector<std::string>& arguments, int images, const std::string& where = "") {
    std::vector<std::string> all{"/I-"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const std::string folder = where.empty() ? dir.path() : where;
    env["LYV_INPUT"] = Enters(images);
    auto result = RunProgramIn(LYV_BINARY, folder, all, env);
    EXPECT_EQ(result.exitCode, 0) << arguments.back() << "\n" << result.out << result.err;
    if (images == 0) return;
    env["LYV_INPUT"] = Enters(images - 1);
    EXPECT_EQ(RunProgramIn(LYV_BINARY, folder, all, env).exitCode, 3) << arguments.back();
  }

  TempDir dir, outside;
  std::string deep;
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}};
};

TEST_F(LyvHostPaths, DeepFileByHostPathAndFromItsFolder) {
  ExpectShows({deep + "/photo.jpg"}, 1);
  ExpectShows({deep + "/grey picture.pgm", deep + "/photo.jpg"}, 2);
  ExpectShows({"photo.jpg"}, 1, deep);
  ExpectShows({"*.*"}, 2, deep);
}

TEST_F(LyvHostPaths, MissingHostPathIsAMissingImage) {
  // Read as options these would be "/S..." and "/P...": an illegal delay and
  // an unknown option.
  for (const char* path : {"/sys/no such folder/x.jpg", "/proc/no such/a b.png"}) {
    auto result = RunLyv({"/I-", path}, env);
    EXPECT_EQ(result.exitCode, 5) << path << result.out;
    EXPECT_EQ(result.out.find("*** Error"), std::string::npos) << path;
  }
  EXPECT_EQ(RunLyv({"/I-", dir / "pics/missing.jpg"}, env).exitCode, 5);
}

TEST_F(LyvHostPaths, HostGlobMatchesEveryName) {
  ExpectShows({"pics/*"}, 3);
  ExpectShows({dir / "pics/*"}, 3);
  ExpectShows({dir / "pics/*.jpg"}, 1);
  ExpectShows({"pics/*.JPG"}, 0);  // the host's glob is case-sensitive
  // DOS rules for a DOS pattern: "*" is a name without extension.
  ExpectShows({"C:\\PICS\\*"}, 1);
  ExpectShows({"C:\\PICS\\*.*"}, 3);
}

TEST_F(LyvHostPaths, ListFileOfHostPaths) {
  // As ls or find write them: absolute host paths, one a line.
  WriteHostFile(dir / "list.txt", deep + "/photo.jpg\n" + dir.path() + "/pics/true colour.png\n" +
                                      "/no such root entry/x.jpg\n" + dir.path() + "/pics\n" + "pics\\a.jpg\n");
  ExpectShows({"/@C:\\LIST.TXT"}, 3);
  ExpectShows({"/@" + dir / "list.txt"}, 3);
  // A file outside every drive, named by a file's contents, is missing.
  WriteHostFile(dir / "outside.txt", outside / "elsewhere.jpg\n");
  EXPECT_EQ(RunLyv({"/I-", "/@" + dir / "outside.txt"}, env).exitCode, 5);
  EXPECT_EQ(RunLyv({"/I-", "/@" + dir / "no list.txt"}, env).exitCode, 20);
}

TEST_F(LyvHostPaths, ListLinesAreNeverCut) {
  // Cut at 79 characters, the second line would be the first.
  const std::string folder = "C:\\" + std::string(8, 'D');
  MakeHostDirectory(dir / std::string(8, 'D'));
  WriteHostFile(dir / (std::string(8, 'D') + "/A.JPG"), Sample("photo.jpg"));
  std::string padded = folder;
  while (padded.size() < 79 - 6) padded += "\\.";
  const std::string fits = padded + "\\A.JPG";
  ASSERT_LE(fits.size(), 79u);
  WriteHostFile(dir / "fits.lst", fits + "\r\n");
  ExpectShows({"/@C:\\FITS.LST"}, 1);
  WriteHostFile(dir / "long.lst", fits + "XYZ\r\n");
  EXPECT_EQ(RunLyv({"/I-", "/@C:\\LONG.LST"}, env).exitCode, 5);
  // Too long as written, even where its expansion would be short.
  WriteHostFile(dir / "dots.lst", padded + "\\.\\A.JPG\r\n");
  EXPECT_EQ(RunLyv({"/I-", "/@C:\\DOTS.LST"}, env).exitCode, 5);
}

TEST_F(LyvHostPaths, OptionsAndConfigurationFilesByHostPath) {
  WriteHostFile(dir / "bad.ini", "FIT_TO_SCREEN=perhaps\n");
  auto result = RunLyv({"/I" + dir / "bad.ini", "x.jpg"}, env);
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_NE(result.out.find("*** Error in line 1 of C:\\BAD.INI:"), std::string::npos) << result.out;

  auto probe = testing_support::RunProgramBinary(MODESCAN_BINARY, {deep + "/small"}, env);
  ASSERT_EQ(probe.exitCode, 0) << probe.out;
  EXPECT_TRUE(std::filesystem::exists(deep + "/SMALL.CFG"));
  result = RunLyv({"/I-", "/F" + deep + "/SMALL.CFG", "/L"}, env);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("Mode # 0:"), std::string::npos);
}

TEST_F(LyvHostPaths, GoToNewFileTakesAHostPath) {
  WriteHostFile(dir / "PHOTO.JPG", Sample("photo.jpg"));
  WriteHostFile(dir / "N.INI", "IMAGE_DESCRIPTION=NONE\r\n");
  const std::string first = dir / "first.png", second = dir / "second.png";
  env["LYV_INPUT"] = "SNAP:" + first + " f " + TypeTokens(deep + "/grey picture.pgm") + "ENTER SNAP:" + second + " ESC";
  auto result = RunLyv({"/I-", "/In", "C:\\PHOTO.JPG"}, env);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(ReadHostFile(first) != ReadHostFile(second));
}

TEST_F(LyvHostPaths, WorkingDirectoryOutsideEveryDrive) {
  ExpectShows({"elsewhere.jpg"}, 1, outside.path());
  ExpectShows({outside / "elsewhere.jpg"}, 1);
}

// The program's own folder, deep inside a drive: its LYV.CFG is found.
TEST_F(LyvHostPaths, InstalledInADeepFolder) {
  const std::filesystem::path built = std::filesystem::path(LYV_BINARY).parent_path();
  const std::string installed = deep + "/lyv install";
  MakeHostDirectory(installed);
  for (const char* name : {"lyv", "LYV.CFG", "VESA.DRV"})
    std::filesystem::copy_file(built / name, installed + "/" + name);
  auto result = testing_support::RunProgramBinary(installed + "/lyv", {"/I-", "/L"}, env);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Mode # 0:"), std::string::npos);
}

TEST_F(LyvHostPaths, NoFreeLetterForTheProgramFolder) {
  std::string table;
  for (char letter = 'C'; letter <= 'Z'; ++letter) table += std::string(1, letter) + "=" + dir.path() + ";";
  env["LYV_DRIVES"] = table;
  auto result = RunLyv({"/I-", "/L"}, env);
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_NE(result.err.find("no drive letter is free"), std::string::npos) << result.err;
}

// MODESCAN run in a deep folder writes its file there, and makes no folder
// under a cut name.
TEST_F(LyvHostPaths, ModescanInADeepFolder) {
  auto folders = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      if (entry.is_directory()) found.push_back(entry.path().string());
    return found;
  };
  const auto before = folders();
  auto result = RunProgramIn(MODESCAN_BINARY, deep, {}, env);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_TRUE(std::filesystem::exists(deep + "/LYV.CFG"));
  EXPECT_EQ(folders(), before);
}

TEST(LyvDumpHostPaths, DeepFileIsOpened) {
  TempDir dir;
  std::string deep = dir.path();
  for (int level = 0; level < 8; ++level) deep += "/a folder of level " + std::to_string(level);
  MakeHostDirectory(deep);
  WriteHostFile(deep + "/photo.jpg", Sample("photo.jpg"));
  auto result = testing_support::RunProgramBinary(LYVDUMP_BINARY, {"--null", deep + "/photo.jpg", "-"}, {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
