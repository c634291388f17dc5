/*
 * These tests pin down how host file names reach programs that only know DOS paths: as a path on a
 * mounted drive, or through a spare letter given to a folder that fits on none. The drive table
 * and the process working directory are shared state, so the fixture sets up the drives before
 * each test and puts the working directory back afterwards. Within a test the order of calls
 * matters, because a successful mapping stays in the table and changes what later calls return.
 * The remaining tests cover command-line arguments, the working directory and wildcard listing by
 * host name.
 */
#include "platform/dos/host_paths.h"

#include <unistd.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "support/test_support.h"

namespace {

using namespace platform::dos;
using testing_support::MakeHostDirectory;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Eight folders of long names: their DOS form ("C:\AFOLDE~1\...") is far past
// the 67 characters of a DOS directory.
constexpr int kDeepLevels = 8;

// Folders c and d are mounted as drives, while e is deliberately left out so that tests have an
// existing folder that no drive covers.
class HostPathsFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitDrives(("C=" + c.path() + ";D=" + d.path()).c_str()));
    deep = c.path();
    // Each level adds 20 host characters but 9 DOS ones, a backslash and an eight-character alias,
    // so the DOS form is 2 + 8 * 9 = 74 characters.
    for (int level = 0; level < kDeepLevels; ++level) deep += "/a folder of level " + std::to_string(level);
    MakeHostDirectory(deep + "/inner");
    WriteHostFile(deep + "/photo.jpg", "deep");
    WriteHostFile(deep + "/second picture.jpeg", "deep too");
    WriteHostFile(deep + "/inner/x.gif", "inner");
    MakeHostDirectory(c / "pics");
    WriteHostFile(c / "pics/a.jpg", "a");
    WriteHostFile(e / "outside.jpg", "outside");
    ASSERT_NE(getcwd(savedDirectory, sizeof savedDirectory), nullptr);
  }
  void TearDown() override {
    CloseAllFiles();
    // This runs before the fixture's members are destroyed, so the process has left the temporary
    // folders by the time their TempDir objects go.
    ASSERT_EQ(chdir(savedDirectory), 0);
  }

  // The DOS name of a host entry in its folder (aliases are the names'
  // business, not the paths').
  static std::string AliasOf(const std::string& hostPath) {
    // If there is no DOS form, "?" holds no backslash: rfind gives npos, adding 1 wraps to 0, and
    // the whole "?" comes back instead of an exception.
    const std::string dos = HostToDos(hostPath).value_or("?");
    return dos.substr(dos.rfind('\\') + 1);
  }

  // %C, %E: the fixture's folders; %DEEP: the deep folder.
  std::string Fill(std::string text) const {
    // The temporary paths exist only at run time, so the static case tables carry marks, which are
    // filled in for both the argument and the expected text.
    return testing_support::ReplaceMarks(std::move(text), {{"%DEEP", deep}, {"%C", c.path()}, {"%E", e.path()}});
  }

  TempDir c, d, e;
  std::string deep;
  char savedDirectory[PATH_MAX] = {};
};

struct HostPathCase {
  const char* text;
  bool hostPath;
};

class IsHostPathTable : public testing::TestWithParam<HostPathCase> {};

// An argument starting with a slash may be an option or a path. Only the first component decides:
// "/dev/no such folder/x.jpg" counts although the rest is missing, while an empty, "." or ".."
// component does not.
TEST_P(IsHostPathTable, FirstComponentNamesAnEntryOfTheRoot) {
  EXPECT_EQ(IsHostPath(GetParam().text), GetParam().hostPath) << GetParam().text;
}

// "/dev" and "/proc" are there on every Linux host; the options are not.
INSTANTIATE_TEST_SUITE_P(Table, IsHostPathTable,
                         testing::Values(HostPathCase{"/dev/no such folder/x.jpg", true},
                                         HostPathCase{"/proc", true}, HostPathCase{"/dev/", true},
                                         HostPathCase{"/S5", false}, HostPathCase{"/s", false},
                                         HostPathCase{"/@list.txt", false}, HostPathCase{"/X0-39", false},
                                         HostPathCase{"/", false}, HostPathCase{"//dev", false},
                                         HostPathCase{"/./dev", false}, HostPathCase{"/../dev", false},
                                         HostPathCase{"dev/x", false}, HostPathCase{"", false}));

TEST_F(HostPathsFixture, DeepFolderGetsALetterOfItsOwn) {
  // Through C its DOS form would be cut into another path; through Z it fits.
  ASSERT_GT(HostToDos(deep)->size(), kDosMaxDirectory);
  EXPECT_EQ(ReachHostPath(deep + "/photo.jpg", Reach::kDrivesOnly), "Z:\\PHOTO.JPG");
  EXPECT_EQ(DriveHostRoot('Z'), deep);
  // The folder keeps its letter for every later path in or below it.
  EXPECT_EQ(ReachHostPath(deep + "/second picture.jpeg", Reach::kDrivesOnly),
            "Z:\\" + AliasOf(deep + "/second picture.jpeg"));
  EXPECT_EQ(ReachHostPath(deep + "/inner/x.gif", Reach::kDrivesOnly), "Z:\\INNER\\X.GIF");
  EXPECT_EQ(ReachHostPath(deep, Reach::kDrivesOnly), "Z:\\");
  // The file need not exist, which lets a program create it through the mapped folder.
  EXPECT_EQ(ReachHostPath(deep + "/new.jpg", Reach::kDrivesOnly), "Z:\\NEW.JPG");
  // An empty root means the letter is free, so none of the calls above used up a second one.
  EXPECT_EQ(DriveHostRoot('Y'), "");
  // What fits stays on its drive.
  EXPECT_EQ(ReachHostPath(c / "pics/a.jpg", Reach::kDrivesOnly), "C:\\PICS\\A.JPG");
  EXPECT_EQ(ReachHostPath(c / "pics", Reach::kDrivesOnly), "C:\\PICS");
}

TEST_F(HostPathsFixture, DeepDirectoryOfOneLevelPastTheLimitIsMapped) {
  // "C:\" and seven levels of 9 characters make 66 with the backslash: the
  // directory fits; one level more does not, though its path is only 75 long.
  const std::string host = testing_support::MakeNestedFolders(c.path(), 8).host;
  const std::string seven = host.substr(0, host.size() - 9);
  // The returned directory has no trailing backslash: 2 for "C:" plus 7 * 9 gives 65.
  EXPECT_EQ(ReachHostPath(seven, Reach::kDrivesOnly)->size(), 65u);
  EXPECT_EQ(ReachHostPath(host, Reach::kDrivesOnly), "Z:\\");
}

TEST_F(HostPathsFixture, OutsideEveryDriveOnlyWhenTheUserNamedIt) {
  EXPECT_EQ(ReachHostPath(e / "outside.jpg", Reach::kDrivesOnly), std::nullopt);
  // The refused call must leave no mapping behind, so this check has to come before the kAnywhere
  // call that takes Z.
  EXPECT_EQ(DriveHostRoot('Z'), "");
  EXPECT_EQ(ReachHostPath(e / "outside.jpg", Reach::kAnywhere), "Z:\\OUTSIDE.JPG");
  EXPECT_EQ(DriveHostRoot('Z'), e.path());
  // Once mapped, the folder is a drive like any other.
  EXPECT_EQ(ReachHostPath(e / "outside.jpg", Reach::kDrivesOnly), "Z:\\OUTSIDE.JPG");
}

TEST_F(HostPathsFixture, NoFreeLetterIsAMissingPath) {
  std::string table;
  // All 24 letters from C to Z get the same root, leaving none to hand out.
  for (char letter = 'C'; letter <= 'Z'; ++letter) table += std::string(1, letter) + "=" + c.path() + ";";
  ASSERT_TRUE(InitDrives(table.c_str()));
  EXPECT_EQ(ReachHostPath(deep + "/photo.jpg", Reach::kAnywhere), std::nullopt);
  EXPECT_EQ(ReachHostPath(e / "outside.jpg", Reach::kAnywhere), std::nullopt);
  EXPECT_EQ(MakeReachable(e.path()), std::nullopt);
  // When no letter can be had, the argument is passed on unchanged.
  EXPECT_EQ(TranslateArgument(deep + "/photo.jpg"), deep + "/photo.jpg");
  // Every letter leads to the same root, so the test leaves open which one is chosen and compares
  // only what follows it.
  EXPECT_EQ(ReachHostPath(c / "pics/a.jpg", Reach::kAnywhere)->substr(1), ":\\PICS\\A.JPG");
}

struct TranslateCase {
  const char* argument;
  const char* translated;
};

// HostPathsFixture already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class TranslateTable : public HostPathsFixture, public testing::WithParamInterface<TranslateCase> {};

TEST_P(TranslateTable, UserTypedHostPaths) {
  EXPECT_EQ(TranslateArgument(Fill(GetParam().argument)), Fill(GetParam().translated)) << GetParam().argument;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TranslateTable,
    testing::Values(TranslateCase{"%DEEP/photo.jpg", "Z:\\PHOTO.JPG"}, TranslateCase{"%DEEP", "Z:\\"},
                    TranslateCase{"%DEEP/*", "Z:/*"}, TranslateCase{"%DEEP/inner/*.gif", "Z:/*.gif"},
                    TranslateCase{"/@%C/pics/a.jpg", "/@C:\\PICS\\A.JPG"},
                    TranslateCase{"/I%DEEP/new.ini", "/IZ:\\NEW.INI"}, TranslateCase{"/i%C/my.ini", "/iC:\\MY.INI"},
                    TranslateCase{"/F%E/outside.jpg", "/FZ:\\OUTSIDE.JPG"},
                    TranslateCase{"/S%C/pics/a.jpg", "/S%C/pics/a.jpg"},
                    TranslateCase{"/@%C/no folder/list.txt", "/@%C/no folder/list.txt"},
                    TranslateCase{"%C/no folder/x.jpg", "%C/no folder/x.jpg"},
                    TranslateCase{"%C/pics/*/x.jpg", "%C/pics/*/x.jpg"}, TranslateCase{"/@list", "/@list"}));

TEST_F(HostPathsFixture, DeepWorkingDirectoryIsTheCurrentDirectory) {
  ASSERT_EQ(chdir(deep.c_str()), 0);
  ASSERT_TRUE(InitDrives(("C=" + c.path()).c_str()));
  ASSERT_TRUE(ReachWorkingDirectory());
  EXPECT_EQ(CurrentDrive(), 'Z');
  EXPECT_EQ(ExpandPath("photo.jpg"), "Z:\\PHOTO.JPG");
  uint8_t attributes = 0;
  // Looking up the attributes shows that the relative name leads to the real file, not just to the
  // right text.
  EXPECT_EQ(GetAttributes("photo.jpg", attributes), kOk);

  ASSERT_EQ(chdir((deep + "/inner").c_str()), 0);
  // The inner folder lies below the root of Z, so it becomes a directory on that drive.
  ASSERT_TRUE(ReachWorkingDirectory());
  EXPECT_EQ(ExpandPath("x.gif"), "Z:\\INNER\\X.GIF");
}

TEST_F(HostPathsFixture, WorkingDirectoryOutsideEveryDrive) {
  ASSERT_EQ(chdir(e.path().c_str()), 0);
  ASSERT_TRUE(InitDrives(("C=" + c.path()).c_str()));
  // Setting up the drives does not by itself follow the host's working directory.
  EXPECT_EQ(CurrentDrive(), 'C');
  ASSERT_TRUE(ReachWorkingDirectory());
  EXPECT_EQ(ExpandPath("outside.jpg"), "Z:\\OUTSIDE.JPG");
  // A working directory that fits on its drive takes no letter.
  ASSERT_EQ(chdir((c / "pics").c_str()), 0);
  ASSERT_TRUE(ReachWorkingDirectory());
  EXPECT_EQ(ExpandPath("a.jpg"), "C:\\PICS\\A.JPG");
  EXPECT_EQ(DriveHostRoot('Y'), "");
}

TEST_F(HostPathsFixture, HostGlobMatchesHostNames) {
  MakeHostDirectory(c / "glob/sub");
  for (const char* name : {"a.jpg", "B.JPG", "noext", "two.dots.png", "long name.jpeg", ".hidden.jpg"})
    WriteHostFile(c / ("glob/" + std::string(name)), "x");
  // Flattens a result into one string: each name is followed by a space, a directory by "/ ", and
  // a failure starts with "error" and its number.
  auto names = [](std::string_view directory, std::string_view pattern) {
    std::vector<HostMatch> matches;
    DosError error = MatchHostNames(directory, pattern, matches);
    std::string listed = error == kOk ? "" : "error " + std::to_string(error);
    for (const HostMatch& match : matches)
      listed += match.dosName + ((match.attributes & kAttrDirectory) ? "/ " : " ");
    return listed;
  };
  auto dos = [&](std::initializer_list<const char*> hostNames) {
    std::string listed;
    for (const char* name : hostNames) listed += AliasOf(c / ("glob/" + std::string(name))) + " ";
    return listed;
  };
  // The expected order is that of the host names by byte value, so "B.JPG" precedes "a.jpg"; the
  // hidden file is left out.
  EXPECT_EQ(names("C:\\GLOB", "*"),
            dos({"B.JPG", "a.jpg", "long name.jpeg", "noext"}) + "SUB/ " + dos({"two.dots.png"}));
  // Matching is case-sensitive on the host name, so "B.JPG" is not listed here.
  EXPECT_EQ(names("glob", "*.jpg"), "A.JPG ");
  EXPECT_EQ(names("C:\\GLOB\\", "*.JP*"), "B.JPG ");
  EXPECT_EQ(names("C:\\GLOB", ".*"), dos({".hidden.jpg"}));
  EXPECT_EQ(names("C:\\GLOB", "[an]*"), "A.JPG NOEXT ");
  EXPECT_EQ(names("C:\\GLOB", "long name.*"), dos({"long name.jpeg"}));
  EXPECT_EQ(names("C:/", "gl?b"), "GLOB/ ");
  EXPECT_EQ(names("C:\\NONE", "*"), "error 3");
}

}  // namespace
