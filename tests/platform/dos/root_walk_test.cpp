#include "platform/dos/root_walk.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace platform::dos;
using testing_support::MakeHostDirectory;
using testing_support::TempDir;
using testing_support::WriteHostFile;

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? real : path;
}

// A drive root with a folder and a file, an outside folder beside it, and
// links of every shape; the root is a folder below the test's own folder so
// that links may climb out of it and back.
class RootWalkFixture : public testing::Test {
 protected:
  void SetUp() override {
    root = RealPath(base.path()) + "/drive";
    MakeHostDirectory(root + "/pics/2024");
    WriteHostFile(root + "/pics/a.jpg", "a");
    MakeHostDirectory(base / "outside");
    WriteHostFile(base / "outside/secret.jpg", "secret");
  }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0) << name;
  }
  // The host path a name in the root leads to, or "" when it leads nowhere.
  std::string Follow(const std::string& name) {
    Folder folder;
    if (!OpenRoot(root, folder)) return "";
    std::string last = name;
    if (!FollowName(folder, last)) return "";
    return last.empty() ? folder.HostPath() : folder.HostPath() + "/" + last;
  }
  TempDir base;
  std::string root;
};

struct LinkCase {
  const char* target;  // %R is the root, %B the folder above it
  const char* leadsTo;  // below the root; nullptr: not found
};

void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.target; }

class RootWalkLinks : public RootWalkFixture, public testing::WithParamInterface<LinkCase> {};

TEST_P(RootWalkLinks, InsideWorksOutsideIsNotFound) {
  std::string target = GetParam().target;
  for (auto [mark, value] : {std::pair{"%R", root}, std::pair{"%B", RealPath(base.path())}}) {
    for (size_t at = target.find(mark); at != std::string::npos; at = target.find(mark)) target.replace(at, 2, value);
  }
  Link(target, "link");
  std::string expected = GetParam().leadsTo ? root + GetParam().leadsTo : "";
  EXPECT_EQ(Follow("link"), expected) << target;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RootWalkLinks,
    testing::Values(LinkCase{"pics/a.jpg", "/pics/a.jpg"}, LinkCase{"%R/pics/a.jpg", "/pics/a.jpg"},
                    LinkCase{"pics/2024/../a.jpg", "/pics/a.jpg"}, LinkCase{"../drive/pics/a.jpg", "/pics/a.jpg"},
                    LinkCase{"%R/../drive/pics//./a.jpg", "/pics/a.jpg"}, LinkCase{"pics/", "/pics"},
                    LinkCase{"..", nullptr}, LinkCase{"../outside/secret.jpg", nullptr},
                    LinkCase{"%B/outside/secret.jpg", nullptr}, LinkCase{"/", nullptr},
                    LinkCase{"../drive2/x", nullptr}, LinkCase{"missing.jpg", "/missing.jpg"}));

TEST_F(RootWalkFixture, FortyLinksAtMost) {
  // l0 -> l1 -> ... -> l40 -> pics/a.jpg: 41 links from l0, 40 from l1.
  Link("pics/a.jpg", "l40");
  for (int i = 39; i >= 0; --i) Link("l" + std::to_string(i + 1), "l" + std::to_string(i));
  EXPECT_EQ(Follow("l1"), root + "/pics/a.jpg");
  EXPECT_EQ(Follow("l0"), "");
  Link("loop2", "loop1");
  Link("loop1", "loop2");
  EXPECT_EQ(Follow("loop1"), "");
}

TEST_F(RootWalkFixture, FoldersThroughLinksAndBack) {
  Link("pics", "inpics");
  Link("../outside", "out");
  Folder folder;
  ASSERT_TRUE(OpenRoot(root, folder));
  ASSERT_TRUE(EnterFolder(folder, "inpics"));
  ASSERT_TRUE(EnterFolder(folder, "2024"));
  EXPECT_EQ(folder.HostPath(), root + "/pics/2024");
  ASSERT_TRUE(EnterFolder(folder, ".."));
  EXPECT_EQ(folder.HostPath(), root + "/pics");
  EXPECT_FALSE(EnterFolder(folder, "a.jpg")) << "a file is no folder";
  ASSERT_TRUE(OpenRoot(root, folder));
  EXPECT_FALSE(EnterFolder(folder, "out"));
  EXPECT_FALSE(OpenHostFolder(root, RealPath(base.path()) + "/outside", folder));
  EXPECT_TRUE(OpenHostFolder(root, root + "/pics/2024", folder));
}

}  // namespace
