// DOS file-name routines, then the file tests and walks on a drive over a
// folder the test owns.
#include "common/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dos/environment.h"
#include "support/test_support.h"

namespace {

// Checks the path routines on plain strings first, then the routines that touch a disk on a drive
// C mapped to a temporary folder. The string tests run tables of cases and print the input of a
// failing one. The drive tests share a fixture that builds the same small tree for each test, and
// its Walk helper turns an enumeration into a sorted list that can be compared. Errors are read
// through IoResult, which holds one pending value, so it is cleared before a test relies on it.
struct PathCase {
  const char* path;
  const char* directory;
  const char* name;
  const char* extension;
  const char* nameAndExtension;
  const char* directoryAndName;
};

TEST(CommonFileNames, Parts) {
  // The parts are cut to DOS lengths separately: "LONGERNAME.JPEG" gives a name of 8 characters,
  // an extension of 4 with its dot, and 12 for both together, hence "LONGERNAME.J". A dot in a
  // directory name starts no extension.
  const PathCase cases[] = {
      {"C:\\PICS\\CAT.JPG", "C:\\PICS\\", "CAT", ".JPG", "CAT.JPG", "C:\\PICS\\CAT"},
      {"C:\\PICS.DIR\\X", "C:\\PICS.DIR\\", "X", "", "X", "C:\\PICS.DIR\\X"},
      {"CAT.JPG", "", "CAT", ".JPG", "CAT.JPG", "CAT"},
      {"C:CAT.GIF", "C:", "CAT", ".GIF", "CAT.GIF", "C:CAT"},
      {"C:\\", "C:\\", "", "", "", "C:\\"},
      {"C:\\A\\B.", "C:\\A\\", "B", ".", "B.", "C:\\A\\B"},
      {"C:\\LONGERNAME.JPEG", "C:\\", "LONGERNA", ".JPE", "LONGERNAME.J", "C:\\LONGERNAME"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(common::NameOf(c.path), c.name) << c.path;
    EXPECT_EQ(common::ExtensionOf(c.path), c.extension) << c.path;
    EXPECT_EQ(common::NameAndExtension(c.path), c.nameAndExtension) << c.path;
    EXPECT_EQ(common::DirectoryAndName(c.path), c.directoryAndName) << c.path;
  }
}

TEST(CommonFileNames, CutLengths) {
  // 94 characters in all, 74 of them the directory with its backslash, so both limits are
  // exceeded.
  const std::string deep = "C:\\" + std::string(70, 'D') + "\\" + std::string(20, 'F');
  EXPECT_EQ(common::DirectoryOf(deep).size(), common::kMaxDirectory);
  EXPECT_EQ(common::DirectoryAndName(deep).size(), common::kMaxPath);
  EXPECT_EQ(common::DefaultExtension(deep, "JPG").size(), common::kMaxPath);
  // The added backslash counts towards the limit as well.
  EXPECT_EQ(common::WithBackslash(std::string(80, 'A')).size(), common::kMaxDirectory);
}

TEST(CommonFileNames, DriveOf) {
  EXPECT_EQ(common::DriveOf("c:\\x"), "C:");
  // Without a colon the single letter comes back in upper case and no colon is added.
  EXPECT_EQ(common::DriveOf("d"), "D");
}

TEST(CommonFileNames, DefaultExtension) {
  // Only a dot after the last separator, '\\' or '/', counts as an extension. A bare dot at the
  // end counts too, so "X." stays as it is.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"C:\\PICS.DIR\\X", "C:\\PICS.DIR\\X.JPG"},
      {"C:/PICS.DIR/X", "C:/PICS.DIR/X.JPG"},
      {"CARDS.NEW/MY", "CARDS.NEW/MY.JPG"},
      {"C:\\PICS\\X.", "C:\\PICS\\X."},
      {"C:\\PICS\\X.GIF", "C:\\PICS\\X.GIF"},
      {"X", "X.JPG"},
      {"", ".JPG"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::DefaultExtension(c.name, "JPG"), c.expected) << c.name;
}

TEST(CommonFileNames, PaddedAndDisplayNames) {
  // Names are filled to 8 and extensions to 3 characters, so each result is 12 long and the
  // columns line up. The display form also blanks the dot when there is no extension.
  const struct {
    const char* name;
    const char* padded;
    const char* display;
  } cases[] = {
      {"CAT.JPG", "CAT     .JPG", "CAT     .JPG"},
      {"ABCDEFGH.TGA", "ABCDEFGH.TGA", "ABCDEFGH.TGA"},
      {"README", "README  .   ", "README      "},
      {"X.", "X       .   ", "X           "},
      {"A.B", "A       .B  ", "A       .B  "},
      {".", nullptr, ".           "},
      {"..", nullptr, "..          "},
  };
  for (const auto& c : cases) {
    // "." and ".." are checked only in the display form.
    if (c.padded) {
      EXPECT_EQ(common::PaddedName(c.name), c.padded) << c.name;
    }
    EXPECT_EQ(common::DisplayName(c.name), c.display) << c.name;
  }
}

TEST(CommonFileNames, Backslashes) {
  // The root keeps its backslash in both directions, because "C:" alone means the current
  // directory of the drive.
  const struct {
    const char* path;
    const char* with;
    const char* without;
  } cases[] = {
      {"C:\\", "C:\\", "C:\\"},
      {"C:\\PICS\\", "C:\\PICS\\", "C:\\PICS"},
      {"C:\\PICS", "C:\\PICS\\", "C:\\PICS"},
      {"C:", "C:\\", "C:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::WithBackslash(c.path), c.with) << c.path;
    EXPECT_EQ(common::WithoutBackslash(c.path), c.without) << c.path;
  }
}

TEST(CommonFileNames, PendingIoError) {
  // Takes away an error that earlier code may have left pending.
  common::IoResult();
  common::SetIoError(5);
  EXPECT_EQ(common::IoResult(), 5);
  // Reading the error clears it, so a caller has to keep the value if it needs it twice.
  EXPECT_EQ(common::IoResult(), 0);
}

// A drive C over a folder of the test: A.JPG, B.TXT, SUB\C.JPG,
// SUB\DEEP\D.JPG, SUB\DEEP\E.TXT and the empty directory OTHER.
class CommonFileNamesOnDrive : public ::testing::Test {
 protected:
  // pc maps the drive from folder's path, so folder must stay declared before pc: members are
  // built in that order and destroyed in reverse.
  CommonFileNamesOnDrive() : pc("C=" + folder.path()) {
    using testing_support::MakeHostDirectory;
    using testing_support::WriteHostFile;
    WriteHostFile(folder / "A.JPG", "a");
    WriteHostFile(folder / "B.TXT", "b");
    // Makes SUB as well as DEEP; the files written below rely on both.
    MakeHostDirectory(folder / "SUB/DEEP");
    MakeHostDirectory(folder / "OTHER");
    WriteHostFile(folder / "SUB/C.JPG", "c");
    WriteHostFile(folder / "SUB/DEEP/D.JPG", "d");
    WriteHostFile(folder / "SUB/DEEP/E.TXT", "e");
    common::IoResult();
  }
  // (directory, name) of every visit.
  std::vector<std::pair<std::string, std::string>> Walk(const char* pattern, bool recursive, int stopAfter = -1) {
    std::vector<std::pair<std::string, std::string>> visits;
    int count = common::EnumerateFiles(pattern, recursive,
                                       [&](const std::string& directory, const platform::dos::SearchRecord& entry) {
                                         visits.emplace_back(directory, entry.name);
                                         // False ends the walk. The default of -1 never equals a
                                         // size, so the walk then visits everything.
                                         return static_cast<int>(visits.size()) != stopAfter;
                                       });
    // The visit that stopped the walk is counted too.
    EXPECT_EQ(count, static_cast<int>(visits.size()));
    // Sorted so that the expected lists do not depend on the order in which the host gives its
    // files.
    std::sort(visits.begin(), visits.end());
    return visits;
  }
  testing_support::TempDir folder;
  testing_support::VirtualPc pc;
};

TEST_F(CommonFileNamesOnDrive, FileTests) {
  // FileExists is true for directories as well; IsPlainFile separates the two. Slashes and lower
  // case find the same file as the DOS spelling.
  const struct {
    const char* path;
    bool exists, directory, plainFile;
  } cases[] = {
      {"C:\\A.JPG", true, false, true},
      {"c:/sub/c.jpg", true, false, true},
      {"C:\\SUB", true, true, false},
      {"C:\\SUB\\DEEP", true, true, false},
      {"C:\\NONE.JPG", false, false, false},
      {"C:\\NONE\\", false, true, false},  // a trailing backslash names a directory
      {"Q:\\A.JPG", false, false, false},  // unmapped drive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::FileExists(c.path), c.exists) << c.path;
    EXPECT_EQ(common::IsDirectory(c.path), c.directory) << c.path;
    EXPECT_EQ(common::IsPlainFile(c.path), c.plainFile) << c.path;
  }
}

TEST_F(CommonFileNamesOnDrive, MakeDirectory) {
  // The trailing backslash is accepted and is not part of the new name.
  EXPECT_TRUE(common::MakeDirectory("C:\\NEW\\"));
  EXPECT_EQ(common::IoResult(), 0);
  EXPECT_TRUE(common::IsDirectory("C:\\NEW"));
  EXPECT_FALSE(common::MakeDirectory("C:\\MISSING\\X"));
  // The parent is missing, which leaves DOS error 3, path not found, until it is read.
  EXPECT_EQ(common::IoResult(), 3);
  EXPECT_EQ(common::IoResult(), 0);
}

using Visits = std::vector<std::pair<std::string, std::string>>;

TEST_F(CommonFileNamesOnDrive, EnumerateOneDirectory) {
  EXPECT_EQ(Walk("C:\\*.JPG", false), (Visits{{"C:\\", "A.JPG"}}));
  // Directories match a pattern like files do, so a visitor that wants only files has to look at
  // the attributes.
  EXPECT_EQ(Walk("C:\\*.*", false), (Visits{{"C:\\", "A.JPG"}, {"C:\\", "B.TXT"}, {"C:\\", "OTHER"}, {"C:\\", "SUB"}}));
  EXPECT_EQ(Walk("C:\\*.GIF", false), Visits{});
}

TEST_F(CommonFileNamesOnDrive, EnumerateRecursively) {
  // SUB does not match *.JPG but is still searched: with recursion the pattern picks the entries
  // to visit, not the directories to enter. The directory handed to the visitor ends in a
  // backslash.
  EXPECT_EQ(Walk("C:\\*.JPG", true),
            (Visits{{"C:\\", "A.JPG"}, {"C:\\SUB\\", "C.JPG"}, {"C:\\SUB\\DEEP\\", "D.JPG"}}));
  EXPECT_EQ(Walk("C:\\SUB\\E.TXT", true), (Visits{{"C:\\SUB\\DEEP\\", "E.TXT"}}));
}

TEST_F(CommonFileNamesOnDrive, VisitorStopsTheWalk) {
  // Three files match, so a count of 1 or 2 shows that false ends the whole walk and not just the
  // current directory.
  EXPECT_EQ(Walk("C:\\*.JPG", true, 1).size(), 1u);
  EXPECT_EQ(Walk("C:\\*.JPG", true, 2).size(), 2u);
}

TEST_F(CommonFileNamesOnDrive, DriveWritable) {
  EXPECT_TRUE(common::DriveWritable("C:\\"));
  EXPECT_TRUE(common::DriveWritable("C:\\SUB"));
  // The test for writing creates a file, which must be gone afterwards.
  EXPECT_FALSE(common::FileExists("C:\\AWRITEST.$$$"));
  EXPECT_FALSE(common::FileExists("C:\\SUB\\AWRITEST.$$$"));
  EXPECT_FALSE(common::DriveWritable("Q:\\"));
  EXPECT_FALSE(common::DriveWritable("C:\\NOSUCH"));
}

// The probe is a new file: a user's file of its name is neither replaced
// nor deleted.
TEST_F(CommonFileNamesOnDrive, DriveWritableKeepsAFileOfTheProbesName) {
  platform::dos::Handle handle = 0;
  // The rest means nothing without this file, so a failure ends the test here.
  ASSERT_EQ(platform::dos::Create("C:\\SUB\\AWRITEST.$$$", 0, handle), platform::dos::kOk);
  uint32_t done = 0;
  platform::dos::Write(handle, "mine", 4, done);
  platform::dos::Close(handle);
  // The result is left unchecked; what matters is the state of the file afterwards.
  common::DriveWritable("C:\\SUB\\");
  ASSERT_TRUE(common::FileExists("C:\\SUB\\AWRITEST.$$$"));
  uint32_t size = 0;
  // A full name used as the pattern finds just that file, and its entry gives the size without
  // opening it.
  common::EnumerateFiles("C:\\SUB\\AWRITEST.$$$", false, [&](const std::string&, const platform::dos::SearchRecord& entry) {
    size = entry.size;
    return true;
  });
  // Still the four bytes of "mine": a file created anew under this name would be empty.
  EXPECT_EQ(size, 4u);
}

TEST_F(CommonFileNamesOnDrive, TempDirectory) {
  // Neither folder exists in the fixture, and D is not mapped: the routine takes the variables as
  // they are, TEMP before TMP, and adds a missing backslash.
  platform::dos::SetEnv("TEMP", "C:\\TMP");
  platform::dos::SetEnv("TMP", "D:\\OTHER\\");
  EXPECT_EQ(common::TempDirectory(), "C:\\TMP\\");
  platform::dos::UnsetEnv("TEMP");
  EXPECT_EQ(common::TempDirectory(), "D:\\OTHER\\");
  platform::dos::UnsetEnv("TMP");
  // With neither variable set the root of C is used.
  EXPECT_EQ(common::TempDirectory(), "C:\\");
}

}  // namespace
