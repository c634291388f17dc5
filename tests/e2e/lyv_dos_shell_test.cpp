// Alt+D as a user meets it: lyv started on a folder with COMSPEC naming a
// script that records its folder and arguments, the screen before and after
// compared, and the folder looked at afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

TEST(LyvDosShell, ComspecScriptRunsAndTheScreenComesBack) {
  TempDir drive, records;
  const std::string script = "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                             (records / "record") + "'\n";
  testing_support::WriteHostFile(drive / "SHELL.SH", script);
  chmod((drive / "SHELL.SH").c_str(), 0755);
  testing_support::WriteHostFile(drive / "A.JPG", "x");
  const std::string before = records / "before.png", after = records / "after.png";
  const auto result = testing_support::RunLyv(
      {}, {{"LYV_DRIVES", "C=" + drive.path()},
           {"COMSPEC", "C:\\SHELL.SH /C " + std::string(200, 'a')},
           {"LYV_INPUT", "SNAP:" + before + " ALT+D SNAP:" + after + " ALT+X"}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Type EXIT to return to LYV/386 1.6c!"), std::string::npos);
  char real[PATH_MAX];
  ASSERT_NE(realpath(drive.path().c_str(), real), nullptr);
  EXPECT_EQ(testing_support::ReadHostFile(records / "record"), std::string(real) + "\n/C\n" + std::string(124, 'a') + "\n");
  uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> rgb1, rgb2;
  ASSERT_TRUE(testing_support::ReadPngRgb(before, w1, h1, rgb1));
  ASSERT_TRUE(testing_support::ReadPngRgb(after, w2, h2, rgb2));
  EXPECT_EQ(rgb1, rgb2);
  EXPECT_EQ(testing_support::HostNames(drive.path()), (std::vector<std::string>{"A.JPG", "SHELL.SH"}));
}

}  // namespace
