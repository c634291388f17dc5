// The options page read back from the card in both interfaces: its texts at
// their positions in their colour roles, every key flipping its row at once
// (upper and lower case), the mouse copy, the interface colours with and
// without a 640x480 256-colour mode, leaving with Esc and with Alt+X.
#include "viewer/ui/options_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"
#include "viewer/ui/screen_hooks.h"

namespace viewer {
namespace {

using screen_test::Screen;

// The page's rows: key, name, and where the hot letter stands (-1: none).
struct RowCase {
  char key;
  const char* name;
  int hot;
};
const std::array<RowCase, kOptionRows> kRows = {{
    {'R', "\"Ready\" beep", 1},
    {'E', "\"Error\" beep", 1},
    {'W', "\"Warning\" beep", 1},
    {'P', "Fast preview", 5},
    {'I', "File information", 1},
    {'G', "Greyscale mode", 0},
    {'H', "Hicolor dithering", 0},
    {'A', "Auto resolution", 0},
    {'M', "Use mouse", 4},
    {'C', "Cursor follows mouse pointer", 0},
    {'S', "Pan/scroll with mouse", 4},
    {'N', "Pan/scroll immediately", 2},
    {'L', "Display while loading", 4},
    {'F', "Fit to screen", 0},
    {'2', "256 colors user interface", 0},
    {'D', "Create description files", 7},
}};

bool* OptionOf(int row) {
  OptionVariables& o = options;
  bool* const values[kOptionRows] = {&o.READY_BEEP,      &o.ERROR_BEEP,         &o.WARN_BEEP,     &o.PREVIEW,
                                     &o.FILE_INFO,       &o.FORCE_GREY,         &o.HICOLOR_DITHER, &o.AUTO_MODE,
                                     &o.USE_MOUSE,       &o.FOLLOW_MOUSE,       &o.PAN_MOUSE,     &o.PAN_IMMEDIATELY,
                                     &o.VIEW_WHILE_LOADING, &o.FIT_TO_SCREEN,   &o.INTERFACE_256_COLORS,
                                     &o.CREATE_DESCRIPTIONS};
  return values[row];
}

// The row as the page draws it: name and ":" in labelText, the hot letter in
// hotLetter, the value 24 pixels on.
void ExpectRow(const Screen& s, int row, bool on) {
  const RowCase& r = kRows[static_cast<size_t>(row)];
  const std::string name = r.name;
  const int y = 182 + 12 * row;
  const UiColours& c = uiColours;
  if (r.hot < 0) {
    EXPECT_EQ(s.TextDiffers(6, y, c.labelText, name + ":"), 0) << name;
  } else {
    const size_t hot = static_cast<size_t>(r.hot);
    if (hot > 0) {
      EXPECT_EQ(s.TextDiffers(6, y, c.labelText, name.substr(0, hot)), 0) << name;
    }
    EXPECT_EQ(s.TextDiffers(6 + 8 * r.hot, y, c.hotLetter, name.substr(hot, 1)), 0) << name;
    EXPECT_EQ(s.TextDiffers(6 + 8 * (r.hot + 1), y, c.labelText, name.substr(hot + 1) + ":"), 0) << name;
  }
  const int valueX = 6 + 8 * static_cast<int>(name.size()) + 24;
  if (on) {
    EXPECT_EQ(s.TextDiffers(valueX, y, c.optionOn, "on "), 0) << name;
  } else {
    EXPECT_EQ(s.TextDiffers(valueX, y, c.optionOff, "off"), 0) << name;
  }
}

class OptionsPage : public ::testing::TestWithParam<bool> {
 protected:
  testing_support::TempDir dir;
  screen_test::PaletteLoaderInstalled paletteLoader;
  std::string snapshot = dir / "page.png";
  std::vector<DirEntry> entries = std::vector<DirEntry>(2);
  std::unique_ptr<testing_support::VirtualPc> pc;

  bool Use256() const { return GetParam(); }

  // The directory screen with two entries, and the keys the page reads.
  void Start(const std::string& keys, bool with256Mode = true) {
    pc = std::make_unique<testing_support::VirtualPc>("C=" + dir.path(), keys);
    screen_test::InstallInterfaceModes(dir, *pc, Use256());
    if (!with256Mode) {
      testing_support::WriteHostFile(dir / "LYV.CFG", "VESA BGR\n640 480 16 80 $12 0\n");
      const auto read = testing_support::RunUntilHalt([] { ReadVideoConfigFile("C:\\LYV.CFG", "LYV.CFG"); });
      ASSERT_FALSE(read.halted) << pc->console;
      FindUiModes();
    }
    options.USE_MOUSE = false;
    options.FILE_INFO = false;
    run.defaultModeIndex = 0;
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "C:\\";
    std::strcpy(entries[0].name, "A.JPG");
    std::strcpy(entries[1].name, "B.GIF");
    entries[0].next = &entries[1];
    entries[1].prev = &entries[0];
    listState.dirList = listState.pageFirst = listState.current = &entries[0];
    listState.dirListLast = &entries[1];
    listState.entryCount = 2;
    listState.pageCount = 1;
    listState.perPage = 120;
    listState.infoComplete = true;
    DrawWholeScreen();
  }
  Screen Page() const {
    Screen s;
    EXPECT_TRUE(Screen::FromPng(snapshot, s));
    return s;
  }
  void TearDown() override {
    listState = ListState{};
    layout = LayoutState{};
  }
};

TEST_P(OptionsPage, TextsInPlaceInTheirColours) {
  Start("SNAP:" + snapshot + " ESC");
  std::array<bool, kOptionRows> before{};
  for (int r = 0; r < kOptionRows; ++r) before[static_cast<size_t>(r)] = *OptionOf(r);
  OptionsScreen();
  const Screen s = Page();
  EXPECT_EQ(s.TextDiffers(320 - 4 * 26, 118, 15, "LYV/386 Options (Esc=exit)", 0, 7), 0);
  const uint8_t hint = uiColours.hintLine;
  EXPECT_EQ(s.TextDiffers(16, 138, hint, "Note:  You can change all of these options (and more) permanently by editing"),
            0);
  EXPECT_EQ(s.TextDiffers(16, 150, hint, "the LYV.INI file.  Please refer to this file for detailed information"), 0);
  EXPECT_EQ(s.TextDiffers(16, 162, hint, "about the options."), 0);
  for (int row = 0; row < kOptionRows; ++row) ExpectRow(s, row, before[static_cast<size_t>(row)]);
  // The header stays as the directory screen drew it.
  EXPECT_EQ(s.TextDiffers(240, 6, 15, "LYV/386 1.6c", 0, 7), 0);
  EXPECT_FALSE(run.stopRequested);
}

// Every key, in lower case and in upper case, flips its row on the page at
// once and its option when the page is left.
TEST_P(OptionsPage, EveryKeyFlipsItsRowAtOnce) {
  for (const bool upper : {false, true}) {
    for (int row = 0; row < kOptionRows; ++row) {
      SCOPED_TRACE(std::string(1, kRows[static_cast<size_t>(row)].key) + (upper ? " upper" : " lower"));
      char key = kRows[static_cast<size_t>(row)].key;
      if (!upper && key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
      // The interface colours flipped back before leaving, so that the
      // snapshot is read in the interface that drew it.
      const bool colours = row == 14;
      const std::string k(1, key);
      Start(k + " SNAP:" + snapshot + (colours ? " " + k : "") + " ESC");
      // With the mouse on, its two options stay as switched.
      options.USE_MOUSE = true;
      DrawWholeScreen();
      std::array<bool, kOptionRows> before{};
      for (int r = 0; r < kOptionRows; ++r) before[static_cast<size_t>(r)] = *OptionOf(r);
      OptionsScreen();
      const Screen s = Page();
      for (int r = 0; r < kOptionRows; ++r) ExpectRow(s, r, before[static_cast<size_t>(r)] != (r == row));
      EXPECT_EQ(*OptionOf(row), before[static_cast<size_t>(row)] != !colours);
      EXPECT_TRUE(listState.listChanged);
      EXPECT_FALSE(listState.markerMoved);
      pc.reset();
    }
  }
}

TEST_P(OptionsPage, TheInterfaceColoursSwitchedWhenThePageIsLeft) {
  Start("2 ESC");
  OptionsScreen();
  EXPECT_EQ(options.INTERFACE_256_COLORS, !Use256());
  EXPECT_EQ(UiPrims256(), !Use256());
  EXPECT_EQ(videoConfiguration.uiMode, Use256() ? videoConfiguration.uiMode16 : videoConfiguration.uiMode256);
  EXPECT_EQ(Screen().TextDiffers(240, 6, 15, "LYV/386 1.6c", 0, 7), 0);
}

TEST_P(OptionsPage, FileInformationRebuildsTheLayout) {
  Start("i ESC");
  listState.current = &entries[1];
  listState.currentIndex = 1;
  OptionsScreen();
  EXPECT_TRUE(options.FILE_INFO);
  EXPECT_EQ(listState.perPage, 60);
  EXPECT_EQ(listState.currentIndex, 0);
  EXPECT_TRUE(listState.listChanged);
}

TEST_P(OptionsPage, AltXEndsWithoutRedrawing) {
  Start("r ALT+X");
  const bool ready = options.READY_BEEP;
  OptionsScreen();
  EXPECT_TRUE(run.stopRequested);
  EXPECT_NE(options.READY_BEEP, ready);
  // The page is still on the screen.
  EXPECT_EQ(Screen().TextDiffers(320 - 4 * 26, 118, 15, "LYV/386 Options (Esc=exit)", 0, 7), 0);
  run.stopRequested = false;
}

INSTANTIATE_TEST_SUITE_P(Interfaces, OptionsPage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ui256" : "Ui16"; });

class OptionsPage16Only : public OptionsPage {};

// Without a 640x480 256-colour mode the interface stays in 16 colours and the
// option reads off on the next visit.
TEST_P(OptionsPage16Only, No256ColourModeReadsOffNextVisit) {
  Start("2 ESC SNAP:" + snapshot + " ESC", false);
  OptionsScreen();
  EXPECT_FALSE(options.INTERFACE_256_COLORS);
  EXPECT_FALSE(UiPrims256());
  OptionsScreen();
  ExpectRow(Page(), 14, false);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, OptionsPage16Only, ::testing::Values(false));

TEST_P(OptionsPage, MouseOffTakesItsTwoOptionsAndStaysSo) {
  Start("m ESC m ESC");
  options.USE_MOUSE = options.FOLLOW_MOUSE = options.PAN_MOUSE = true;
  OptionsScreen();
  EXPECT_FALSE(options.USE_MOUSE);
  EXPECT_FALSE(options.FOLLOW_MOUSE);
  EXPECT_FALSE(options.PAN_MOUSE);
  OptionsScreen();
  EXPECT_TRUE(options.USE_MOUSE);
  EXPECT_FALSE(options.FOLLOW_MOUSE);
  EXPECT_FALSE(options.PAN_MOUSE);
}

TEST_P(OptionsPage, PointerBackWhereItWas) {
  Start("ESC");
  options.USE_MOUSE = true;
  DrawWholeScreen();
  PointerMoveTo(500, 300);
  OptionsScreen();
  (void)PointerRead();
  EXPECT_EQ(pointer.x, 500);
  EXPECT_EQ(pointer.y, 300);
  EXPECT_TRUE(options.USE_MOUSE);
}

}  // namespace
}  // namespace viewer
