// Driver files: the search order, the size limit, the header check and the
// binding of the entries.
#include "viewer/startup/driver_file.h"

#include <gtest/gtest.h>

#include "platform/dos/conventional_memory.h"
#include "platform/dos/environment.h"
#include "support/test_support.h"

namespace viewer {
namespace {

using testing_support::RunUntilHalt;
using testing_support::WriteHostFile;

class DriverFile : public ::testing::Test {
 protected:
  // Declared before pc, whose initializer needs the path: members are built in this order and
  // destroyed in reverse.
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  const std::string vesa = testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV");

  void SetUp() override {
    for (const char* d : {"PROG", "PROG/DRV", "CFGS"}) testing_support::MakeHostDirectory(dir / d);
    platform::dos::SetProgramPath("C:\\PROG\\LYV.EXE");
    InitDriver();
  }

  testing_support::HaltResult Load(const std::string& name) {
    pc.console.clear();
    return RunUntilHalt([&] { LoadDriverFile(name, "C:\\CFGS\\LYV.CFG", 3); });
  }
  std::string Report(const std::string& message) {
    return "\n*** Error in line 3 of C:\\CFGS\\LYV.CFG:\n" + message + "\n";
  }
};

// Copies are added from the last place searched to the first and stay there, so each load has to
// prefer the new copy to the older ones.
TEST_F(DriverFile, SearchOrderPrefersTheConfigurationDirectory) {
  WriteHostFile(dir / "PROG/VESA.DRV", vesa);
  ASSERT_FALSE(Load("VESA").halted);
  EXPECT_EQ(driver.path, "C:\\PROG\\VESA.DRV");
  WriteHostFile(dir / "PROG/DRV/VESA.DRV", vesa);
  ASSERT_FALSE(Load("VESA").halted);
  EXPECT_EQ(driver.path, "C:\\PROG\\DRV\\VESA.DRV");
  WriteHostFile(dir / "CFGS/VESA.DRV", vesa);
  ASSERT_FALSE(Load("VESA").halted);
  EXPECT_EQ(driver.path, "C:\\CFGS\\VESA.DRV");
  EXPECT_NE(driver.modeInfo, nullptr);
}

TEST_F(DriverFile, MissingFileNamesTheLastPlaceLooked) {
  auto result = Load("ET4000");
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(pc.console, Report("Driver file not found (\"C:\\PROG\\ET4000.DRV\")."));
}

TEST_F(DriverFile, SizeLimit) {
  // Zeros bring the file to exactly kMaxDriverBytes, which still loads; one more byte is refused.
  // The driver itself must not exceed the limit, or the unsigned subtraction wraps.
  std::string padded = vesa + std::string(kMaxDriverBytes - vesa.size(), '\0');
  WriteHostFile(dir / "CFGS/BIG.DRV", padded);
  EXPECT_FALSE(Load("BIG").halted);
  WriteHostFile(dir / "CFGS/BIG.DRV", padded + "x");
  EXPECT_EQ(Load("BIG").exitCode, 20);
  EXPECT_EQ(pc.console, Report("Driver file too large (\"C:\\CFGS\\BIG.DRV\")."));
}

TEST_F(DriverFile, WithoutModeInformationEntry) {
  std::string noInfo = vesa;
  // Zeros in bytes 6 and 7 leave modeInfo null but the file valid, so code that uses the pointer
  // must allow for null.
  noInfo[6] = noInfo[7] = '\0';
  WriteHostFile(dir / "CFGS/NOINFO.DRV", noInfo);
  ASSERT_FALSE(Load("NOINFO.DRV").halted);
  EXPECT_EQ(driver.modeInfo, nullptr);
  EXPECT_NE(driver.bankSwitch, nullptr);
}

TEST_F(DriverFile, FilesThatAreNoDriverAreRefused) {
  std::string wrongTag = vesa;
  wrongTag[24] = 'X';  // the bank switch record
  std::string wrongBackEnd = vesa;
  wrongBackEnd[15] = 'X';
  std::string outside = vesa;
  outside[0] = '\xF0';  // entry beyond the end of the file
  for (const std::string& contents : {std::string("MZ not a driver"), std::string(), wrongTag, wrongBackEnd, outside}) {
    WriteHostFile(dir / "CFGS/BAD.DRV", contents);
    EXPECT_EQ(Load("BAD").exitCode, 20);
    EXPECT_EQ(pc.console, Report("Error reading driver file \"C:\\CFGS\\BAD.DRV\"."));
  }
}

TEST_F(DriverFile, NotEnoughMemory) {
  // Trailing zeros do not upset the header check, as SizeLimit shows, so the refusal here comes
  // from the memory set up next.
  WriteHostFile(dir / "CFGS/VESA.DRV", vesa + std::string(60000, '\0'));
  platform::dos::InitConventionalMemory(40);
  EXPECT_EQ(Load("VESA").exitCode, 20);
  EXPECT_EQ(pc.console, Report("Not enough memory for driver file \"C:\\CFGS\\VESA.DRV\"."));
}

}  // namespace
}  // namespace viewer
