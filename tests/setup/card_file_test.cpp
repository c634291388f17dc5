// Card files: the need a file is listed with, and the delivered files of the
// virtual card, one for each memory size.
#include "setup/card_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteHostFile;

struct NeedCase {
  const char* name;
  const char* contents;
  const char* title;
  uint16_t needKb;
};

class CardNeed : public ::testing::TestWithParam<NeedCase> {};

TEST_P(CardNeed, IsTheLargestModeRaisedToAMemorySize) {
  const NeedCase& c = GetParam();
  TempDir dir;
  WriteHostFile(dir / "CARD.CFG", c.contents);
  testing_support::VirtualPc pc("C=" + dir.path());
  setup::CardInfo info;
  ASSERT_TRUE(setup::ReadCardFile("C:\\CARD.CFG", info));
  EXPECT_EQ(info.title, c.title);
  EXPECT_EQ(info.needKb, c.needKb);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardNeed,
    ::testing::Values(
        NeedCase{"Largest1024x768", "#\"T\r\nVESA BGR\r\n 640 480 256 640 $4f02 $101\r\n 1024 768 256 1024 $4f02 $105\r\n", "T", 1024},
        // The listed need does not count the four planes.
        NeedCase{"SixteenColoursOnce", "#\"T\n 800 600 16 100 $4f02 $102\n", "T", 256},
        NeedCase{"ModesBeforeTheTitleDoNotCount", " 1024 768 256 1024 1 2\n#\"Late\n 640 480 16 80 $12 0\n", "Late", 256},
        NeedCase{"NoTitle", " 640 480 16 80 $12 0\n", "", 0},
        NeedCase{"TitleWithoutModes", "#\"Empty\n# 640 480 16 80 $12 0\n", "Empty", 0},
        NeedCase{"AboveFourMegabytesStays", "#\"Big\n 1600 1200 16m 6400 1 2\n", "Big", 7500},
        NeedCase{"HugeNumbers", "#\"Huge\n 1 99999999999 1 70000\n 1 60000 1 60000\n junk\n\x01\xff\n", "Huge", 65535},
        NeedCase{"HexadecimalNumbers", "#\"Hex\n 1 $300 1 $400\n", "Hex", 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardFile, AMissingFileIsSkipped) {
  TempDir dir;
  testing_support::VirtualPc pc("C=" + dir.path());
  setup::CardInfo info;
  EXPECT_FALSE(setup::ReadCardFile("C:\\NONE.CFG", info));
}

// The files the build delivers: each lists the virtual card's modes that fit
// its memory and is listed with that memory.
TEST(DeliveredCardFiles, EachNeedsItsMemorySize) {
  const std::filesystem::path bin = std::filesystem::path(LYV_BINARY).parent_path();
  testing_support::VirtualPc pc("C=" + bin.string());
  for (uint16_t kb : {256, 512, 1024, 2048, 4096}) {
    setup::CardInfo info;
    const std::string path = "C:\\CFG\\VIRT" + std::to_string(kb) + ".CFG";
    ASSERT_TRUE(setup::ReadCardFile(path, info)) << path;
    EXPECT_EQ(info.needKb, kb) << path;
    EXPECT_EQ(info.title, kb < 1024 ? "Virtual Super-VGA card, " + std::to_string(kb) + " KB"
                                    : "Virtual Super-VGA card, " + std::to_string(kb / 1024) + " MB");
  }
}

}  // namespace
