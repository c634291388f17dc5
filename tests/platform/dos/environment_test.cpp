/*
 * Checks the program's private environment: names folded to upper case, TEMP and TMP put in DOS
 * form, a private temporary folder where neither is usable, and the program's own path. Most tests
 * set host variables through HostVariables, call InitEnvironment and then read the result back.
 * That order matters, because InitEnvironment takes a copy that later host changes do not reach.
 * The environment and the drive table are process-wide, so the fixture removes the private folder
 * after each test and HostVariables restores the host's values.
 */
#include "platform/dos/environment.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/dos_names.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/path_resolution.h"
#include "support/test_support.h"

namespace {

using namespace platform::dos;
using testing_support::MakeHostDirectory;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Sets host variables for one test and puts the old values back afterwards.
class HostVariables {
 public:
  // An empty optional removes the variable, so a test can ask for "not set" in the same way as for
  // a value.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // The old value is saved at the first Set of a name only. A second Set in the same test, as
    // with LYVCMD, would otherwise save the test's own value and put that back at the end.
    if (!saved.count(name)) {
      // The text is copied at once, because the pointer from getenv may no longer hold after the
      // setenv below.
      const char* old = getenv(name.c_str());
      saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // Runs when the fixture object is destroyed, after TearDown. A variable that was not set before
  // the test is removed again, not left empty.
  ~HostVariables() {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // Holds the value before the test by name; an empty optional records that the variable was not
  // set.
  std::map<std::string, std::optional<std::string>> saved;
};

class DosEnvironmentFixture : public testing::Test {
 protected:
  void SetUp() override {
    // Only C is mapped, so the first folder that needs a letter gets Z.
    ASSERT_TRUE(InitDrives(("C=" + c.path()).c_str()));
    MakeHostDirectory(c / "temp");
    MakeHostDirectory(c / "bin");
    // An empty file is enough to stand for the executable, since the tests use its path and never
    // run it.
    WriteHostFile(c / "bin/lyv", "");
    MakeHostDirectory(c / "tmpbase");
    // Private temporary folders are made below TMPDIR. Pointing it into c lets the tests count
    // what is made there.
    host.Set("TMPDIR", c / "tmpbase");
  }
  void TearDown() override {
    // Files are closed first, as tests may hold some open in the folder that the next call
    // deletes.
    CloseAllFiles();
    RemovePrivateTemp();
  }
  TempDir c, e;
  HostVariables host;
};

TEST_F(DosEnvironmentFixture, NamesInUpperCase) {
  host.Set("lyvtestvar", "small");
  host.Set("LyvTwin", "mixed");
  // Two host names that fold to the same one. The value of the name already in upper case is
  // expected to win over that of LyvTwin.
  host.Set("LYVTWIN", "upper");
  host.Set("LYVCMD", "/S5 /G");
  InitEnvironment((c / "bin/lyv").c_str());
  EXPECT_EQ(GetEnv("LYVTESTVAR"), "small");
  // Names are folded when they are stored, by InitEnvironment and SetEnv, but not when they are
  // looked up, so the lower-case name finds nothing.
  EXPECT_EQ(GetEnv("lyvtestvar"), std::nullopt);
  EXPECT_EQ(GetEnv("LYVTWIN"), "upper");
  EXPECT_EQ(GetEnv("LYVCMD"), "/S5 /G");
  SetEnv("comspec", "C:\\COMMAND.COM");
  EXPECT_EQ(GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  UnsetEnv("LYVCMD");
  EXPECT_EQ(GetEnv("LYVCMD"), std::nullopt);
  host.Set("LYVCMD", "/K");
  EXPECT_EQ(GetEnv("LYVCMD"), std::nullopt) << "a private copy";
}

struct TempCase {
  const char* temp;  // %C and %E stand for the folders; nullptr unset
  const char* tmp;
  const char* dosTemp;  // "PRIVATE": a private directory of its own
  const char* dosTmp;
};

class DosEnvironmentTemp : public DosEnvironmentFixture, public testing::WithParamInterface<TempCase> {};

// A mark is replaced only at the start of the text, so "C:\DOS\TEMP" comes through untouched. A
// null text becomes an empty optional, which Set takes as "remove" and the comparisons take as
// "not set".
std::optional<std::string> FillFolder(const char* text, const TempDir& c, const TempDir& e) {
  if (!text) return std::nullopt;
  std::string result = text;
  if (result.rfind("%C", 0) == 0) result.replace(0, 2, c.path());
  if (result.rfind("%E", 0) == 0) result.replace(0, 2, e.path());
  return result;
}

TEST_P(DosEnvironmentTemp, HostPathsInDosForm) {
  const TempCase& row = GetParam();
  host.Set("TEMP", FillFolder(row.temp, c, e));
  host.Set("TMP", FillFolder(row.tmp, c, e));
  InitEnvironment((c / "bin/lyv").c_str());
  std::optional<std::string> temp = GetEnv("TEMP");
  // The name of a private folder cannot be known beforehand, so its form is checked instead: three
  // characters such as "Z:\", and a host root below tmpbase.
  if (row.dosTemp && std::string(row.dosTemp) == "PRIVATE") {
    ASSERT_TRUE(temp);
    ASSERT_EQ(temp->size(), 3u);
    std::string root = DriveHostRoot((*temp)[0]);
    EXPECT_EQ(root.rfind(c / "tmpbase/", 0), 0u) << root;
  } else {
    EXPECT_EQ(temp, FillFolder(row.dosTemp, c, e));
  }
  EXPECT_EQ(GetEnv("TMP"), FillFolder(row.dosTmp, c, e));
}

// A private folder is made up only when neither variable is usable, and then for TEMP alone. If
// TEMP is missing but TMP is good, TEMP is left unset. A value already in DOS form is kept even
// though no such folder exists.
INSTANTIATE_TEST_SUITE_P(Table, DosEnvironmentTemp,
                         testing::Values(TempCase{"%C/temp", nullptr, "C:\\TEMP", nullptr},
                                         TempCase{"%C/temp/", "%C", "C:\\TEMP", "C:\\"},
                                         TempCase{nullptr, "%C/temp", nullptr, "C:\\TEMP"},
                                         TempCase{"%E", nullptr, "Z:\\", nullptr},
                                         TempCase{"C:\\DOS\\TEMP", nullptr, "C:\\DOS\\TEMP", nullptr},
                                         TempCase{"%C/missing", nullptr, "PRIVATE", nullptr},
                                         TempCase{"%C/missing", "%C/temp", nullptr, "C:\\TEMP"},
                                         TempCase{nullptr, nullptr, "PRIVATE", nullptr}));

TEST_F(DosEnvironmentFixture, PrivateTempLivesForTheRun) {
  host.Set("TEMP", std::nullopt);
  host.Set("TMP", std::nullopt);
  InitEnvironment((c / "bin/lyv").c_str());
  std::optional<std::string> temp = GetEnv("TEMP");
  ASSERT_TRUE(temp);
  EXPECT_EQ(*temp, "Z:\\");
  // Asking for the root makes the folder if it is not there yet, which is why stat can find it
  // right after. DriveHostRootIfMade, used further down, only looks.
  std::string root = DriveHostRoot('Z');
  struct stat info {};
  ASSERT_EQ(stat(root.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The folder is open to its owner alone, whatever the process's umask allows.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  Handle handle = 0;
  ASSERT_EQ(Create(*temp + "ILPNGTMP.$$$", 0, handle), kOk);
  ASSERT_EQ(Close(handle), kOk);
  // A subfolder with a file in it makes the removal below work through a tree, not just a flat
  // folder.
  ASSERT_EQ(MakeDirectory(*temp + "SUB"), kOk);
  ASSERT_EQ(Create(*temp + "SUB\\X.TMP", 0, handle), kOk);
  ASSERT_EQ(Close(handle), kOk);
  EXPECT_EQ(stat((root + "/ILPNGTMP.$$$").c_str(), &info), 0);

  RemovePrivateTemp();
  EXPECT_NE(stat(root.c_str(), &info), 0) << "removed with its contents";
  EXPECT_FALSE(DriveMapped('Z'));
  EXPECT_EQ(stat((c / "tmpbase").c_str(), &info), 0) << "the host's temporary folder stays";
}

TEST_F(DosEnvironmentFixture, PrivateTempIsMadeAtItsFirstUse) {
  host.Set("TEMP", std::nullopt);
  host.Set("TMP", std::nullopt);
  InitEnvironment((c / "bin/lyv").c_str());
  EXPECT_EQ(GetEnv("TEMP"), "Z:\\");
  EXPECT_TRUE(DriveMapped('Z'));
  // GetEnv has handed out "Z:\" and the letter counts as mapped, yet no host folder stands behind
  // it until a file call or DriveHostRoot needs one.
  EXPECT_EQ(DriveHostRootIfMade('Z'), "");
  EXPECT_TRUE(testing_support::HostNames(c / "tmpbase").empty()) << "nothing made before it is used";
  // A run that never uses it leaves nothing behind and frees the letter.
  RemovePrivateTemp();
  EXPECT_FALSE(DriveMapped('Z'));
  EXPECT_TRUE(testing_support::HostNames(c / "tmpbase").empty());

  InitEnvironment((c / "bin/lyv").c_str());
  Handle handle = 0;
  ASSERT_EQ(Create("Z:\\ILPNGTMP.$$$", 0, handle), kOk);
  ASSERT_EQ(Close(handle), kOk);
  EXPECT_EQ(testing_support::HostNames(c / "tmpbase").size(), 1u);
  // The reserved letter is not handed to another folder meanwhile.
  InitEnvironment((c / "bin/lyv").c_str());
  // A second InitEnvironment has reserved Z again, so Y is the first letter free. MapToFreeLetter
  // takes a new letter even for c, which C reaches already.
  EXPECT_EQ(MapToFreeLetter(c.path()), "Y:\\");
}

TEST_F(DosEnvironmentFixture, EachRunGetsItsOwnPrivateTemp) {
  host.Set("TEMP", std::nullopt);
  host.Set("TMP", std::nullopt);
  InitEnvironment((c / "bin/lyv").c_str());
  std::string first = DriveHostRoot('Z');
  // Starting again drops the private folder of the call before and prepares another, so the root
  // has to be read into a new string.
  InitEnvironment((c / "bin/lyv").c_str());
  std::string second = DriveHostRoot('Z');
  EXPECT_NE(first, second);
  struct stat info {};
  EXPECT_NE(stat(first.c_str(), &info), 0) << "the earlier one is gone";
}

struct ProgramCase {
  const char* executable;  // %C or %E folder
  const char* path;
  const char* directory;
};

class DosProgramPath : public DosEnvironmentFixture, public testing::WithParamInterface<ProgramCase> {};

TEST_P(DosProgramPath, FromTheRealPathOfTheExecutable) {
  // A usable TEMP keeps the private folder from taking Z, which leaves that letter for the folder
  // of a program outside C.
  host.Set("TEMP", c / "temp");
  WriteHostFile(e / "Viewer Program", "");
  ASSERT_EQ(symlink((e / "Viewer Program").c_str(), (c / "bin/link").c_str()), 0);
  InitEnvironment(FillFolder(GetParam().executable, c, e)->c_str());
  EXPECT_EQ(ProgramPath(), GetParam().path);
  EXPECT_EQ(ProgramDirectory(), GetParam().directory);
}

// The path is resolved before it is named: ".." disappears, and bin/link leads to the file in e,
// so both rows for that program give Z. The directory keeps its backslash at the end, ready for a
// file name to be added.
INSTANTIATE_TEST_SUITE_P(Table, DosProgramPath,
                         testing::Values(ProgramCase{"%C/bin/lyv", "C:\\BIN\\LYV", "C:\\BIN\\"},
                                         ProgramCase{"%C/bin/../bin/lyv", "C:\\BIN\\LYV", "C:\\BIN\\"},
                                         ProgramCase{"%E/Viewer Program", "Z:\\VIE~9GEG", "Z:\\"},
                                         ProgramCase{"%C/bin/link", "Z:\\VIE~9GEG", "Z:\\"}));

TEST_F(DosEnvironmentFixture, AnInstalledProgramIsNamedInItsDataFolder) {
  host.Set("TEMP", c / "temp");
  MakeHostDirectory(c / "usr");
  MakeHostDirectory(c / "usr/bin");
  MakeHostDirectory(c / "usr/share");
  MakeHostDirectory(c / "usr/share/lyv");
  WriteHostFile(c / "usr/bin/setup", "");
  WriteHostFile(c / "usr/bin/lyv viewer", "");
  // The executable lies in usr/bin and a folder share/lyv stands beside it, so the program is
  // named as if it lay in that data folder. No file called setup exists there.
  InitEnvironment((c / "usr/bin/setup").c_str());
  EXPECT_EQ(ProgramPath(), "C:\\USR\\SHARE\\LYV\\SETUP");
  EXPECT_EQ(ProgramDirectory(), "C:\\USR\\SHARE\\LYV\\");
  InitEnvironment((c / "usr/bin/lyv viewer").c_str());
  // The alias depends on the file name alone, so it can be worked out for a folder that does not
  // hold the file.
  EXPECT_EQ(ProgramPath(), "C:\\USR\\SHARE\\LYV\\" + AliasOf("lyv viewer"));
}

TEST_F(DosEnvironmentFixture, SetProgramPathForTests) {
  // Sets the path directly, without InitEnvironment or any such file on the host.
  SetProgramPath("C:\\LYV\\LYV.EXE");
  EXPECT_EQ(ProgramPath(), "C:\\LYV\\LYV.EXE");
  EXPECT_EQ(ProgramDirectory(), "C:\\LYV\\");
}

}  // namespace
