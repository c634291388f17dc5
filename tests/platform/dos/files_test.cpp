/*
 * Checks the DOS file calls on real host files: error numbers, handles, reading and writing,
 * attributes, times, searches, and the tie between a DOS name and the file it was listed for.
 * Tests arrange the host side with host calls, act through DOS paths, and then look at the host
 * side again. Handles, the drive table and the current directory are shared by the whole process,
 * so each fixture begins with InitDrives. In the tests of stable names the order of listing,
 * changing and acting matters, because a listing ties a name to its file.
 */
#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos_names.h"
#include "platform/dos/drives.h"
#include "support/file_faults.h"
#include "support/test_support.h"

namespace {

using namespace platform::dos;
using testing_support::MakeHostDirectory;
using testing_support::ReadHostFile;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// C holds one entry of each kind that the error table asks about, D exists for calls across
// drives, and outside is a folder that no drive reaches.
class DosFilesFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitDrives(("C=" + c.path() + ";D=" + d.path()).c_str()));
    // Relative paths and drive 0 refer to the current drive, so it is fixed here and not left to
    // where the process was started.
    ASSERT_EQ(SetCurrentDrive('C'), kOk);
    WriteHostFile(c / "plain.txt", "hello");
    WriteHostFile(c / "ro.txt", "read only");
    // The read-only attribute comes from the host's write permission, so taking that away is what
    // makes the file read-only to DOS.
    chmod((c / "ro.txt").c_str(), 0444);
    MakeHostDirectory(c / "subdir");
    MakeHostDirectory(c / "fulldir");
    WriteHostFile(c / "fulldir/x.txt", "x");
    ASSERT_EQ(symlink("plain.txt", (c / "lnk.txt").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A call that
    // opened it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((c / "pipe.jpg").c_str(), 0600), 0);
    WriteHostFile(outside / "secret.txt", "secret");
    // The target is never created, so a Create that followed the link would leave a new file in
    // outside, where a test can see it.
    ASSERT_EQ(symlink((outside / "new.txt").c_str(), (c / "escape.txt").c_str()), 0);
  }
  // Rows that expect kOk leave their handle open, and this frees it before the next test.
  void TearDown() override { CloseAllFiles(); }

  TempDir c, d, outside;
};

// --- error numbers -------------------------------------------------------

struct ErrorCase {
  const char* what;
  // The call is stored and runs inside the test body. It could not run while the table is built,
  // as there are no drives or files yet.
  std::function<DosError()> call;
  DosError expected;
};

// gtest finds this by argument lookup and prints the row's label in the test output instead of the
// bytes of the struct.
void PrintTo(const ErrorCase& row, std::ostream* out) { *out << row.what; }

// Targets for output values that the error table does not look at. They are at namespace scope so
// that lambdas without captures can use them.
Handle scratch = 0;
uint8_t scratchAttributes = 0;
uint32_t scratchCount = 0;
char scratchBuffer[16];

// Each row runs on folders newly made by SetUp, so rows that delete, rename or create cannot
// disturb one another.
class DosFileErrors : public DosFilesFixture, public testing::WithParamInterface<ErrorCase> {};

TEST_P(DosFileErrors, ErrorNumber) { EXPECT_EQ(GetParam().call(), GetParam().expected) << GetParam().what; }

// A missing last name gives kFileNotFound and a missing folder on the way kPathNotFound. A
// wildcard or bad character in the last name counts as not found for Open and Delete but as a bad
// path for Create. A name held by something that cannot be used, such as a FIFO, a link or a
// directory, makes Create answer kAccessDenied, so it is neither replaced nor followed.
const ErrorCase kErrorCases[] = {
    {"open missing", [] { return Open("C:\\NOSUCH.TXT", OpenMode::kRead, scratch); }, kFileNotFound},
    {"open in missing dir", [] { return Open("C:\\NOSUCH\\X.TXT", OpenMode::kRead, scratch); }, kPathNotFound},
    {"open directory", [] { return Open("C:\\SUBDIR", OpenMode::kRead, scratch); }, kAccessDenied},
    {"open root", [] { return Open("C:\\", OpenMode::kRead, scratch); }, kAccessDenied},
    {"open read-only for writing", [] { return Open("C:\\RO.TXT", OpenMode::kWrite, scratch); }, kAccessDenied},
    {"open read-only read/write", [] { return Open("C:\\RO.TXT", OpenMode::kReadWrite, scratch); }, kAccessDenied},
    {"open read-only for reading", [] { return Open("C:\\RO.TXT", OpenMode::kRead, scratch); }, kOk},
    {"open bad mode", [] { return Open("C:\\PLAIN.TXT", static_cast<OpenMode>(7), scratch); }, kInvalidAccessCode},
    {"open wildcard", [] { return Open("C:\\P*.TXT", OpenMode::kRead, scratch); }, kFileNotFound},
    {"open bad character", [] { return Open("C:\\A<B.TXT", OpenMode::kRead, scratch); }, kFileNotFound},
    {"open bad directory", [] { return Open("C:\\A?B\\PLAIN.TXT", OpenMode::kRead, scratch); }, kPathNotFound},
    {"open unmapped drive", [] { return Open("Q:\\X", OpenMode::kRead, scratch); }, kInvalidDrive},
    {"open fifo", [] { return Open("C:\\PIPE.JPG", OpenMode::kRead, scratch); }, kFileNotFound},
    {"open link for reading", [] { return Open("C:\\LNK.TXT", OpenMode::kRead, scratch); }, kOk},
    {"open link for writing", [] { return Open("C:\\LNK.TXT", OpenMode::kWrite, scratch); }, kAccessDenied},
    {"create over fifo", [] { return Create("C:\\PIPE.JPG", 0, scratch); }, kAccessDenied},
    {"create over fifo as named", [] { return Create("C:\\pipe.jpg", 0, scratch); }, kAccessDenied},
    {"make directory over fifo", [] { return MakeDirectory("C:\\PIPE.JPG"); }, kAccessDenied},
    {"rename onto fifo", [] { return Rename("C:\\PLAIN.TXT", "C:\\PIPE.JPG"); }, kAccessDenied},
    {"create over read-only", [] { return Create("C:\\RO.TXT", 0, scratch); }, kAccessDenied},
    {"create over directory", [] { return Create("C:\\SUBDIR", 0, scratch); }, kAccessDenied},
    {"create over link", [] { return Create("C:\\LNK.TXT", 0, scratch); }, kAccessDenied},
    {"create over link leading out", [] { return Create("C:\\ESCAPE.TXT", 0, scratch); }, kAccessDenied},
    {"create several dots", [] { return Create("C:\\A.B.C", 0, scratch); }, kPathNotFound},
    {"create long name", [] { return Create("C:\\LONGERNAME.TXT", 0, scratch); }, kPathNotFound},
    {"create long extension", [] { return Create("C:\\X.JPEG", 0, scratch); }, kPathNotFound},
    {"create bad character", [] { return Create("C:\\A|B", 0, scratch); }, kPathNotFound},
    {"create wildcard", [] { return Create("C:\\A*", 0, scratch); }, kPathNotFound},
    {"create device name", [] { return Create("C:\\NUL", 0, scratch); }, kPathNotFound},
    {"create in missing dir", [] { return Create("C:\\NOSUCH\\X.TXT", 0, scratch); }, kPathNotFound},
    {"create on root", [] { return Create("C:\\", 0, scratch); }, kAccessDenied},
    {"delete directory", [] { return Delete("C:\\SUBDIR"); }, kAccessDenied},
    {"delete read-only", [] { return Delete("C:\\RO.TXT"); }, kAccessDenied},
    {"delete missing", [] { return Delete("C:\\NOSUCH"); }, kFileNotFound},
    {"delete in missing dir", [] { return Delete("C:\\NOSUCH\\X"); }, kPathNotFound},
    {"delete wildcard", [] { return Delete("C:\\*.TXT"); }, kFileNotFound},
    {"rename across drives", [] { return Rename("C:\\PLAIN.TXT", "D:\\PLAIN.TXT"); }, kNotSameDevice},
    {"rename onto existing", [] { return Rename("C:\\PLAIN.TXT", "C:\\RO.TXT"); }, kAccessDenied},
    {"rename onto directory", [] { return Rename("C:\\PLAIN.TXT", "c:\\subdir"); }, kAccessDenied},
    {"rename missing", [] { return Rename("C:\\NOSUCH", "C:\\X"); }, kFileNotFound},
    {"rename to bad name", [] { return Rename("C:\\PLAIN.TXT", "C:\\A.B.C"); }, kPathNotFound},
    {"rename into missing dir", [] { return Rename("C:\\PLAIN.TXT", "C:\\NOSUCH\\X"); }, kPathNotFound},
    {"rename root", [] { return Rename("C:\\", "C:\\X"); }, kAccessDenied},
    {"make existing directory", [] { return MakeDirectory("C:\\SUBDIR"); }, kAccessDenied},
    {"make directory over file", [] { return MakeDirectory("C:\\PLAIN.TXT"); }, kAccessDenied},
    {"make directory in missing", [] { return MakeDirectory("C:\\NOSUCH\\X"); }, kPathNotFound},
    {"make directory bad name", [] { return MakeDirectory("C:\\TOOLONGNAME"); }, kPathNotFound},
    {"remove full directory", [] { return RemoveDirectory("C:\\FULLDIR"); }, kAccessDenied},
    {"remove missing directory", [] { return RemoveDirectory("C:\\NOSUCH"); }, kPathNotFound},
    {"remove a file", [] { return RemoveDirectory("C:\\PLAIN.TXT"); }, kPathNotFound},
    {"remove root", [] { return RemoveDirectory("C:\\"); }, kAccessDenied},
    {"attributes missing", [] { return GetAttributes("C:\\NOSUCH", scratchAttributes); }, kFileNotFound},
    {"attributes in missing dir", [] { return GetAttributes("C:\\NOSUCH\\X", scratchAttributes); }, kPathNotFound},
    {"set attributes missing", [] { return SetAttributes("C:\\NOSUCH", 0); }, kFileNotFound},
    {"read bad handle", [] { return Read(99, scratchBuffer, 1, scratchCount); }, kInvalidHandle},
    {"write handle 0", [] { return Write(0, scratchBuffer, 1, scratchCount); }, kInvalidHandle},
    {"close bad handle", [] { return Close(4); }, kInvalidHandle},
    {"seek bad handle", [] { return Seek(25, 0, SeekOrigin::kStart, scratchCount); }, kInvalidHandle},
    {"size bad handle", [] { return FileSize(5, scratchCount); }, kInvalidHandle},
    {"free space unmapped", [] { uint64_t bytes; return DiskFree('Q', bytes); }, kInvalidDrive},
    {"find in missing dir", [] { SearchRecord r; return FindFirst("C:\\NOSUCH\\*.*", 0, r); }, kPathNotFound},
    {"find nothing", [] { SearchRecord r; return FindFirst("C:\\*.XYZ", 0, r); }, kFileNotFound},
    {"find bad pattern", [] { SearchRecord r; return FindFirst("C:\\*.*.*", 0, r); }, kFileNotFound},
    {"find next unstarted", [] { SearchRecord r; return FindNext(r); }, kNoMoreFiles},
};

INSTANTIATE_TEST_SUITE_P(Table, DosFileErrors, testing::ValuesIn(kErrorCases));

// --- handles -------------------------------------------------------------

TEST_F(DosFilesFixture, HandlesFromFiveUpToTwentyOpenFiles) {
  std::vector<Handle> handles;
  for (int i = 0; i < 20; ++i) {
    Handle handle = 0;
    ASSERT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kRead, handle), kOk) << i;
    // The lowest free number is given out, starting at 5, so twenty files take 5 to 24. The error
    // table uses 4 and 25 as the numbers just outside that range.
    EXPECT_EQ(handle, 5 + i);
    handles.push_back(handle);
  }
  Handle extra = 0;
  EXPECT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kRead, extra), kTooManyOpenFiles);
  // The limit holds for Create as well as for Open, since both need a free handle.
  EXPECT_EQ(Create("C:\\NEW.TXT", 0, extra), kTooManyOpenFiles);
  // This frees handle 8, the only gap, and so the next Open must return 8 again.
  ASSERT_EQ(Close(handles[3]), kOk);
  EXPECT_EQ(Close(handles[3]), kInvalidHandle);
  ASSERT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kRead, extra), kOk);
  EXPECT_EQ(extra, handles[3]);
  CloseAllFiles();
  EXPECT_EQ(Close(handles[0]), kInvalidHandle);
}

TEST_F(DosFilesFixture, ReadWriteModes) {
  Handle reader = 0, writer = 0;
  char buffer[8] = {};
  // Starts at a value that no call here returns, so the zero below shows that a refused Write sets
  // the count and does not leave it alone.
  uint32_t done = 99;
  ASSERT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kRead, reader), kOk);
  EXPECT_EQ(Write(reader, "x", 1, done), kAccessDenied);
  EXPECT_EQ(done, 0u);
  // The same file is opened a second time while the reader holds it, and opening for writing does
  // not empty it.
  ASSERT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kWrite, writer), kOk);
  EXPECT_EQ(Read(writer, buffer, 1, done), kAccessDenied);
  ASSERT_EQ(Write(writer, "J", 1, done), kOk);
  EXPECT_EQ(done, 1u);
  // Each handle has its own position: the writer moved to 1, the reader still starts at 0 and sees
  // the new byte. Eight bytes are asked for and the five there are returned with kOk.
  ASSERT_EQ(Read(reader, buffer, 8, done), kOk);
  EXPECT_EQ(std::string(buffer, done), "Jello");
  ASSERT_EQ(Read(reader, buffer, 8, done), kOk);
  EXPECT_EQ(done, 0u) << "at the end of the file";
}

TEST_F(DosFilesFixture, CreateWriteSeekReadRoundTrip) {
  Handle handle = 0;
  uint32_t done = 0, position = 0, size = 0;
  ASSERT_EQ(Create("C:\\New.Txt", 0, handle), kOk);
  ASSERT_EQ(Write(handle, "0123456789", 10, done), kOk);
  EXPECT_EQ(done, 10u);
  ASSERT_EQ(FileSize(handle, size), kOk);
  EXPECT_EQ(size, 10u);

  struct SeekCase {
    int32_t offset;
    SeekOrigin origin;
    DosError error;
    uint32_t position;
  };
  // The rows run in order on one handle, each from where the last one left it: 3, then 3 + 2 = 5,
  // then 10 - 1 = 9 and 10 + 5 = 15. The next two would land before the start, are refused and
  // leave the position at 15, which the last row reads back from the handle.
  const SeekCase seeks[] = {
      {3, SeekOrigin::kStart, kOk, 3},      {2, SeekOrigin::kCurrent, kOk, 5},
      {-1, SeekOrigin::kEnd, kOk, 9},       {5, SeekOrigin::kEnd, kOk, 15},
      {-1, SeekOrigin::kStart, kInvalidFunction, 15}, {-100, SeekOrigin::kCurrent, kInvalidFunction, 15},
      {0, SeekOrigin::kCurrent, kOk, 15},
  };
  for (const SeekCase& seek : seeks) {
    EXPECT_EQ(Seek(handle, seek.offset, seek.origin, position), seek.error) << seek.offset;
    EXPECT_EQ(position, seek.position) << seek.offset;
  }
  // Writing beyond the end fills the gap with zeros.
  ASSERT_EQ(Write(handle, "X", 1, done), kOk);
  // The X went to offset 15, so the file has 16 bytes. Reading from 4 gives 12 of them: six
  // digits, the five zeros at 10 to 14, and the X.
  ASSERT_EQ(Seek(handle, 4, SeekOrigin::kStart, position), kOk);
  char buffer[32] = {};
  ASSERT_EQ(Read(handle, buffer, sizeof buffer, done), kOk);
  // The length is given because the text contains zero bytes, where a plain literal would end.
  EXPECT_EQ(std::string(buffer, done), std::string("456789\0\0\0\0\0X", 12));
  // A write of nothing cuts the file at the position.
  ASSERT_EQ(Seek(handle, 6, SeekOrigin::kStart, position), kOk);
  ASSERT_EQ(Write(handle, "", 0, done), kOk);
  ASSERT_EQ(FileSize(handle, size), kOk);
  // The position was 6, so the first six bytes stay and the rest, the zeros and the X included,
  // are gone.
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(Close(handle), kOk);
  EXPECT_EQ(ReadHostFile(c / "New.Txt"), "012345") << "a new file gets the name as given";

  // Create again truncates.
  ASSERT_EQ(Create("C:\\NEW.TXT", 0, handle), kOk);
  ASSERT_EQ(Close(handle), kOk);
  // The existing file is found without regard to case and keeps the spelling of its host name.
  EXPECT_EQ(ReadHostFile(c / "New.Txt"), "");
}

struct ReuseCase {
  const char* hostName;
  const char* createdAs;
};

class DosCreateReuses : public DosFilesFixture, public testing::WithParamInterface<ReuseCase> {};

// Creating by an alias or by another spelling must empty and reuse the entry that is there, not
// put a second one beside it.
TEST_P(DosCreateReuses, ExistingEntry) {
  WriteHostFile(c / GetParam().hostName, "old contents");
  Handle handle = 0;
  uint32_t done = 0;
  ASSERT_EQ(Create(GetParam().createdAs, 0, handle), kOk);
  ASSERT_EQ(Write(handle, "new", 3, done), kOk);
  ASSERT_EQ(Close(handle), kOk);
  EXPECT_EQ(ReadHostFile(c / GetParam().hostName), "new");
  SearchRecord record;
  int entries = 0;
  // With mask 0 the folders are left out, and neither the FIFO nor the link that leads out is
  // listed. A second entry made by Create would bring the count to five.
  for (DosError error = FindFirst("C:\\*.*", 0, record); error == kOk; error = FindNext(record)) ++entries;
  EXPECT_EQ(entries, 4) << "plain.txt, ro.txt, lnk.txt and the reused entry";
}

INSTANTIATE_TEST_SUITE_P(Table, DosCreateReuses,
                         testing::Values(ReuseCase{"Photo Album.jpeg", "C:\\PHO~967J.JPE"},
                                         ReuseCase{"Photo Album.jpeg", "C:\\photo album.JPEG"},
                                         ReuseCase{"mixed.Txt", "C:\\MIXED.TXT"},
                                         ReuseCase{"lower.gif", "c:/lower.gif"}));

TEST_F(DosFilesFixture, CreateReadOnlyKeepsTheHandleWritable) {
  Handle handle = 0;
  uint32_t done = 0;
  ASSERT_EQ(Create("C:\\LOCKED.TXT", kAttrReadOnly, handle), kOk);
  // The attribute governs later opens, not the handle that Create returned, so a program can
  // create a read-only file and still fill it.
  EXPECT_EQ(Write(handle, "abc", 3, done), kOk);
  ASSERT_EQ(Close(handle), kOk);
  uint8_t attributes = 0;
  ASSERT_EQ(GetAttributes("C:\\LOCKED.TXT", attributes), kOk);
  EXPECT_EQ(attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(ReadHostFile(c / "LOCKED.TXT"), "abc");
}

TEST_F(DosFilesFixture, CreateNeverFollowsALinkOut) {
  Handle handle = 0;
  EXPECT_EQ(Create("C:\\ESCAPE.TXT", 0, handle), kAccessDenied);
  // The two calls differ on purpose: for Open the link leads nowhere and the name is absent, while
  // for Create the name is taken and cannot be used.
  EXPECT_EQ(Open("C:\\ESCAPE.TXT", OpenMode::kWrite, handle), kFileNotFound);
  struct stat info {};
  // stat must fail here, because the link's target should not have come into being.
  EXPECT_NE(stat((outside / "new.txt").c_str(), &info), 0) << "nothing was created outside";
  // A link that stays inside the drive is refused as well, although opening it for reading is
  // allowed.
  EXPECT_EQ(Create("C:\\LNK.TXT", 0, handle), kAccessDenied);
  EXPECT_EQ(ReadHostFile(c / "plain.txt"), "hello") << "the link's target was not truncated";
}

// --- delete, rename, directories ------------------------------------------

// Close says what close(2) says: the last writes may not be on the disk.
TEST_F(DosFilesFixture, CloseReportsTheHostsCloseError) {
  Handle h = 0;
  ASSERT_EQ(Create("C:\\OUT.TXT", 0, h), kOk);
  uint32_t done = 0;
  ASSERT_EQ(Write(h, "data", 4, done), kOk);
  // Makes the host's close fail for this one file while the writes before it succeed, so the error
  // can come only from Close.
  testing_support::FailCloseOf(c / "OUT.TXT");
  EXPECT_EQ(Close(h), kWriteFault);
  // The fault is lifted here so that the Close of the reopened file below succeeds.
  testing_support::ClearFileFaults();
  // The handle is free all the same.
  EXPECT_EQ(Close(h), kInvalidHandle);
  ASSERT_EQ(Open("C:\\OUT.TXT", OpenMode::kRead, h), kOk);
  EXPECT_EQ(Close(h), kOk);
}

// One host file under two drive letters, a link and a hard link has one
// identity; CreateApartFrom refuses to empty it by any of those names.
TEST_F(DosFilesFixture, CreateApartFromNeverEmptiesTheFileKept) {
  // This table replaces the one from SetUp, so that one host file has paths through C, D and E.
  ASSERT_TRUE(InitDrives(("C=" + c.path() + ";D=" + c.path() + "/subdir;E=" + c.path()).c_str()));
  WriteHostFile(c / "subdir/keep.txt", "kept bytes");
  // A hard link is the same file under another name. No comparison of resolved paths would notice
  // it, so the identity has to come from the file itself.
  ASSERT_EQ(link((c / "subdir/keep.txt").c_str(), (c / "hard.txt").c_str()), 0);
  Handle source = 0;
  ASSERT_EQ(Open("C:\\SUBDIR\\KEEP.TXT", OpenMode::kRead, source), kOk);
  FileIdentity kept;
  // The identity is read from the open handle, so it stays that of the file being read, whatever
  // happens to its name.
  ASSERT_EQ(FileIdentityOf(source, kept), kOk);
  for (const char* name : {"C:\\SUBDIR\\KEEP.TXT", "D:\\KEEP.TXT", "E:\\SUBDIR\\KEEP.TXT", "C:\\HARD.TXT"}) {
    Handle h = 0;
    EXPECT_EQ(CreateApartFrom(name, 0, kept, h), kAccessDenied) << name;
  }
  // The check has to come before the file is emptied: an error reported after truncation would
  // still have lost these bytes.
  EXPECT_EQ(ReadHostFile(c / "subdir/keep.txt"), "kept bytes");
  // Another file, existing or new, is created as by Create.
  for (const char* name : {"C:\\PLAIN.TXT", "D:\\NEW.TXT"}) {
    Handle h = 0;
    ASSERT_EQ(CreateApartFrom(name, 0, kept, h), kOk) << name;
    FileIdentity made;
    EXPECT_EQ(FileIdentityOf(h, made), kOk);
    EXPECT_FALSE(made == kept);
    EXPECT_EQ(Close(h), kOk);
  }
  // The refusal covers only the file kept. This other existing file was emptied as usual.
  EXPECT_EQ(ReadHostFile(c / "plain.txt"), "");
  EXPECT_EQ(Close(source), kOk);
  FileIdentity none;
  // The handle was closed on the line above, so there is no file left to identify.
  EXPECT_EQ(FileIdentityOf(source, none), kInvalidHandle);
}

TEST_F(DosFilesFixture, DeleteAndRename) {
  EXPECT_EQ(Delete("C:\\LNK.TXT"), kOk) << "deletes the link, not its target";
  EXPECT_EQ(ReadHostFile(c / "plain.txt"), "hello");
  // The new name gets the spelling given here, and a file may move between folders of one drive.
  EXPECT_EQ(Rename("C:\\PLAIN.TXT", "C:\\SUBDIR\\Moved.txt"), kOk);
  EXPECT_EQ(ReadHostFile(c / "subdir/Moved.txt"), "hello");
  // The new name already matches an entry, namely the file itself, so the refusal to rename onto
  // an existing name must not apply.
  EXPECT_EQ(Rename("C:\\SUBDIR\\MOVED.TXT", "C:\\SUBDIR\\moved.TXT"), kOk) << "a change of case only";
  EXPECT_EQ(ReadHostFile(c / "subdir/moved.TXT"), "hello");
  EXPECT_EQ(Rename("C:\\SUBDIR", "C:\\RENAMED"), kOk);
  // The folder has been renamed and the file in it is reached through the new path at once.
  EXPECT_EQ(Delete("C:\\RENAMED\\MOVED.TXT"), kOk);
  struct stat info {};
  EXPECT_NE(stat((c / "RENAMED/moved.TXT").c_str(), &info), 0);
}

TEST_F(DosFilesFixture, MakeAndRemoveDirectories) {
  ASSERT_EQ(MakeDirectory("C:\\NEWDIR"), kOk);
  ASSERT_EQ(MakeDirectory("C:\\NEWDIR\\Inner"), kOk);
  struct stat info {};
  EXPECT_EQ(stat((c / "NEWDIR/Inner").c_str(), &info), 0);
  EXPECT_EQ(RemoveDirectory("C:\\NEWDIR"), kAccessDenied) << "not empty";
  ASSERT_EQ(ChangeDirectory("C:\\NEWDIR\\INNER"), kOk);
  // The current directory cannot be removed, by its full path or as ".", even though it is empty.
  EXPECT_EQ(RemoveDirectory("C:\\NEWDIR\\INNER"), kRemoveCurrentDirectory);
  EXPECT_EQ(RemoveDirectory("."), kRemoveCurrentDirectory);
  ASSERT_EQ(ChangeDirectory(".."), kOk);
  EXPECT_EQ(RemoveDirectory("INNER"), kOk);
  // After ".." the current directory is NEWDIR. It is empty by now, so the refusal comes from its
  // being current, not from its contents.
  EXPECT_EQ(RemoveDirectory("C:\\NEWDIR"), kRemoveCurrentDirectory);
  ASSERT_EQ(ChangeDirectory("\\"), kOk);
  EXPECT_EQ(RemoveDirectory("C:\\NEWDIR"), kOk);
}

// --- attributes and times ---------------------------------------------------

struct AttributeCase {
  const char* dosPath;
  uint8_t attributes;
};

class DosAttributes : public DosFilesFixture, public testing::WithParamInterface<AttributeCase> {};

// The extra entries are made here and not in SetUp, as another entry in C would change the count
// that the test of reused names expects.
TEST_P(DosAttributes, FromTheHost) {
  WriteHostFile(c / ".hidden", "");
  MakeHostDirectory(c / ".config");
  WriteHostFile(c / "descript.ion", "");
  WriteHostFile(c / "descript.txt", "");
  uint8_t attributes = 0;
  ASSERT_EQ(GetAttributes(GetParam().dosPath, attributes), kOk) << GetParam().dosPath;
  EXPECT_EQ(attributes, GetParam().attributes) << GetParam().dosPath;
}

// A leading dot makes an entry hidden, and this holds whether it is reached by its alias or by its
// host name. Files carry the archive bit, directories do not. A link shows the attributes of the
// file it leads to, and "C:" means the current directory.
INSTANTIATE_TEST_SUITE_P(Table, DosAttributes,
                         testing::Values(AttributeCase{"C:\\PLAIN.TXT", kAttrArchive},
                                         AttributeCase{"C:\\RO.TXT", kAttrArchive | kAttrReadOnly},
                                         AttributeCase{"C:\\HID~AWUP", kAttrArchive | kAttrHidden},
                                         AttributeCase{"C:\\.hidden", kAttrArchive | kAttrHidden},
                                         AttributeCase{"C:\\SUBDIR", kAttrDirectory},
                                         AttributeCase{"C:\\.config", kAttrDirectory | kAttrHidden},
                                         // DOS keeps the descriptions file hidden.
                                         AttributeCase{"C:\\DESCRIPT.ION", kAttrArchive | kAttrHidden},
                                         AttributeCase{"C:\\DESCRIPT.TXT", kAttrArchive},
                                         AttributeCase{"C:\\LNK.TXT", kAttrArchive},
                                         AttributeCase{"C:\\", kAttrDirectory}, AttributeCase{"C:", kAttrDirectory}));

TEST_F(DosFilesFixture, SetAttributesTogglesWritePermission) {
  uint8_t attributes = 0;
  Handle handle = 0;
  // Only the read-only bit has an effect on the host. Hidden follows from the name and archive
  // from being a file, so neither can be set or cleared here.
  ASSERT_EQ(SetAttributes("C:\\PLAIN.TXT", kAttrReadOnly | kAttrHidden | kAttrArchive), kOk);
  struct stat info {};
  ASSERT_EQ(stat((c / "plain.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);
  ASSERT_EQ(GetAttributes("C:\\PLAIN.TXT", attributes), kOk);
  EXPECT_EQ(attributes, kAttrArchive | kAttrReadOnly) << "the hidden bit is ignored";
  EXPECT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kWrite, handle), kAccessDenied);
  // The host itself would allow this, since it looks at the folder's permissions when a file is
  // removed. The DOS rule has to be applied by Delete.
  EXPECT_EQ(Delete("C:\\PLAIN.TXT"), kAccessDenied);
  ASSERT_EQ(SetAttributes("C:\\PLAIN.TXT", 0), kOk);
  ASSERT_EQ(GetAttributes("C:\\PLAIN.TXT", attributes), kOk);
  EXPECT_EQ(attributes, kAttrArchive);
  EXPECT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kWrite, handle), kOk);
  // Accepted with kOk although nothing changes, so a program that sets attributes on a folder sees
  // no error.
  ASSERT_EQ(SetAttributes("C:\\SUBDIR", kAttrReadOnly), kOk);
  ASSERT_EQ(GetAttributes("C:\\SUBDIR", attributes), kOk);
  EXPECT_EQ(attributes, kAttrDirectory) << "directories keep their permissions";
}

struct PackCase {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  uint16_t date, time;
};

class DosPack : public testing::TestWithParam<PackCase> {};

TEST_P(DosPack, PackedForm) {
  const PackCase& row = GetParam();
  EXPECT_EQ(PackDate(row.year, row.month, row.day), row.date);
  EXPECT_EQ(PackTime(row.hour, row.minute, row.second), row.time);
}

// The date packs years since 1980, month and day as 7, 4 and 5 bits: 2024-02-29 is 44 * 512 + 2 *
// 32 + 29 = 22621, or 0x585D. The time packs hours, minutes and half seconds: 13:45:30 is 13 *
// 2048 + 45 * 32 + 15 = 28079, or 0x6DAF. Odd seconds are rounded down. A year before 1980 becomes
// the first day of 1980 while its time of day is kept.
INSTANTIATE_TEST_SUITE_P(Table, DosPack,
                         testing::Values(PackCase{1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
                                         PackCase{2024, 2, 29, 13, 45, 30, 0x585D, 0x6DAF},
                                         PackCase{2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
                                         PackCase{1979, 1, 1, 12, 0, 1, 0x0021, 0x6000}));

TEST_F(DosFilesFixture, FileTimesInLocalTime) {
  Handle handle = 0;
  ASSERT_EQ(Open("C:\\PLAIN.TXT", OpenMode::kRead, handle), kOk);
  // The seconds are even because the packed form counts in steps of two; an odd value would not
  // come back the same.
  uint16_t time = PackTime(13, 45, 30), date = PackDate(2021, 6, 15);
  ASSERT_EQ(SetFileTime(handle, time, date), kOk);
  uint16_t gotTime = 0, gotDate = 0;
  ASSERT_EQ(GetFileTime(handle, gotTime, gotDate), kOk);
  EXPECT_EQ(gotTime, time);
  EXPECT_EQ(gotDate, date);
  struct stat info {};
  ASSERT_EQ(stat((c / "plain.txt").c_str(), &info), 0);
  tm local{};
  // The host keeps the time in UTC, so it is converted to local time before it is compared with
  // the DOS values.
  localtime_r(&info.st_mtime, &local);
  EXPECT_EQ(local.tm_year + 1900, 2021);
  EXPECT_EQ(local.tm_hour, 13);
  EXPECT_EQ(local.tm_sec, 30);
  SearchRecord record;
  // A search must report the same time and date as the handle does, so that a listing and
  // GetFileTime agree.
  ASSERT_EQ(FindFirst("C:\\PLAIN.TXT", 0, record), kOk);
  EXPECT_EQ(record.time, time);
  EXPECT_EQ(record.date, date);
  EXPECT_EQ(record.size, 5u);
  EXPECT_EQ(record.attributes, kAttrArchive);

  // Host times before 1980 read as the first day DOS knows.
  timespec epoch[2] = {{0, 0}, {0, 0}};
  // The time is changed by path while the handle stays open, so GetFileTime has to ask the host
  // again and not return what SetFileTime stored.
  ASSERT_EQ(utimensat(AT_FDCWD, (c / "plain.txt").c_str(), epoch, 0), 0);
  ASSERT_EQ(GetFileTime(handle, gotTime, gotDate), kOk);
  EXPECT_EQ(gotDate, PackDate(1980, 1, 1));
  // The time of day is set to midnight along with the date, unlike in PackTime, which never sees
  // the year.
  EXPECT_EQ(gotTime, 0);
}

TEST(DosClock, NowIsTheHostLocalTime) {
  // The clock Now reads: time() follows a coarser one that may still be in
  // the previous second.
  timespec before{}, after{};
  clock_gettime(CLOCK_REALTIME, &before);
  DosDateTime now = Now();
  clock_gettime(CLOCK_REALTIME, &after);
  tm local{};
  localtime_r(&before.tv_sec, &local);
  // The second may tick over between the two readings, so a match with either of them is accepted.
  bool sameSecond = now.second == local.tm_sec;
  localtime_r(&after.tv_sec, &local);
  sameSecond = sameSecond || now.second == local.tm_sec;
  EXPECT_TRUE(sameSecond);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.dayOfWeek, local.tm_wday);
  EXPECT_LT(now.hundredths, 100);
}

TEST_F(DosFilesFixture, DiskFreeOfMappedDrives) {
  uint64_t freeBytes = 0;
  EXPECT_EQ(DiskFree('C', freeBytes), kOk);
  EXPECT_GT(freeBytes, 0u);
  // Both 0 and '@', the character just before 'A', stand for the current drive, and a letter may
  // be in lower case.
  EXPECT_EQ(DiskFree(0, freeBytes), kOk);
  EXPECT_EQ(DiskFree('@', freeBytes), kOk);
  EXPECT_EQ(DiskFree('d', freeBytes), kOk);
}

// --- find first/next ------------------------------------------------------

struct FindCase {
  const char* pattern;
  // The attributes an entry may have and still be listed. Plain and read-only files are found with
  // 0, while hidden entries and directories need their bit.
  uint8_t mask;
  std::vector<std::string> names;  // in the order found; empty: error 2
};

class DosFindFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitDrives(("C=" + c.path()).c_str()));
    // Each file holds its own host name, so what is read through a DOS name tells which file it
    // reached. The size is the length of that name.
    for (const char* name : {"b.jpg", "a.jpg", "Long Name.jpeg", ".hidden.jpg", "noext", "ro.gif"}) {
      WriteHostFile(c / name, name);
    }
    chmod((c / "ro.gif").c_str(), 0444);
    MakeHostDirectory(c / "sub");
    WriteHostFile(c / "sub/x.jpg", "x");
    ASSERT_EQ(mkfifo((c / "pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(symlink((outside / "out.jpg").c_str(), (c / "out.jpg").c_str()), 0);
    // The target exists, so when OUT.JPG is not found the reason is where the link leads, not that
    // it dangles.
    WriteHostFile(outside / "out.jpg", "out");
    ASSERT_EQ(symlink("a.jpg", (c / "in.jpg").c_str()), 0);
  }
  TempDir c, outside;
};

class DosFind : public DosFindFixture, public testing::WithParamInterface<FindCase> {};

TEST_P(DosFind, FindsInOrder) {
  const FindCase& row = GetParam();
  SearchRecord record;
  std::vector<std::string> found;
  DosError error = FindFirst(row.pattern, row.mask, record);
  EXPECT_EQ(error, row.names.empty() ? kFileNotFound : kOk) << row.pattern;
  // The loop ends with the error that stopped the search, which is checked next. For an empty row
  // it never runs, and the error is still that of FindFirst.
  for (; error == kOk; error = FindNext(record)) found.push_back(record.name);
  EXPECT_EQ(error, row.names.empty() ? kFileNotFound : kNoMoreFiles);
  EXPECT_EQ(found, row.names) << row.pattern << " mask " << int(row.mask);
  if (!row.names.empty()) {
    // Asking once more after the end must not start the search again.
    EXPECT_EQ(FindNext(record), kNoMoreFiles) << "stays at the end";
  }
}

// The expected order is that of the host names by byte value: ".hidden.jpg", then "Long
// Name.jpeg", then the lower-case ones, which is why LON~QND6.JPE comes before A.JPG. Patterns are
// matched with the DOS name, so "*.JP?" takes JPE and JPG, and "*" only names without an
// extension. The "." and ".." entries appear in subfolders, not in the root, and only when
// directories are asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, DosFind,
    testing::Values(
        FindCase{"C:\\*.*", 0, {"LON~QND6.JPE", "A.JPG", "B.JPG", "IN.JPG", "NOEXT", "RO.GIF"}},
        FindCase{"C:\\*.*", kAttrDirectory, {"LON~QND6.JPE", "A.JPG", "B.JPG", "IN.JPG", "NOEXT", "RO.GIF", "SUB"}},
        FindCase{"C:\\*.*", kAttrHidden, {"HID~SD7T.JPG", "LON~QND6.JPE", "A.JPG", "B.JPG", "IN.JPG", "NOEXT", "RO.GIF"}},
        FindCase{"C:\\*.*", kAttrAny,
                 {"HID~SD7T.JPG", "LON~QND6.JPE", "A.JPG", "B.JPG", "IN.JPG", "NOEXT", "RO.GIF", "SUB"}},
        FindCase{"C:\\*", kAttrDirectory, {"NOEXT", "SUB"}},
        FindCase{"C:\\*.JPG", kAttrAny, {"HID~SD7T.JPG", "A.JPG", "B.JPG", "IN.JPG"}},
        FindCase{"c:\\?.jpg", 0, {"A.JPG", "B.JPG"}}, FindCase{"C:\\*.JP?", 0, {"LON~QND6.JPE", "A.JPG", "B.JPG", "IN.JPG"}},
        FindCase{"C:\\SUB\\*.*", kAttrDirectory, {".", "..", "X.JPG"}},
        FindCase{"C:/sub/*.*", 0, {"X.JPG"}}, FindCase{"sub\\*", kAttrDirectory, {".", ".."}},
        FindCase{"C:\\long name.jpeg", 0, {"LON~QND6.JPE"}}, FindCase{"C:\\B.JPG", kAttrAny, {"B.JPG"}},
        FindCase{"C:\\SUB", 0, {}}, FindCase{"C:\\SUB", kAttrDirectory, {"SUB"}},
        FindCase{"C:\\HID~SD7T.JPG", 0, {}}, FindCase{"C:\\*.*", kAttrVolume, {}},
        FindCase{"C:\\PIPE.JPG", kAttrAny, {}}, FindCase{"C:\\OUT.JPG", kAttrAny, {}},
        FindCase{"C:\\SUB\\..\\A*.*", 0, {"A.JPG"}}));

TEST_F(DosFindFixture, RecordHoldsTheEntry) {
  SearchRecord record;
  ASSERT_EQ(FindFirst("C:\\RO.GIF", 0, record), kOk);
  EXPECT_EQ(record.attributes, kAttrArchive | kAttrReadOnly);
  // The contents are the six letters of "ro.gif".
  EXPECT_EQ(record.size, 6u);
  ASSERT_EQ(FindFirst("C:\\S*.*", kAttrDirectory, record), kOk);
  EXPECT_EQ(record.name, "SUB");
  EXPECT_EQ(record.attributes, kAttrDirectory);
  EXPECT_EQ(record.size, 0u);
}

TEST_F(DosFindFixture, SearchKeepsNoStateBetweenCalls) {
  SearchRecord record;
  ASSERT_EQ(FindFirst("C:\\*.JPG", 0, record), kOk);
  EXPECT_EQ(record.name, "A.JPG");
  // The record carries the whole state of a search, so a plain copy is a second search at the same
  // place and neither one moves the other.
  SearchRecord copy = record;
  ASSERT_EQ(FindNext(record), kOk);
  EXPECT_EQ(record.name, "B.JPG");
  ASSERT_EQ(FindNext(copy), kOk) << "a copy continues from the same place";
  EXPECT_EQ(copy.name, "B.JPG");
  // An entry removed between calls is simply not found.
  ASSERT_EQ(unlink((c / "in.jpg").c_str()), 0);
  EXPECT_EQ(FindNext(record), kNoMoreFiles);
}

}  // namespace

namespace {

// Any error ends the loop, so an empty list can also mean that the folder was not found.
std::vector<std::string> FindAll(const char* pattern) {
  SearchRecord record;
  std::vector<std::string> found;
  for (DosError error = FindFirst(pattern, 0, record); error == kOk; error = FindNext(record)) {
    found.push_back(record.name);
  }
  return found;
}

TEST_F(DosFindFixture, ChangesAreSeenAtOnce) {
  // An old directory (its listing may be kept) and a fresh one.
  for (bool old : {true, false}) {
    if (old) {
      // An old modification time makes the folder look long unchanged, the state in which a kept
      // listing would be trusted. The second pass leaves the time alone, and the folder is fresh
      // because the first pass has just written to it.
      timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (c / "sub").c_str(), past, 0), 0);
    }
    std::vector<std::string> before = FindAll("C:\\SUB\\*.*");
    WriteHostFile(c / "sub/added.jpg", "");
    std::vector<std::string> after = FindAll("C:\\SUB\\*.*");
    EXPECT_EQ(after.size(), before.size() + 1) << (old ? "old" : "fresh");
    ASSERT_EQ(unlink((c / "sub/added.jpg").c_str()), 0);
    // Removing the file must bring back the earlier list in full, names and order included.
    EXPECT_EQ(FindAll("C:\\SUB\\*.*"), before);
  }
}

TEST_F(DosFindFixture, AliasStaysWhileSiblingsComeAndGo) {
  uint8_t attributes = 0;
  ASSERT_EQ(GetAttributes("C:\\LON~QND6.JPE", attributes), kOk);
  // Each sibling starts much like the listed file, and they pile up in the folder from one step to
  // the next. The alias must go on finding exactly one entry, and the same one.
  for (const char* sibling : {"Long Name.jpg", "long name.jpeg2", "Long Names.jpeg", "longna.jpe"}) {
    WriteHostFile(c / sibling, "");
    EXPECT_EQ(FindAll("C:\\LON~QND6.JPE"), std::vector<std::string>{"LON~QND6.JPE"}) << sibling;
    Handle handle = 0;
    ASSERT_EQ(Open("C:\\LON~QND6.JPE", OpenMode::kRead, handle), kOk) << sibling;
    char buffer[32];
    uint32_t done = 0;
    ASSERT_EQ(Read(handle, buffer, sizeof buffer, done), kOk);
    // The file was written with its own name as contents, so this shows that the alias opened that
    // file and not a sibling.
    EXPECT_EQ(std::string(buffer, done), "Long Name.jpeg") << sibling;
    ASSERT_EQ(Close(handle), kOk);
  }
  for (const char* sibling : {"Long Name.jpg", "long name.jpeg2"}) ASSERT_EQ(unlink((c / sibling).c_str()), 0);
  EXPECT_EQ(GetAttributes("C:\\LON~QND6.JPE", attributes), kOk);
}

// --- names that stay with their files -----------------------------------

// The DOS names of a folder's files, by what each file holds.
std::map<std::string, std::string> NamesByContents(const std::string& folder) {
  std::map<std::string, std::string> result;
  SearchRecord record;
  for (DosError error = FindFirst(folder + "\\*.*", 0, record); error == kOk; error = FindNext(record)) {
    Handle handle = 0;
    // An entry that cannot be opened is left out of the result, and a later at() for it throws and
    // fails the test.
    if (Open(folder + "\\" + record.name, OpenMode::kRead, handle) != kOk) continue;
    char buffer[64];
    uint32_t done = 0;
    Read(handle, buffer, sizeof buffer, done);
    Close(handle);
    result[std::string(buffer, done)] = record.name;
  }
  return result;
}

// Starts with an empty C, so the names in a test depend only on the files it makes itself.
class DosStableNames : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitDrives(("C=" + c.path()).c_str())); }
  TempDir c;
};

// Siblings that share the alias's first characters and extension, added one
// by one in every order: a name once listed keeps reaching its own file, and
// every file keeps the alias of its name alone (the hashes differ).
TEST_F(DosStableNames, AliasesSurviveSiblingsInEveryOrder) {
  std::vector<std::string> siblings = {"photo.jpeg", "photograph.jpeg", "Photo 2.jpeg", "phone.jpeg"};
  // next_permutation visits all orders only when it starts from the sorted one. Four names give 24
  // orders.
  std::sort(siblings.begin(), siblings.end());
  int order = 0;
  do {
    // Each order has a folder of its own, ORDER0 to ORDER23, so names remembered for one order
    // cannot influence the next.
    std::string folder = "ORDER" + std::to_string(order++);
    ASSERT_EQ(MakeDirectory("C:\\" + folder), kOk);
    std::map<std::string, std::string> seen;  // contents -> the DOS name listed first
    for (const std::string& name : siblings) {
      WriteHostFile(c / (folder + "/" + name), name);
      std::map<std::string, std::string> now = NamesByContents("C:\\" + folder);
      for (const auto& [contents, dosName] : now) {
        // emplace does nothing when the key is there already, so seen keeps the first name listed
        // for a file and the next line compares every later one with it.
        seen.emplace(contents, dosName);
        EXPECT_EQ(dosName, seen[contents]) << folder << ": " << contents << " moved";
        // The file's contents are its host name, so AliasOf works out what the name should be
        // without looking at the siblings.
        EXPECT_EQ(dosName, AliasOf(contents)) << contents;
      }
    }
    EXPECT_EQ(seen.size(), siblings.size());
  } while (std::next_permutation(siblings.begin(), siblings.end()));
}

struct ClashCase {
  const char* first;   // listed by the program
  const char* second;  // appears beside it later and wants the same DOS name
};

void PrintTo(const ClashCase& row, std::ostream* out) { *out << row.first << " + " << row.second; }

class DosClash : public DosStableNames, public testing::WithParamInterface<ClashCase> {};

// The name listed stays with the first file; a delete by it removes that
// file, never the newcomer.
TEST_P(DosClash, DeleteReachesOnlyTheFileListed) {
  const ClashCase& row = GetParam();
  WriteHostFile(c / row.first, row.first);
  // The listing has to come before the second file appears, since it is what gives the first file
  // its claim to the name.
  const std::string listed = NamesByContents("C:").at(row.first);
  WriteHostFile(c / row.second, row.second);
  // Listing again with both files present must not move the name, although the newcomer alone
  // might have been given it.
  std::map<std::string, std::string> now = NamesByContents("C:");
  EXPECT_EQ(now.at(row.first), listed);
  EXPECT_NE(now.at(row.second), listed);
  ASSERT_EQ(Delete("C:\\" + listed), kOk);
  EXPECT_EQ(ReadHostFile(c / row.second), row.second);
  // access returns -1 when the name is gone, so the file deleted is the one that was listed.
  EXPECT_EQ(access((c / row.first).c_str(), F_OK), -1);
}

// The file listed goes and the newcomer comes: the name reaches nothing, and
// no destructive call reaches the newcomer through it.
TEST_P(DosClash, NameOfAVanishedFileReachesNoOther) {
  const ClashCase& row = GetParam();
  WriteHostFile(c / row.first, row.first);
  const std::string listed = NamesByContents("C:").at(row.first);
  // Removed by a host call, so the DOS side gets no notice that the name it listed has lost its
  // file.
  ASSERT_EQ(unlink((c / row.first).c_str()), 0);
  WriteHostFile(c / row.second, row.second);
  Handle handle = 0;
  EXPECT_EQ(Delete("C:\\" + listed), kFileNotFound);
  EXPECT_EQ(Open("C:\\" + listed, OpenMode::kWrite, handle), kFileNotFound);
  EXPECT_EQ(Rename("C:\\" + listed, "C:\\OTHER.JPG"), kFileNotFound);
  // Create refuses, or makes a new file of that name: never truncates the newcomer.
  if (Create("C:\\" + listed, 0, handle) == kOk) {
    EXPECT_EQ(Close(handle), kOk);
  }
  EXPECT_EQ(ReadHostFile(c / row.second), row.second);
  EXPECT_EQ(NamesByContents("C:").count(row.second), 1u) << "the newcomer is listed under a name of its own";
}

// There are two kinds of clash, names that differ in case only and a host file whose real name
// equals the alias of another. The first two pairs are each other's reverse, and so are the next
// two, because the rule follows which file was listed first, not how it is spelled. The last pair
// adds the alias written in lower case.
INSTANTIATE_TEST_SUITE_P(Table, DosClash,
                         testing::Values(ClashCase{"a.jpg", "A.JPG"}, ClashCase{"A.JPG", "a.jpg"},
                                         ClashCase{"photo.jpeg", "PHO~Q8X6.JPE"},
                                         ClashCase{"PHO~Q8X6.JPE", "photo.jpeg"},
                                         ClashCase{"photo.jpeg", "pho~q8x6.jpe"}));

// A file replaced under the same host name since the program listed it is
// not the file the name named: destructive calls refuse until it is seen.
TEST_F(DosStableNames, ReplacedFileIsNotDeletedUnseen) {
  WriteHostFile(c / "photo.jpeg", "old");
  const std::string listed = NamesByContents("C:").at("old");
  WriteHostFile(c / "new.tmp", "new");
  // The host's rename puts another file in place under the same name in one step, so the name
  // alone cannot show the change.
  ASSERT_EQ(rename((c / "new.tmp").c_str(), (c / "photo.jpeg").c_str()), 0);
  EXPECT_EQ(Delete("C:\\" + listed), kFileNotFound);
  EXPECT_EQ(ReadHostFile(c / "photo.jpeg"), "new");
  // The alias is the same as before because the host name is. What the listing renews is the file
  // it stands for.
  EXPECT_EQ(NamesByContents("C:").at("new"), listed);
  EXPECT_EQ(Delete("C:\\" + listed), kOk) << "listed again, it is the file seen";
}

// What the program makes keeps the name it gave, and the temporary-file
// pattern (create new, rename over a deleted target) works.
TEST_F(DosStableNames, CreateRenameDeleteOfOwnFiles) {
  Handle handle = 0;
  ASSERT_EQ(Create("C:\\LYV.CFG", 0, handle), kOk);
  ASSERT_EQ(Close(handle), kOk);
  // None of these names was listed first. Creating a file is enough to tie its name to it.
  ASSERT_EQ(Create("C:\\LYV.$$$", 0, handle), kOk);
  ASSERT_EQ(Close(handle), kOk);
  ASSERT_EQ(Delete("C:\\LYV.CFG"), kOk);
  // LYV.CFG belonged to the file just deleted. The name must be free for another file now, or a
  // program could not replace its own settings in this way.
  ASSERT_EQ(Rename("C:\\LYV.$$$", "C:\\LYV.CFG"), kOk);
  EXPECT_EQ(Open("C:\\LYV.CFG", OpenMode::kReadWrite, handle), kOk);
  EXPECT_EQ(Close(handle), kOk);
  EXPECT_EQ(Open("C:\\LYV.$$$", OpenMode::kRead, handle), kFileNotFound);
  EXPECT_EQ(Delete("C:\\LYV.CFG"), kOk);
}

// --- no way out, even by a race -----------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRaceTries = 1000;
#else
// Ten times the tries made under AddressSanitizer, where the calls run slower. The checks at the
// end need at least one swap, one read and one creation in this many tries.
constexpr int kRaceTries = 10000;
#endif

// A folder of the drive and a link to an outside folder trade places all the
// time while the program opens, creates and deletes files in that folder:
// nothing outside is ever read, written or removed.
TEST(DosLinkRace, SwappedFolderNeverLeadsOutside) {
  TempDir c, outside;
  ASSERT_TRUE(InitDrives(("C=" + c.path()).c_str()));
  MakeHostDirectory(c / "box");
  WriteHostFile(c / "box/INSIDE.TXT", "inside");
  // The outside folder holds the same two names with different contents, so a call that slips
  // through the link succeeds and shows itself by what it reads or changes.
  WriteHostFile(outside / "INSIDE.TXT", "secret");
  WriteHostFile(outside / "NEW.TXT", "secret");
  ASSERT_EQ(symlink(outside.path().c_str(), (c / "swap").c_str()), 0);

  // Both values are shared between the threads, so they are atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  // From here to the join only EXPECT is used in this function. An ASSERT would return early, and
  // destroying a thread that is still joinable ends the program.
  std::thread swapper([&] {
    const std::string box = c / "box", swap = c / "swap";
    while (!stop) {
      // The exchange is one atomic step, so C:\BOX always exists, either as the real folder or as
      // the link. The call and its flag belong to Linux.
      if (renameat2(AT_FDCWD, box.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  int reads = 0, creates = 0;
  for (int i = 0; i < kRaceTries; ++i) {
    Handle handle = 0;
    // A refusal is a proper result, as BOX may be the link at that moment. Only a success is
    // checked, and it must have reached the inner file.
    if (Open("C:\\BOX\\INSIDE.TXT", OpenMode::kRead, handle) == kOk) {
      char buffer[16];
      uint32_t done = 0;
      EXPECT_EQ(Read(handle, buffer, sizeof buffer, done), kOk);
      EXPECT_EQ(std::string(buffer, done), "inside") << "try " << i;
      Close(handle);
      ++reads;
    }
    if (Create("C:\\BOX\\NEW.TXT", 0, handle) == kOk) {
      uint32_t done = 0;
      Write(handle, "new", 3, done);
      Close(handle);
      ++creates;
    }
    // The result is ignored because any outcome is possible here. A delete that went astray would
    // show below as a missing file in outside.
    Delete("C:\\BOX\\NEW.TXT");
  }
  // The flag has to be set before the join, as the thread loops until it sees it. The join comes
  // before the checks, so nothing is moving any more when the folders are read.
  stop = true;
  swapper.join();
  EXPECT_EQ(ReadHostFile(outside / "INSIDE.TXT"), "secret");
  EXPECT_EQ(ReadHostFile(outside / "NEW.TXT"), "secret");
  int outsideEntries = 0;
  // Adds one for each entry. Two means that no file was added to the outside folder and none was
  // removed.
  for (const auto& item : std::filesystem::directory_iterator(outside.path())) outsideEntries += !item.path().empty();
  EXPECT_EQ(outsideEntries, 2);
  // The race really ran, and the folder worked while it was in place.
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(reads, 0);
  EXPECT_GT(creates, 0);
}

}  // namespace
