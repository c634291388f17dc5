// Del, Shift+Del, Ins and Shift+Ins as a user meets them: lyv started on a
// folder, driven by the headless host's script, its dialogs read back from
// snapshots, and the folders looked at afterwards.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/lyv_screen.h"
#include "support/test_support.h"

namespace {

using testing_support::Grey;
using testing_support::HostNames;
using testing_support::MakeHostDirectory;
using testing_support::ReadHostFile;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// The list without the file information (from an options file on a drive
// of its own, out of the list).
class FileOpsRun : public testing_support::ScriptedLyv {
 protected:
  TempDir base;
  void SetUp() override {
    WriteHostFile(base / "BASE.INI", "FILE_INFO=OFF\n");
    env["LYV_DRIVES"] += ";E=" + base.path();
    firstArguments.push_back("/IE:\\BASE");
  }
};

int LeftOf(int columns) {
  const int w = 8 * columns + 13;
  const int x = 320 - w / 2;
  if (x + w <= 570) return x;
  return w < 566 ? 570 - w : 5;
}

std::string Bytes(size_t count) {
  std::mt19937 random(11);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Del on the marked file: the question with the path, Y deletes it, the
// marker moves to the new last entry.
TEST_F(FileOpsRun, DelAsksAndDeletesTheMarkedFile) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteHostFile(dir / name, name);
  std::vector<Snapshot> shots;
  auto result = Run({}, "CTRL+PGDN DEL SNAP y SNAP DEL n ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 2u);
  const int x = LeftOf(43);
  EXPECT_TRUE(shots[0].TextAt(x + 6, 18, "Do you really want to delete this file?", Grey(15)));
  EXPECT_TRUE(shots[0].TextAt(x + 6, 34, "C:\\C.JPG", Grey(11)));
  EXPECT_EQ(HostNames(dir.path()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  // The list drawn again: B.JPG under the marker, the third row empty.
  EXPECT_TRUE(shots[1].TextAt(5, 126, "B.JPG", Grey(0)));
  EXPECT_FALSE(shots[1].TextAt(5, 138, "C.JPG", Grey(11)));
}

// Shift+Del: the tagged files go, the others stay; a read-only one asks
// R, N or A.
TEST_F(FileOpsRun, ShiftDelDeletesTheTaggedFiles) {
  for (const char* name : {"a", "b", "c", "d"}) WriteHostFile(dir / name, name);
  chmod((dir / "b").c_str(), 0444);
  std::vector<Snapshot> shots;
  // Tag A, B and D (Space tags and moves on).
  auto result = Run({}, "SPACE SPACE DOWN SPACE SHIFT+DEL SNAP y SNAP n SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 3u);
  const int x = LeftOf(52);
  EXPECT_TRUE(shots[0].TextAt(x + 6, 26, "Do you really want to delete all tagged files?", Grey(15)));
  EXPECT_TRUE(shots[1].TextAt(x + 6, 18, "I/O ERROR -- B not deleted", Grey(15)));
  EXPECT_TRUE(shots[1].TextAt(x + 6, 34, "(write protected?)  Retry, next file, abort [R,N,A]?", Grey(11)));
  EXPECT_EQ(HostNames(dir.path()), (std::vector<std::string>{"b", "c"}));
  // The marker on the first entry.
  EXPECT_TRUE(shots[2].TextAt(5, 114, "B", Grey(0)));
}

// Ins: into SUB, the bytes of a file larger than the input buffer; the
// target is offered again; onto itself (also through a second letter over
// the folder) and into a missing folder it is an I/O error and the file
// stays as it was.
TEST_F(FileOpsRun, InsCopiesIntoSubAndRefusesTheSourceItself) {
  MakeHostDirectory(dir / "sub");
  const std::string bytes = Bytes(150000);
  WriteHostFile(dir / "big.jpg", bytes);
  env["LYV_DRIVES"] += ";F=" + dir.path();
  std::vector<Snapshot> shots;
  auto result = Run({},
                    "DOWN INS SNAP TYPE:sub ENTER "
                    "INS SNAP ESC "
                    "INS BACKSPACE BACKSPACE BACKSPACE TYPE:c:\\ ENTER SNAP ESC "
                    "INS BACKSPACE BACKSPACE BACKSPACE TYPE:f:\\ ENTER ESC "
                    "INS BACKSPACE BACKSPACE BACKSPACE TYPE:nothere ENTER SNAP ESC ALT+X",
                    &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 4u);
  const int x = LeftOf(67);
  EXPECT_TRUE(shots[0].TextAt(x + 6, 18, "Enter target directory for BIG.JPG (Esc=cancel):", Grey(15)));
  EXPECT_TRUE(shots[1].TextAt(x + 6, 34, "SUB\xDB", Grey(11)));
  EXPECT_TRUE(shots[2].TextAt(x + 10, 26, "I/O ERROR -- File not copied!!!", Grey(15)));
  EXPECT_TRUE(shots[3].TextAt(x + 10, 26, "I/O ERROR -- File not copied!!!", Grey(15)));
  EXPECT_EQ(ReadHostFile(dir / "sub/BIG.JPG"), bytes);
  EXPECT_EQ(ReadHostFile(dir / "big.jpg"), bytes);
  EXPECT_EQ(HostNames(dir.path()), (std::vector<std::string>{"big.jpg", "sub"}));
}

// Ins into "A:": the current directory of drive A.
TEST_F(FileOpsRun, InsIntoADriveLetterGoesToItsCurrentDirectory) {
  TempDir floppy;
  MakeHostDirectory(floppy / "photos");
  WriteHostFile(dir / "a.jpg", "picture");
  env["LYV_DRIVES"] += ";A=" + floppy.path();
  // The current directory of A is set through the drive change keys: to A,
  // into PHOTOS, back to C.
  auto result = Run({}, "SHIFT+A ENTER SHIFT+C INS TYPE:a: ENTER ALT+X");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadHostFile(floppy / "photos/A.JPG"), "picture");
}

// Shift+Ins: every tagged file, the tags kept (a second Shift+Ins copies
// them again into another folder).
TEST_F(FileOpsRun, ShiftInsCopiesEveryTaggedFile) {
  MakeHostDirectory(dir / "one");
  MakeHostDirectory(dir / "two");
  for (const char* name : {"a", "b", "c"}) WriteHostFile(dir / name, name);
  auto result = Run({}, "DOWN DOWN SPACE DOWN SPACE SHIFT+INS TYPE:one ENTER "
                        "SHIFT+INS BACKSPACE BACKSPACE BACKSPACE TYPE:two ENTER ALT+X");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(HostNames(dir / "one"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(HostNames(dir / "two"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(ReadHostFile(dir / "two/C"), "c");
}

// A copy onto a disk that fills up leaves nothing there.
TEST_F(FileOpsRun, CopyOntoAFullDiskLeavesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  MakeHostDirectory(dir / "small");
  if (mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs";
  const std::string bytes = Bytes(300000);
  WriteHostFile(dir / "big.jpg", bytes);
  std::vector<Snapshot> shots;
  auto result = Run({}, "DOWN INS TYPE:small ENTER SNAP ESC ALT+X", &shots);
  const auto left = HostNames(dir / "small");
  umount((dir / "small").c_str());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].TextAt(LeftOf(67) + 10, 26, "I/O ERROR -- File not copied!!!", Grey(15)));
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(ReadHostFile(dir / "big.jpg"), bytes);
}

}  // namespace
