/*
 * Checks the table that gives host folders DOS drive letters: how its text is parsed, how DOS
 * paths are expanded and looked up through it, and how host paths are turned back into DOS form.
 * The fixture puts C and D on two temporary folders, fills C with files, folders and links, and
 * keeps a third folder, e, off the table as the outside. The table is process-wide, so a test that
 * needs another one calls InitDrives again. Rows carry the marks %C, %D and %E because the folder
 * names are known only once a fixture exists.
 */
#include "platform/dos/drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/files.h"
#include "platform/dos/host_paths.h"
#include "support/test_support.h"

namespace {

using namespace platform::dos;
using testing_support::MakeHostDirectory;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Replaces %C, %D and %E by the host folders of the fixture.
std::string Fill(std::string text, const TempDir& c, const TempDir& d, const TempDir& e) {
  // Rows without a mark, such as "relative/folder" or the empty text, pass through the same call
  // and are expected back as they are.
  return testing_support::ReplaceMarks(std::move(text), {{"%C", c.path()}, {"%D", d.path()}, {"%E", e.path()}});
}

// gtest builds a new fixture object for each test and each table row, so the folders, links and
// drive table never carry over from one row to the next. The folders outlive TearDown, as members
// are destroyed after it.
class DosDrivesFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // InitDrives to read the pointer.
    ASSERT_TRUE(InitDrives(("C=" + c.path() + ";D=" + d.path()).c_str()));
    MakeHostDirectory(c / "pics/2024");
    MakeHostDirectory(c / "Sub Dir");
    WriteHostFile(c / "Sub Dir/inner file.txt", "inner");
    WriteHostFile(c / "plain.txt", "plain");
    WriteHostFile(c / "My Holiday Pictures.jpg", "long");
    WriteHostFile(c / "photo.jpeg", "jpeg");
    // Two host names that are one name to DOS. The lookup rows expect A.JPG to keep the plain name
    // and a.jpg to be reached as A~7DF2.JPG, so the host file system must tell the two cases
    // apart.
    WriteHostFile(c / "A.JPG", "upper");
    WriteHostFile(c / "a.jpg", "lower");
    WriteHostFile(e / "secret.jpg", "secret");
    MakeHostDirectory(e / "secrets");
    // Links: to outside the drive, inside it, dangling, and out and back in.
    ASSERT_EQ(symlink((e / "secret.jpg").c_str(), (c / "out.jpg").c_str()), 0);
    ASSERT_EQ(symlink((e / "secrets").c_str(), (c / "outdir").c_str()), 0);
    // A relative link target is resolved from the folder that holds the link, so this one means
    // plain.txt in c, whatever the working directory is.
    ASSERT_EQ(symlink("plain.txt", (c / "in.jpg").c_str()), 0);
    ASSERT_EQ(symlink("Sub Dir", (c / "indir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.jpg", (c / "dangle.jpg").c_str()), 0);
    // The last component of c's path. For a folder /tmp/abc the link text becomes
    // ../abc/plain.txt, which climbs above the drive's root and comes back in.
    std::string base = c.path().substr(c.path().rfind('/') + 1);
    ASSERT_EQ(symlink(("../" + base + "/plain.txt").c_str(), (c / "loop.txt").c_str()), 0);
    ASSERT_NE(getcwd(savedDirectory, sizeof savedDirectory), nullptr);
  }
  void TearDown() override {
    // Several tests leave files open after a successful Open, so the handles are dropped here,
    // before the folders go.
    CloseAllFiles();
    // Tests that call chdir leave the process inside one of the temporary folders. It has to move
    // out before the members are destroyed and those folders are removed.
    ASSERT_EQ(chdir(savedDirectory), 0);
  }
  std::string C(const std::string& name) const { return c / name; }

  TempDir c, d, e;
  char savedDirectory[PATH_MAX] = {};
};

// --- the table itself ----------------------------------------------------

struct SettingCase {
  // The text for InitDrives, with the marks still in it.
  const char* setting;
  bool parsed;
  const char* driveC;  // expected host root of C ("" unmapped, "HOME" the default)
  const char* driveD;
};

// WithParamInterface adds only the parameter. The testing::Test base comes from the fixture, which
// is why TestWithParam, with a Test base of its own, does not fit here.
class DosDrivesSetting : public DosDrivesFixture, public testing::WithParamInterface<SettingCase> {};

TEST_P(DosDrivesSetting, ReplacesTheTable) {
  const SettingCase& row = GetParam();
  std::string setting = Fill(row.setting, c, d, e);
  // SetUp has already installed a good table with C and D. A row that expects false and two empty
  // roots therefore also shows that a failed parse drops the table that was in force.
  EXPECT_EQ(InitDrives(setting.c_str()), row.parsed) << setting;
  char home[PATH_MAX];
  const char* homeVariable = getenv("HOME");
  // realpath gives null when HOME names nothing that exists. The expected root is then empty, the
  // same as for an unmapped drive; otherwise it is the path with its links resolved.
  std::string homeRoot = homeVariable && realpath(homeVariable, home) ? home : "";
  auto expected = [&](const char* text) { return std::string(text) == "HOME" ? homeRoot : Fill(text, c, d, e); };
  EXPECT_EQ(DriveHostRoot('C'), expected(row.driveC));
  EXPECT_EQ(DriveHostRoot('D'), expected(row.driveD));
  // Mapped and having a root must agree, also after a failed parse.
  EXPECT_EQ(DriveMapped('C'), !DriveHostRoot('C').empty());
}

// Blanks around an entry, empty entries between others and a slash at the end are accepted, and
// ".." is resolved, so "%C/Sub Dir/../pics" becomes "%C/pics". Blanks beside the equals sign, a
// relative folder or a letter given twice in either case are refused, and one bad entry spoils the
// whole text: "C=%C;D" leaves C unmapped too. An empty text takes the defaults, while ";" fails.
INSTANTIATE_TEST_SUITE_P(
    Table, DosDrivesSetting,
    testing::Values(SettingCase{"C=%C;D=%D", true, "%C", "%D"}, SettingCase{"c=%C", true, "%C", ""},
                    SettingCase{" D=%D/ ; ;C=%C/Sub Dir/../pics", true, "%C/pics", "%D"},
                    SettingCase{"D=%C/missing", true, "", "%C/missing"}, SettingCase{"", true, "HOME", "/"},
                    SettingCase{"C=%C;", true, "%C", ""},
                    // Unreadable: no fallback to the default table, no drive at all.
                    SettingCase{"C", false, "", ""}, SettingCase{"C=", false, "", ""},
                    SettingCase{"1=/", false, "", ""}, SettingCase{";", false, "", ""},
                    SettingCase{"C:/tmp", false, "", ""}, SettingCase{"C = %C", false, "", ""},
                    SettingCase{"C =%C", false, "", ""}, SettingCase{"C=%C;D", false, "", ""},
                    SettingCase{"CC=%C", false, "", ""}, SettingCase{"C=relative/folder", false, "", ""},
                    SettingCase{"C=%C;c=%D", false, "", ""}, SettingCase{"C=%C;;D=%D;x", false, "", ""}));

// InitDrives accepts a root that is not there, and the lack shows only when the drive is used. E
// is in the table and gives kDriveNotReady, while Q is not in it and gives kInvalidDrive.
TEST_F(DosDrivesFixture, MissingRootIsNotReady) {
  ASSERT_TRUE(InitDrives(("C=" + c.path() + ";E=" + C("missing")).c_str()));
  EXPECT_TRUE(DriveMapped('E'));
  std::string host;
  EXPECT_EQ(ResolvePath("E:\\X.JPG", host), kDriveNotReady);
  Handle handle = 0;
  EXPECT_EQ(Open("E:\\X.JPG", OpenMode::kRead, handle), kDriveNotReady);
  EXPECT_EQ(ResolvePath("Q:\\X.JPG", host), kInvalidDrive);
  uint64_t freeBytes = 0;
  EXPECT_EQ(DiskFree('E', freeBytes), kDriveNotReady);
}

// The last two fields are the current drive expected after InitDrives and its directory, written
// without a letter or a leading backslash, so the empty text means the root.
struct StartCase {
  const char* setting;
  const char* workingDirectory;
  char drive;
  const char* directory;
};

class DosDrivesStart : public DosDrivesFixture, public testing::WithParamInterface<StartCase> {};

TEST_P(DosDrivesStart, FollowsTheHostWorkingDirectory) {
  const StartCase& row = GetParam();
  // The host directory must change before InitDrives is called again. SetUp installed its table
  // while the process was elsewhere, and the expected drive and directory are those of the new
  // place.
  ASSERT_EQ(chdir(Fill(row.workingDirectory, c, d, e).c_str()), 0);
  InitDrives(Fill(row.setting, c, d, e).c_str());
  EXPECT_EQ(CurrentDrive(), row.drive);
  std::string directory;
  ASSERT_EQ(GetCurrentDirectory(row.drive, directory), kOk);
  EXPECT_EQ(directory, row.directory);
}

// Where two roots contain the working directory the deeper one wins: with D on %C/pics, the folder
// %C/pics/2024 is D's "2024", not C's. Outside all roots the start is the root of C, or of D when
// the table holds just E and D, even though E is written first.
INSTANTIATE_TEST_SUITE_P(Table, DosDrivesStart,
                         testing::Values(StartCase{"C=%C;D=%D", "%C", 'C', ""},
                                         StartCase{"C=%C;D=%D", "%C/pics/2024", 'C', "PICS\\2024"},
                                         StartCase{"C=%C;D=%D", "%C/Sub Dir", 'C', "SUB~KBV1"},
                                         StartCase{"C=%C;D=%D", "%D", 'D', ""},
                                         StartCase{"C=%C;D=%C/pics", "%C/pics/2024", 'D', "2024"},
                                         StartCase{"C=%C;D=%D", "%E", 'C', ""},
                                         StartCase{"E=%E;D=%D", "%C", 'D', ""}));

// --- current directory and expansion ------------------------------------

TEST_F(DosDrivesFixture, CurrentDirectoryPerDrive) {
  ASSERT_EQ(SetCurrentDrive('c'), kOk);
  // The name is relative, matched without regard to case, and kept in its short form, so the
  // directory reads back as SUB~KBV1.
  EXPECT_EQ(ChangeDirectory("sub dir"), kOk);
  std::string directory;
  ASSERT_EQ(GetCurrentDirectory('C', directory), kOk);
  EXPECT_EQ(directory, "SUB~KBV1");
  EXPECT_EQ(ChangeDirectory("D:\\"), kOk);
  EXPECT_EQ(CurrentDrive(), 'C') << "a change on another drive keeps the current drive";
  // The failing changes cover a missing name, a plain file, a folder reached through a link out of
  // the drive, and an unmapped letter. The directory is read again below to show that none of them
  // moved it.
  EXPECT_EQ(ChangeDirectory("C:\\NOSUCH"), kPathNotFound);
  EXPECT_EQ(ChangeDirectory("C:\\PLAIN.TXT"), kPathNotFound);
  EXPECT_EQ(ChangeDirectory("C:\\OUTDIR"), kPathNotFound);
  EXPECT_EQ(ChangeDirectory("Q:\\"), kInvalidDrive);
  EXPECT_EQ(SetCurrentDrive('Q'), kInvalidDrive);
  EXPECT_EQ(GetCurrentDirectory('Q', directory), kInvalidDrive);
  ASSERT_EQ(GetCurrentDirectory('C', directory), kOk);
  EXPECT_EQ(directory, "SUB~KBV1");
  EXPECT_EQ(SetCurrentDrive('D'), kOk);
  EXPECT_EQ(CurrentDrive(), 'D');
  // Drive 0 stands for the current drive, which is D by now, and D is still at its root.
  ASSERT_EQ(GetCurrentDirectory(0, directory), kOk);
  EXPECT_EQ(directory, "");
}

struct ExpandCase {
  const char* path;
  const char* expanded;
};

class DosExpandPath : public DosDrivesFixture, public testing::WithParamInterface<ExpandCase> {};

TEST_P(DosExpandPath, Expands) {
  ASSERT_EQ(SetCurrentDrive('C'), kOk);
  // ChangeDirectory needs a folder that exists, so the start is one that SetUp made. ExpandPath
  // works on the text alone: its rows use missing names and even the unmapped letter Q.
  ASSERT_EQ(ChangeDirectory("\\pics\\2024"), kOk);
  EXPECT_EQ(ExpandPath(GetParam().path), GetParam().expanded) << GetParam().path;
}

// With C at \PICS\2024, four ".." steps use two to reach the root and the other two change
// nothing, so "..\..\..\..\a.jpg" gives C:\A.JPG. A backslash at the end is kept, as in "..\"
// giving C:\PICS\. "C:" is the drive's current directory but "C:\" its root. Long names are put in
// upper case and not shortened.
INSTANTIATE_TEST_SUITE_P(
    Table, DosExpandPath,
    testing::Values(ExpandCase{"", "C:\\PICS\\2024"}, ExpandCase{".", "C:\\PICS\\2024"},
                    ExpandCase{"a.jpg", "C:\\PICS\\2024\\A.JPG"}, ExpandCase{"..\\a.jpg", "C:\\PICS\\A.JPG"},
                    ExpandCase{"..\\..\\..\\..\\a.jpg", "C:\\A.JPG"}, ExpandCase{"..\\", "C:\\PICS\\"},
                    ExpandCase{"\\x\\y\\..\\z", "C:\\X\\Z"}, ExpandCase{"/x/y/", "C:\\X\\Y\\"},
                    ExpandCase{"C:", "C:\\PICS\\2024"}, ExpandCase{"c:foo", "C:\\PICS\\2024\\FOO"},
                    ExpandCase{"C:\\", "C:\\"}, ExpandCase{"C:\\PICS\\", "C:\\PICS\\"},
                    ExpandCase{"C:\\PICS\\.\\", "C:\\PICS\\"}, ExpandCase{"C:\\..", "C:\\"},
                    ExpandCase{"D:", "D:\\"}, ExpandCase{"d:/pics/", "D:\\PICS\\"},
                    ExpandCase{"Q:x", "Q:\\X"}, ExpandCase{"Q:\\x\\", "Q:\\X\\"},
                    ExpandCase{"C:\\\\a\\\\b", "C:\\A\\B"}, ExpandCase{"*.jpg", "C:\\PICS\\2024\\*.JPG"},
                    ExpandCase{"My Pics\\x.jpeg", "C:\\PICS\\2024\\MY PICS\\X.JPEG"}));

// --- lookups and containment --------------------------------------------

struct LookupCase {
  const char* dosPath;
  DosError error;
  const char* hostName;  // relative to C's folder
};

class DosLookup : public DosDrivesFixture, public testing::WithParamInterface<LookupCase> {};

TEST_P(DosLookup, FindsTheHostEntry) {
  const LookupCase& row = GetParam();
  std::string host;
  // The row ends here if the error differs, and the host path is compared only for lookups that
  // succeed.
  ASSERT_EQ(ResolvePath(row.dosPath, host), row.error) << row.dosPath;
  if (row.error == kOk) {
    EXPECT_EQ(host, row.hostName[0] ? C(row.hostName) : c.path()) << row.dosPath;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosLookup,
    testing::Values(LookupCase{"C:\\MYH~B8MN.JPG", kOk, "My Holiday Pictures.jpg"},
                    LookupCase{"C:\\my holiday pictures.JPG", kOk, "My Holiday Pictures.jpg"},
                    LookupCase{"C:/My Holiday Pictures.jpg", kOk, "My Holiday Pictures.jpg"},
                    LookupCase{"c:\\pho~q8x6.jpe", kOk, "photo.jpeg"}, LookupCase{"C:\\A.JPG", kOk, "A.JPG"},
                    LookupCase{"C:\\a.jpg", kOk, "A.JPG"}, LookupCase{"C:\\A~7DF2.JPG", kOk, "a.jpg"},
                    LookupCase{"C:\\SUB~KBV1\\INN~X3N7.TXT", kOk, "Sub Dir/inner file.txt"},
                    LookupCase{"C:\\sub dir/inner file.txt", kOk, "Sub Dir/inner file.txt"},
                    LookupCase{"C:\\SUB~KBV1\\New.txt", kOk, "Sub Dir/New.txt"},
                    LookupCase{"C:\\..\\..\\plain.txt", kOk, "plain.txt"},
                    LookupCase{"C:\\SUB~KBV1\\..\\..\\..\\PLAIN.TXT", kOk, "plain.txt"},
                    LookupCase{"C:\\", kOk, ""}, LookupCase{"C:\\..", kOk, ""},
                    LookupCase{"C:\\IN.JPG", kOk, "in.jpg"}, LookupCase{"C:\\INDIR\\INN~X3N7.TXT", kOk, "Sub Dir/inner file.txt"},
                    LookupCase{"C:\\LOOP.TXT", kOk, "loop.txt"},
                    LookupCase{"C:\\NOSUCH\\X.TXT", kPathNotFound, ""},
                    LookupCase{"C:\\PLAIN.TXT\\X", kPathNotFound, ""},
                    LookupCase{"C:\\OUTDIR\\SECRET.JPG", kPathNotFound, ""},
                    LookupCase{"C:\\DANGLE.JPG\\X", kPathNotFound, ""},
                    LookupCase{"C:\\A*\\X", kPathNotFound, ""}, LookupCase{"Q:\\X", kInvalidDrive, ""}));

struct ContainmentCase {
  const char* dosPath;
  DosError openError;
};

class DosContainment : public DosDrivesFixture, public testing::WithParamInterface<ContainmentCase> {};

// GetAttributes has to give the same answer as Open for each path, so a link that leads out cannot
// be told from a name that is not there.
TEST_P(DosContainment, LinksOutsideAreAbsent) {
  Handle handle = 0;
  EXPECT_EQ(Open(GetParam().dosPath, OpenMode::kRead, handle), GetParam().openError) << GetParam().dosPath;
  uint8_t attributes = 0;
  DosError attributeError = GetParam().openError == kOk ? kOk : GetParam().openError;
  EXPECT_EQ(GetAttributes(GetParam().dosPath, attributes), attributeError) << GetParam().dosPath;
}

// A link that leads out gives kFileNotFound as the last name and kPathNotFound as a folder on the
// way, just as a missing entry would. What counts is where a link ends: LOOP.TXT passes above the
// root but ends inside and opens.
INSTANTIATE_TEST_SUITE_P(Table, DosContainment,
                         testing::Values(ContainmentCase{"C:\\OUT.JPG", kFileNotFound},
                                         ContainmentCase{"C:\\OUTDIR\\SECRET.JPG", kPathNotFound},
                                         ContainmentCase{"C:\\DANGLE.JPG", kFileNotFound},
                                         ContainmentCase{"C:\\..\\out.jpg", kFileNotFound},
                                         ContainmentCase{"C:\\IN.JPG", kOk},
                                         ContainmentCase{"C:\\INDIR\\INN~X3N7.TXT", kOk},
                                         ContainmentCase{"C:\\LOOP.TXT", kOk}));

TEST_F(DosDrivesFixture, LinkToAnotherPartOfTheHostIsAbsentOnANarrowDrive) {
  // D is a folder inside C; a link from D to a file of C leads outside D.
  ASSERT_TRUE(InitDrives(("C=" + c.path() + ";D=" + C("Sub Dir")).c_str()));
  ASSERT_EQ(symlink((c / "plain.txt").c_str(), (c / "Sub Dir/up.txt").c_str()), 0);
  uint8_t attributes = 0;
  EXPECT_EQ(GetAttributes("D:\\UP.TXT", attributes), kFileNotFound);
  // The same link through C ends inside C's root and is visible, so a link is judged against the
  // root of the drive named in the path, not against the table as a whole.
  EXPECT_EQ(GetAttributes("C:\\SUB~KBV1\\UP.TXT", attributes), kOk);
}

TEST_F(DosDrivesFixture, PathLengthLimits) {
  // A level adds nine characters, a backslash and an eight-letter name, to the two of "C:". Seven
  // levels make 65 and eight make 74; the backslash before the file name adds one more.
  const auto [host, dos] = testing_support::MakeNestedFolders(c.path(), 8);
  // Seven levels: a directory part of 66 characters and a path of 78.
  std::string seven = dos.substr(0, 2 + 7 * 9);
  Handle handle = 0;
  // The longest name of 8.3 form has 12 characters, which with the directory part of 66 gives the
  // 78 that are still accepted.
  ASSERT_EQ(Create(seven + "\\12345678.123", 0, handle), kOk);
  EXPECT_EQ(Close(handle), kOk);
  EXPECT_EQ(Create(dos + "\\A.TXT", 0, handle), kPathNotFound) << "directory part of 75 characters";
  EXPECT_EQ(Create(seven + "\\12345678.1234", 0, handle), kPathNotFound) << "not an 8.3 name";
  EXPECT_EQ(Create(seven + "\\DIRLEVEL\\X", 0, handle), kPathNotFound) << "path of 79 characters, directory of 75";
  // A long host name that makes the path longer than 79 characters.
  WriteHostFile(host.substr(0, host.size() - 9) + "/a long host name.txt", "x");
  // Here the long name has 20 characters, so the path would have 66 + 20 = 86 and is not found.
  // The alias below has 12, which gives 78, and opens the same host file.
  EXPECT_EQ(Open(seven + "\\a long host name.txt", OpenMode::kRead, handle), kFileNotFound);
  EXPECT_EQ(Open(seven + "\\ALO~0H26.TXT", OpenMode::kRead, handle), kOk);
  uint8_t attributes = 0;
  // The eighth folder can still be named itself, as its own directory part is just the seven
  // levels above it.
  EXPECT_EQ(GetAttributes(seven + "\\DIRLEVEL", attributes), kOk);
}

// --- host paths ----------------------------------------------------------

struct ArgumentCase {
  const char* argument;
  const char* translated;
};

class DosTranslateArgument : public DosDrivesFixture, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(DosTranslateArgument, HostPathsBecomeDosPaths) {
  // The row for %D/x.gif gets no such file, so it shows a new short name being translated, while
  // %E/x.gif names one that exists.
  WriteHostFile(e / "x.gif", "gif");
  std::string argument = Fill(GetParam().argument, c, d, e);
  // Arguments that are to stay unchanged hold marks too, so the expected text is filled as well.
  EXPECT_EQ(TranslateArgument(argument), Fill(GetParam().translated, c, d, e)) << argument;
}

// A path is translated when its folder exists and its last name exists or is already short, so
// new.jpg is and "new long name.jpeg" is not. A link gives its target's name: in.jpg becomes
// PLAIN.TXT. With a wildcard just the folder part changes and the rest stays as typed, slash
// included. A folder outside the table gets a letter, which is Z in each row because SetUp
// installs a new table every time.
INSTANTIATE_TEST_SUITE_P(
    Table, DosTranslateArgument,
    testing::Values(ArgumentCase{"%C/plain.txt", "C:\\PLAIN.TXT"},
                    ArgumentCase{"%C/Sub Dir/inner file.txt", "C:\\SUB~KBV1\\INN~X3N7.TXT"},
                    ArgumentCase{"%C/Sub Dir", "C:\\SUB~KBV1"}, ArgumentCase{"%C/Sub Dir/", "C:\\SUB~KBV1"},
                    ArgumentCase{"%C", "C:\\"}, ArgumentCase{"%C/pics/../a.jpg", "C:\\A~7DF2.JPG"},
                    ArgumentCase{"%C/Sub Dir/new.jpg", "C:\\SUB~KBV1\\NEW.JPG"},
                    ArgumentCase{"%D/x.gif", "D:\\X.GIF"}, ArgumentCase{"%C/in.jpg", "C:\\PLAIN.TXT"},
                    ArgumentCase{"%C/missing/new.jpg", "%C/missing/new.jpg"},
                    ArgumentCase{"%C/Sub Dir/new long name.jpeg", "%C/Sub Dir/new long name.jpeg"},
                    ArgumentCase{"%E/x.gif", "Z:\\X.GIF"}, ArgumentCase{"%C/out.jpg", "Z:\\SECRET.JPG"},
                    ArgumentCase{"%C/Sub Dir/*.jpg", "C:\\SUB~KBV1/*.jpg"}, ArgumentCase{"%C/p?c*", "C:/p?c*"},
                    ArgumentCase{"%C/missing/*.jpg", "C:\\MISSING/*.jpg"}, ArgumentCase{"%E/*.gif", "Z:/*.gif"},
                    ArgumentCase{"/S5", "/S5"}, ArgumentCase{"/s", "/s"}, ArgumentCase{"/@list.txt", "/@list.txt"},
                    ArgumentCase{"plain.txt", "plain.txt"}, ArgumentCase{"pics/a.jpg", "pics/a.jpg"},
                    ArgumentCase{"", ""}));

// HostToDos reports only what the table already reaches. For a file in e it gives nothing, where
// MakeReachable and TranslateArgument would map a new letter.
TEST_F(DosDrivesFixture, HostToDosOfExistingAndNewNames) {
  EXPECT_EQ(HostToDos(C("photo.jpeg")), "C:\\PHO~Q8X6.JPE");
  EXPECT_EQ(HostToDos(C("NEW.TXT")), "C:\\NEW.TXT");
  EXPECT_EQ(HostToDos(e / "secret.jpg"), std::nullopt);
  EXPECT_EQ(HostToDos("relative/path"), std::nullopt);
}

TEST_F(DosDrivesFixture, MakeReachableMapsFromZDownwards) {
  TempDir f;
  // C already reaches this folder, so no letter is used up and the next new folder still gets Z.
  EXPECT_EQ(MakeReachable(C("Sub Dir")), "C:\\SUB~KBV1");
  EXPECT_EQ(MakeReachable(e.path()), "Z:\\");
  EXPECT_EQ(MakeReachable(f.path() + "/"), "Y:\\");
  // Z now covers all of e, so a folder below it is named through Z instead of taking X.
  EXPECT_EQ(MakeReachable(e / "secrets"), "Z:\\SECRETS");
  EXPECT_EQ(DriveHostRoot('Z'), e.path());
  EXPECT_EQ(MakeReachable(C("missing")), std::nullopt);
  EXPECT_EQ(TranslateArgument(e / "secret.jpg"), "Z:\\SECRET.JPG");
}

}  // namespace
