// The program folder of an executable: its own folder as delivered in the
// build tree, the data folder of an installed tree, found relative to the
// executable so a moved tree keeps working.
#include "platform/dos/program_folder.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using platform::dos::ProgramFolderOf;
using testing_support::MakeHostDirectory;
using testing_support::TempDir;
using testing_support::WriteHostFile;

struct FolderCase {
  const char* name;
  std::vector<const char*> files;    // made under the temporary folder ("x/" a folder)
  const char* executable;
  const char* folder;                // expected, relative to the temporary folder
};

class ProgramFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolder, FollowsTheExecutable) {
  TempDir root;
  for (const std::string file : GetParam().files) {
    if (file.back() == '/') {
      MakeHostDirectory(root / file.substr(0, file.size() - 1));
    } else {
      std::filesystem::create_directories(std::filesystem::path(root / file).parent_path());
      WriteHostFile(root / file, "");
    }
  }
  const std::string real = std::filesystem::canonical(root.path()).string();
  EXPECT_EQ(ProgramFolderOf(real + "/" + GetParam().executable), real + "/" + GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFolder,
    testing::Values(
        FolderCase{"BuildTree", {"bin/lyv", "bin/LYV.CFG"}, "bin/lyv", "bin"},
        FolderCase{"Installed", {"usr/bin/lyv", "usr/share/lyv/LYV.CFG"}, "usr/bin/lyv", "usr/share/lyv"},
        FolderCase{"InstalledWithoutConfiguration", {"p/bin/setup", "p/share/lyv/"}, "p/bin/setup", "p/share/lyv"},
        FolderCase{"FilesBesideWin", {"p/bin/lyv", "p/bin/LYV.CFG", "p/share/lyv/LYV.CFG"}, "p/bin/lyv", "p/bin"},
        FolderCase{"NoDataFolder", {"p/bin/lyv"}, "p/bin/lyv", "p/bin"},
        FolderCase{"DataFolderIsAFile", {"p/bin/lyv", "p/share/lyv"}, "p/bin/lyv", "p/bin"},
        FolderCase{"AnyFolderName", {"opt/programs/lyv", "opt/share/lyv/"}, "opt/programs/lyv", "opt/share/lyv"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
