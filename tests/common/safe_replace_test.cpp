// Replacing a file whole or not at all: the new file appears only when
// complete, every failure (of either rename, or of the writing) keeps the old
// one, and nothing but the target is ever left in its folder; a file of the
// temporary files' names that someone else made is never touched.
#include "common/safe_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/program.h"
#include "support/test_support.h"

namespace {

namespace dos = platform::dos;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// A rename that fails for the one source named (the file layer's failure).
std::string failingSource;
dos::DosError RenameFailingFor(std::string_view from, std::string_view to) {
  if (from == failingSource) return dos::kAccessDenied;
  return dos::Rename(from, to);
}

class SafeReplace : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  void TearDown() override { common::safeWriteRename = dos::Rename; }

  std::vector<std::string> Names() const { return testing_support::HostNames(dir.path()); }
  // Writes the text through a safe write of C:\T.CFG; its result.
  dos::DosError Replace(const std::string& text) {
    common::SafeWrite write;
    if (dos::DosError error = common::BeginSafeWrite("C:\\T.CFG", write)) return error;
    uint32_t done = 0;
    EXPECT_EQ(dos::Write(write.handle, text.data(), static_cast<uint32_t>(text.size()), done), dos::kOk);
    return common::FinishSafeWrite(write);
  }
};

TEST_F(SafeReplace, NewAndExistingTargetsGetTheWholeFile) {
  EXPECT_EQ(Replace("first"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "first");
  EXPECT_EQ(Replace("second"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "second");
  EXPECT_EQ(Names(), std::vector<std::string>{"T.CFG"});
}

TEST_F(SafeReplace, AFailedRenameKeepsTheOldFile) {
  WriteHostFile(dir / "T.CFG", "old");
  common::safeWriteRename = RenameFailingFor;
  // The first step (the old file to its backup name), then the second (the
  // new file to the target), which moves the old file back.
  for (const char* source : {"C:\\T.CFG", "C:\\LYV00000.$$$"}) {
    SCOPED_TRACE(source);
    failingSource = source;
    EXPECT_EQ(Replace("new"), dos::kAccessDenied);
    EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"T.CFG"});
  }
  // Without a target, the one rename.
  std::filesystem::remove(dir / "T.CFG");
  failingSource = "C:\\LYV00000.$$$";
  EXPECT_EQ(Replace("new"), dos::kAccessDenied);
  EXPECT_TRUE(Names().empty());
}

// Another program takes the backup name between its reservation and the
// rename (two programs replacing files in one folder at once).
dos::DosError RenameAfterAnotherTakesTheName(std::string_view from, std::string_view to) {
  if (from == "C:\\T.CFG" && to == "C:\\LYV00001.$$$") {
    dos::Handle other = 0;
    EXPECT_EQ(dos::CreateNew(to, 0, other), dos::kOk);
    dos::Close(other);
  }
  return dos::Rename(from, to);
}

TEST_F(SafeReplace, ABackupNameTakenMeanwhileGivesWayToTheNext) {
  WriteHostFile(dir / "T.CFG", "old");
  common::safeWriteRename = RenameAfterAnotherTakesTheName;
  EXPECT_EQ(Replace("new"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "new");
  // The other program's file stays; ours are gone.
  EXPECT_EQ(Names(), (std::vector<std::string>{"LYV00001.$$$", "T.CFG"}));
}

TEST_F(SafeReplace, AbandonedOrEndedWritesLeaveNothing) {
  WriteHostFile(dir / "T.CFG", "old");
  common::SafeWrite write;
  ASSERT_EQ(common::BeginSafeWrite("C:\\T.CFG", write), dos::kOk);
  common::AbandonSafeWrite(write);
  EXPECT_EQ(Names(), std::vector<std::string>{"T.CFG"});
  // The end of the program in the middle (a message, a signal).
  ASSERT_EQ(common::BeginSafeWrite("C:\\T.CFG", write), dos::kOk);
  EXPECT_EQ(Names().size(), 2u);
  platform::RunExitProcedures();
  EXPECT_EQ(Names(), std::vector<std::string>{"T.CFG"});
  EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "old");
}

TEST_F(SafeReplace, ANamedTemporaryFileIsMadeOnlyWhenFree) {
  WriteHostFile(dir / "T.CFG", "old");
  common::SafeWrite write;
  ASSERT_EQ(common::BeginSafeWrite("C:\\T.CFG", write, "T.$$$"), dos::kOk);
  EXPECT_EQ(write.temporary, "C:\\T.$$$");
  EXPECT_EQ(Names(), (std::vector<std::string>{"T.$$$", "T.CFG"}));
  common::AbandonSafeWrite(write);
  WriteHostFile(dir / "T.$$$", "someone's");
  EXPECT_EQ(common::BeginSafeWrite("C:\\T.CFG", write, "T.$$$"), dos::kFileExists);
  EXPECT_EQ(ReadHostFile(dir / "T.$$$"), "someone's");
  EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "old");
}

TEST_F(SafeReplace, OtherFilesAreNeverTouched) {
  WriteHostFile(dir / "LYV00000.$$$", "someone's");
  WriteHostFile(dir / "LYV00001.$$$", "someone else's");
  EXPECT_EQ(Replace("first"), dos::kOk);
  EXPECT_EQ(Replace("second"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "LYV00000.$$$"), "someone's");
  EXPECT_EQ(ReadHostFile(dir / "LYV00001.$$$"), "someone else's");
  EXPECT_EQ(ReadHostFile(dir / "T.CFG"), "second");
  // A folder or a read-only file of the target's name is refused at once.
  std::filesystem::remove(dir / "T.CFG");
  testing_support::MakeHostDirectory(dir / "T.CFG");
  EXPECT_EQ(Replace("x"), dos::kAccessDenied);
  EXPECT_EQ(Names(), (std::vector<std::string>{"LYV00000.$$$", "LYV00001.$$$", "T.CFG"}));
}

}  // namespace
