// The "go to new file" prompt's completion of names, the wait for any key,
// and the description line's text.
#include "viewer/ui/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_names.h"
#include "support/test_support.h"
#include "viewer/decoders/image_info.h"
#include "viewer/display/show_image.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/view_image.h"

namespace viewer {
namespace {

// The name column is checked for refused input too: a refusal must return false and also empty the
// caller's string.
struct NameCase {
  const char* typed;       // the headless input
  const char* directory;   // currentDir
  bool accepted;
  const char* name;
};

class AskFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(AskFileNameTest, CompletesTheTypedName) {
  const NameCase& c = GetParam();
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path(), c.typed};
  currentDir = c.directory;
  // A value no row expects, so a prompt that leaves name untouched fails the refused rows.
  std::string name = "old";
  EXPECT_EQ(AskFileName(name), c.accepted);
  EXPECT_EQ(name, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AskFileNameTest,
    ::testing::Values(NameCase{"TYPE:photo ENTER", "C:\\PICS\\", true, "C:\\PICS\\photo.JPG"},
                      NameCase{"TYPE:\\x\\y.gif ENTER", "d:\\pics\\", true, "D:\\x\\y.gif"},
                      NameCase{"TYPE:a:b.gif ENTER", "C:\\PICS\\", true, "a:b.gif"},
                      NameCase{"TYPE:a_b._c ENTER", "C:\\", true, "C:\\a_b._c"},
                      NameCase{"TYPE:sub.d\\pic ENTER", "C:\\", true, "C:\\sub.d\\pic.JPG"},
                      NameCase{"TYPE:x SPACE TYPE:y.png ENTER", "C:\\", true, "C:\\xy.png"},
                      NameCase{"SPACE ENTER", "C:\\", false, ""},
                      NameCase{"TYPE:photo ESC", "C:\\", false, ""}));

TEST(WaitAnyKey, AltXAsksTheViewerToStop) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path(), "ALT+X"};
  options.USE_MOUSE = false;
  WaitAnyKey();
  EXPECT_TRUE(run.stopRequested);
}

TEST(WaitAnyKey, AltXAsksTheViewerToStopWithTheMouse) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path(), "ALT+X"};
  options.USE_MOUSE = true;
  WaitAnyKey();
  EXPECT_TRUE(run.stopRequested);
}

// The call has to return on the click, and the flag has to stay clear, because a click ends the
// wait without asking to stop.
TEST(WaitAnyKey, AClickEndsTheWaitWithTheMouse) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path(), "CLICK:L"};
  options.USE_MOUSE = true;
  WaitAnyKey();
  EXPECT_FALSE(run.stopRequested);
}

TEST(ImageDescription, ItemsInTheirOrder) {
  struct Case {
    uint8_t items;
    const char* text;
  };
  // The type follows a name after a comma but stands bare alone, while the size keeps its leading
  // blank even alone. The dimensions literal is split because a hex escape takes in all hex digits
  // after it: \x02480 would be one escape.
  const Case cases[] = {
      {kDescribeName | kDescribeType, "PHOTO, color JPG"},
      {kDescribeType, "color JPG"},
      {kDescribeDir | kDescribeName | kDescribeExt, "C:\\PICS\\PHOTO.JPG"},
      {kDescribeSize, " 12345"},
      {kDescribeExt | kDescribeDim, ".JPG 640\x02" "480"},
      {0, ""},
  };
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  shownImageName = "C:\\PICS\\PHOTO.JPG";
  imageInfo.formatLabel = "color JPG";
  imageInfo.fileSize = 12345;
  output.sourceWidth = 640;
  output.sourceHeight = 480;
  for (const Case& c : cases) {
    options.IMAGE_DESCRIPTION = c.items;
    // Without the cast the uint8_t would print as a character.
    EXPECT_EQ(ImageDescriptionText(), c.text) << int(c.items);
  }
  // At most 110 characters.
  shownImageName = "C:\\" + std::string(60, 'D') + "\\" + std::string(60, 'N');
  // 3 + 60 + 1 = 64 characters with the closing backslash, so nothing is cut yet.
  options.IMAGE_DESCRIPTION = kDescribeDir;
  EXPECT_EQ(ImageDescriptionText().size(), 64u);  // DirectoryOf keeps 67 at most
  options.IMAGE_DESCRIPTION = kDescribeDir | kDescribeSize | kDescribeType | kDescribeDim;
  // Directory 64, size 6 and label 60 already make 130, so the text must be cut.
  imageInfo.formatLabel = std::string(60, 'L');
  EXPECT_EQ(ImageDescriptionText().size(), 110u);
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

// The prompt takes a host path too, blanks and all, and never cuts a name.
TEST(AskFileNameHost, HostPathBecomesItsDosForm) {
  testing_support::TempDir dir;
  testing_support::MakeHostDirectory(dir / "pics");
  testing_support::WriteHostFile(dir / "pics/a  b.png", "x");
  testing_support::WriteHostFile(dir / "pics/photo", "no extension");
  // One script feeds three prompts in turn, each ending at its ENTER. The outer blanks are
  // dropped, but the two inside must survive or the file is not found.
  testing_support::VirtualPc pc{"C=" + dir.path(),
                                "SPACE TYPE:" + dir.path() + "/pics/a SPACE SPACE TYPE:b.png SPACE ENTER " +
                                    "TYPE:" + dir.path() + "/pics/photo ENTER " +
                                    "TYPE:" + dir.path() + "/gone/x.jpg ENTER"};
  currentDir = "C:\\";
  std::string name;
  ASSERT_TRUE(AskFileName(name));
  // Just the directory is compared, since the DOS form of a name with blanks is left open;
  // FileExists checks the rest.
  EXPECT_EQ(name.substr(0, 8), "C:\\PICS\\");
  EXPECT_TRUE(common::FileExists(name)) << name;
  ASSERT_TRUE(AskFileName(name));
  // The file exists without an extension, so no .JPG is added.
  EXPECT_EQ(name, "C:\\PICS\\PHOTO");
  // Not reachable: it stays in host form, which names no DOS file.
  ASSERT_TRUE(AskFileName(name));
  EXPECT_EQ(name, dir.path() + "/gone/x.jpg");
}

TEST(AskFileNameHost, NamePastTheLimitStaysWhole) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path(), "TYPE:photo ENTER"};
  // 3 + 67 + 1 = 71 characters, to which photo.JPG adds 9.
  currentDir = "C:\\" + std::string(67, 'D') + "\\";
  std::string name;
  ASSERT_TRUE(AskFileName(name));
  EXPECT_EQ(name, currentDir + "photo.JPG");  // 80 characters, cut it would be "...\photo.JP"
}

}  // namespace
}  // namespace viewer
