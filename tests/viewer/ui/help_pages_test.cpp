// The help pages of the directory screen: their tables word for word, every
// line at its position in its colour while the page waits (a snapshot taken
// at the wait), and the screen as it was once a key closes the page.
#include "viewer/ui/help_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using screen_test::Screen;
using Table = std::vector<std::pair<std::string, std::string>>;

// Copies a help array of any length N into a vector of string pairs, so a missing, extra or
// reordered row fails the comparison as surely as a changed word.
template <size_t N>
Table AsTable(const std::array<HelpLine, N>& lines) {
  Table table;
  for (const HelpLine& line : lines) table.emplace_back(line.description, line.key);
  return table;
}

// Written out by hand rather than taken from kDirectoryHelp, so a changed text shows up as a
// failure. Row order counts too, because the page test derives each line's height from its index
// here.
const Table kDirectoryKeys = {
    {"Move marker", "cursor keys"},
    {"Move to next matching file", "A-Z"},
    {"View image / change directory", "Enter"},
    {"Tag / untag image", "Space"},
    {"View tagged images only", "Shift+Enter"},
    {"Go to parent directory", "Backspace"},
    {"Change drive", "Shift+A-Z"},
    {"File information on/off", "*"},
    {"Fast preview on/off", "!"},
    {"Greyscaled display on/off", "$"},
    {"Auto resolution on/off", "#"},
    {"Change video mode", "+/-"},
    {"Delete current file", "Del"},
    {"Copy current file", "Inst"},
    {"Delete all tagged files", "Shift+Del"},
    {"Copy all tagged files", "Shift+Inst"},
    {"Edit file description", "Alt+E"},
    {"Display/change options", "Alt+O"},
    {"Keys while viewing an image", "?"},
    {"DOS shell", "Alt-D"},
    {"Quit LYV/386 immediately", "Alt+X"},
};

const Table kViewKeys = {
    {"Pan across image (scroll)", "cursor keys"},
    {"View next image", "Return or N"},
    {"Tag / untag and view next image", "Space"},
    {"View previous image", "Backspace or P"},
    {"Increase resolution (zoom out)", "+"},
    {"Decrease resolution (zoom in)", "-"},
    {"Display image information", "I"},
    {"Refresh display", "R"},
    {"Go to new file", "F"},
    {"Return to directory screen", "Esc"},
    {"Quit LYV/386 immediately", "Alt+X"},
};

TEST(HelpTables, WordForWord) {
  EXPECT_EQ(AsTable(kDirectoryHelp), kDirectoryKeys);
  EXPECT_EQ(AsTable(kViewKeysHelp), kViewKeys);
}

// use256 picks the interface mode and with it the colour offset; directoryPage picks the page, its
// table and its coordinates. The name becomes the test's suffix, so it must be unique and hold
// only letters, digits or underscores.
struct PageCase {
  const char* name;
  bool use256;
  bool directoryPage;
};

class HelpPageTest : public ::testing::TestWithParam<PageCase> {
 protected:
  // Must stay declared before snapshot, whose initialiser builds its path from it.
  testing_support::TempDir dir;
  screen_test::PaletteLoaderInstalled paletteLoader;
  std::string snapshot = dir / "page.png";
  // listState and the entries themselves hold raw pointers into this vector, so it must not be
  // resized once DrawScreen has linked it.
  std::vector<DirEntry> entries = std::vector<DirEntry>(3);

  // A directory screen with a few entries and the marker on the second.
  void DrawScreen(const testing_support::VirtualPc& pc) {
    screen_test::InstallInterfaceModes(dir, pc, GetParam().use256);
    options.USE_MOUSE = false;
    options.FILE_INFO = false;
    run.defaultModeIndex = 1;
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "C:\\";
    const char* names[] = {"A.JPG", "B.GIF", "C.PNG"};
    for (size_t i = 0; i < entries.size(); ++i) {
      std::strcpy(entries[i].name, names[i]);
      entries[i].size = static_cast<int32_t>(1000 * (i + 1));
      entries[i].sequence = static_cast<uint16_t>(i + 1);
      // Links neighbours both ways: A.JPG (1000 bytes, sequence 1), B.GIF (2000, 2), C.PNG (3000,
      // 3).
      if (i > 0) {
        entries[i].prev = &entries[i - 1];
        entries[i - 1].next = &entries[i];
      }
    }
    listState.dirList = listState.pageFirst = &entries[0];
    listState.dirListLast = &entries[2];
    listState.entryCount = 3;
    listState.pageCount = 1;
    // Both indices count from 0 and must agree with current: 1 is the second entry, B.GIF.
    listState.currentIndex = listState.rowInPage = 1;
    listState.current = &entries[1];
    // Drawn from the back forward, with the marker last because it goes over a row that DrawPage
    // has already put down.
    DrawWholeScreen();
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
  }
  void Show() const {
    if (GetParam().directoryPage)
      ShowDirectoryHelp();
    else
      ShowViewKeysHelp();
  }
  // Drops the global pointers into entries before the fixture's members are destroyed.
  void TearDown() override {
    listState = ListState{};
    layout = LayoutState{};
  }
};

TEST_P(HelpPageTest, LinesInPlaceThenTheScreenAsBefore) {
  const PageCase& c = GetParam();
  // The scripted keys run in order: the snapshot is saved while the page is up, then ENTER closes
  // it and lets Show return.
  testing_support::VirtualPc pc{"C=" + dir.path(), "SNAP:" + snapshot + " ENTER"};
  DrawScreen(pc);
  const Screen before;
  Show();
  EXPECT_FALSE(run.stopRequested);
  EXPECT_TRUE(Screen() == before);

  Screen page;
  // Stops the test here on failure, since every later check reads page.
  ASSERT_TRUE(Screen::FromPng(snapshot, page));
  // The 256-colour mode has the help colours 64 higher: title 79, shadow 71, description 72 and
  // key 75, against 15, 7, 8 and 11.
  const uint8_t offset = c.use256 ? 64 : 0;
  const uint8_t title = offset + 15, shadow = offset + 7, description = offset + 8, key = offset + 11;
  const Table& lines = c.directoryPage ? kDirectoryKeys : kViewKeys;
  const int windowX = c.directoryPage ? 152 : 156, windowY = c.directoryPage ? 72 : 144;
  const int top = c.directoryPage ? 98 : 170, left = c.directoryPage ? 160 : 164, right = c.directoryPage ? 480 : 476;
  EXPECT_TRUE(page.Is(windowX, windowY, title));  // the window's frame in the help ramp
  // Centred on x 320 with characters 8 pixels wide: 29 of them take 232, so the title starts at
  // 204.
  if (c.directoryPage)
    EXPECT_EQ(page.TextDiffers(320 - 4 * 29, 78, title, "Keys in the directory screen:", 0, shadow), 0);
  else
    EXPECT_EQ(page.TextDiffers(184, 150, title, "Keys while viewing an image:", 0, shadow), 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Rows are 12 pixels apart: the 21st directory row is at 98 + 12 * 20 = 338.
    const int y = top + 12 * static_cast<int>(i);
    const auto& [text, name] = lines[i];
    EXPECT_EQ(page.TextDiffers(left, y, description, text), 0) << text;
    // Keys are right-aligned: "cursor keys" has 11 characters, so on the directory page it starts
    // at 480 - 88 = 392.
    EXPECT_EQ(page.TextDiffers(right - 8 * static_cast<int>(name.size()), y, key, name), 0) << name;
  }
  EXPECT_EQ(page.TextDiffers(228, c.directoryPage ? 387 : 316, title, "- any key to continue -", 0, shadow), 0);
}

// Alt+X must close the page and restore the screen as any other key does, and also set
// stopRequested, which ENTER leaves false.
TEST_P(HelpPageTest, AltXOnThePageEndsTheProgram) {
  testing_support::VirtualPc pc{"C=" + dir.path(), "ALT+X"};
  DrawScreen(pc);
  const Screen before;
  Show();
  EXPECT_TRUE(run.stopRequested);
  EXPECT_TRUE(Screen() == before);
}

INSTANTIATE_TEST_SUITE_P(Pages, HelpPageTest,
                         ::testing::Values(PageCase{"Directory16", false, true}, PageCase{"Directory256", true, true},
                                           PageCase{"ViewKeys16", false, false}, PageCase{"ViewKeys256", true, false}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace viewer
