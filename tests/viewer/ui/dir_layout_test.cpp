// The directory screen's layout read back from the card: every element of the
// header, the status panel, the path line, the column bars and the list at
// its pixel position in its colour role, in the 16-colour interface (grey
// levels) and in the 256-colour interface; the size field and the status
// texts.
#include "viewer/ui/dir_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "platform/dos/conventional_memory.h"
#include "platform/input/mouse.h"
#include "support/test_support.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using screen_test::Screen;

TEST(SizeField, SevenCharactersForEverySize) {
  struct Case {
    int32_t size;
    const char* text;
  };
  const Case cases[] = {
      {0, "      0"},           {12345, "  12345"},         {9'999'999, "9999999"},
      {10'000'000, "  9765K"},  {1'023'999'999, "999999K"}, {1'024'000'000, "   976M"},
      {2'147'483'647, "  2047M"}, {-5, "      0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeField(c.size), c.text) << c.size;
    EXPECT_EQ(SizeField(c.size).size(), 7u) << c.size;
  }
}

TEST(ProcessorText, GenerationBelowFiveAsAnEightySix) {
  const std::pair<char, const char*> cases[] = {{'3', "CPU: 386"}, {'4', "CPU: 486"}, {'5', "CPU: P5"}, {'6', "CPU: P6"}};
  for (const auto& [generation, text] : cases) {
    graphics.cpuGeneration = generation;
    EXPECT_EQ(ProcessorText(), text);
  }
  graphics = GraphicsState{};
}

class StatusTexts : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  screen_test::PaletteLoaderInstalled paletteLoader;
  void SetUp() override { screen_test::InstallInterfaceModes(dir, pc, false); }
};

TEST_F(StatusTexts, ModeLineOfTheDefaultMode) {
  run.defaultModeIndex = 1;
  EXPECT_EQ(ModeLineText(), "640\x02" "480, 256 colors");
  options.FORCE_GREY = true;
  run.defaultModeIndex = 2;
  EXPECT_EQ(ModeLineText(), "1024\x02" "768, 16M colors <grey>");
  run.defaultModeIndex = 3;  // beyond the table: nothing to show
  EXPECT_EQ(ModeLineText(), "");
}

TEST_F(StatusTexts, MemoryLineGivesWayToALongModeLine) {
  imageStore.storeXmsKb = 4096;
  imageStore.storeEmsKb = 2048;
  const int conv = static_cast<int>(platform::dos::LargestFreeBytes() / 1024);
  const std::string figures = std::to_string(conv) + " conv, 4096 XMS, 2048 EMS";
  // A short mode line leaves room for the whole line.
  EXPECT_EQ(MemoryLineText(6 + 8 * 15), "free mem (Kb): " + figures);
  // Touching is not enough: 8 pixels stay between the two.
  const int fullStart = 568 - 8 * static_cast<int>(15 + figures.size());
  EXPECT_EQ(MemoryLineText(fullStart - 8), "free mem (Kb): " + figures);
  EXPECT_EQ(MemoryLineText(fullStart - 7), figures);

  // The longest figures the store can hold beside the longest mode line of
  // the table: the label goes, the figures stay whole and clear of it.
  imageStore.storeXmsKb = 65535;
  imageStore.storeEmsKb = 65520;
  run.defaultModeIndex = 2;
  options.FORCE_GREY = true;
  const int modeEnd = 6 + 8 * static_cast<int>(ModeLineText().size());
  const std::string full = "free mem (Kb): " + std::to_string(conv) + " conv, 65535 XMS, 65520 EMS";
  ASSERT_LT(568 - 8 * static_cast<int>(full.size()), modeEnd);  // they would overlap
  const std::string shown = MemoryLineText(modeEnd);
  EXPECT_EQ(shown, std::to_string(conv) + " conv, 65535 XMS, 65520 EMS");
  EXPECT_GE(568 - 8 * static_cast<int>(shown.size()), modeEnd + 8);
  // Even the widest mode line the table can hold (30 characters) leaves room.
  EXPECT_EQ(MemoryLineText(6 + 8 * 30), shown);
  imageStore = ImageStore{};
}

// A directory page of entries made by hand, linked as the list links them.
struct Page {
  std::deque<DirEntry> entries;
  DirEntry& Add(const char* name, uint8_t kind, int32_t size = 0, bool tagged = false) {
    DirEntry& e = entries.emplace_back();
    std::strncpy(e.name, name, 12);
    e.kind = kind;
    e.size = size;
    if (tagged) e.infoBits = kEntryTagged;
    e.sequence = static_cast<uint16_t>(entries.size());
    if (entries.size() > 1) {
      e.prev = &entries[entries.size() - 2];
      e.prev->next = &e;
    }
    return e;
  }
  void Install(int current) {
    ListState& l = listState;
    l.dirList = &entries.front();
    l.dirListLast = &entries.back();
    l.entryCount = static_cast<int>(entries.size());
    l.perPage = options.FILE_INFO ? 60 : 120;
    l.pageCount = (l.entryCount + l.perPage - 1) / l.perPage;
    l.page = 0;
    l.pageFirst = l.dirList;
    MoveTo(current);
  }
  void MoveTo(int index) {
    ListState& l = listState;
    l.currentIndex = index;
    l.rowInPage = index;
    l.column = index / kRowsPerColumn;
    l.current = &entries[static_cast<size_t>(index)];
  }
};

class LayoutScreen : public ::testing::TestWithParam<bool> {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  screen_test::PaletteLoaderInstalled paletteLoader;
  Page page;

  bool Use256() const { return GetParam(); }
  // The ramp colour of a frame level.
  uint8_t Frame(uint8_t level) const { return static_cast<uint8_t>((Use256() ? 16 : 0) + level); }

  void SetUp() override {
    screen_test::InstallInterfaceModes(dir, pc, Use256());
    options.USE_MOUSE = false;
    options.FILE_INFO = false;
    run.defaultModeIndex = 1;
    graphics.cpuGeneration = '5';
    listState = ListState{};
    currentDir = "C:\\PICS\\HOLIDAY\\";
    layout = LayoutState{};
  }
  void TearDown() override {
    listState = ListState{};
    layout = LayoutState{};
  }
};

TEST_P(LayoutScreen, HeaderAndStatusPanel) {
  DrawWholeScreen();
  ASSERT_EQ(UiPrims256(), Use256());
  const Screen s;
  const UiColours& c = uiColours;
  EXPECT_EQ(s.TextDiffers(240, 6, 15, "LYV/386 1.6c", 0, 7), 0);
  EXPECT_EQ(s.TextDiffers(140, 36, c.hintLine, "Press F1 for help, Alt-O for options."), 0);
  EXPECT_EQ(s.TextDiffers(8, 48, c.labelText, "('*') file info:"), 0);
  EXPECT_EQ(s.TextDiffers(8, 60, c.labelText, "('!') fast preview:"), 0);
  EXPECT_EQ(s.TextDiffers(240, 48, c.labelText, "('$') greyscale mode:"), 0);
  EXPECT_EQ(s.TextDiffers(240, 60, c.labelText, "('#') auto resolution:"), 0);
  EXPECT_EQ(s.TextDiffers(568 - 8 * 7, 70, c.memoryLine, "CPU: P5"), 0);
  EXPECT_EQ(s.TextDiffers(6, 82, c.modeLine, "640\x02" "480, 256 colors"), 0);
  const std::string memory = MemoryLineText(6 + 8 * 15);
  EXPECT_EQ(memory.substr(0, 15), "free mem (Kb): ");
  EXPECT_EQ(s.TextDiffers(568 - 8 * static_cast<int>(memory.size()), 82, c.memoryLine, memory), 0);
  EXPECT_EQ(s.TextDiffers(168, 48, c.switchValue, "off"), 0);
  EXPECT_EQ(s.TextDiffers(168, 60, c.switchValue, "off"), 0);
  EXPECT_EQ(s.TextDiffers(424, 48, c.switchValue, "off"), 0);
  EXPECT_EQ(s.TextDiffers(424, 60, c.switchValue, "off"), 0);
  EXPECT_EQ(s.TextDiffers(6, 94, c.pathText, "C:\\PICS\\HOLIDAY\\", 0, c.pathShadow), 0);
}

TEST_P(LayoutScreen, MouseAtTheRememberedPositionOverTheScreen) {
  options.USE_MOUSE = true;
  layout.mouseX = 600;
  layout.mouseY = 400;
  DrawWholeScreen();
  const uint8_t buttons = PointerRead();
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(pointer.x, 600);
  EXPECT_EQ(pointer.y, 400);
  if (Use256()) {
    // Drawn by the viewer: the tip in colour 15 over the screen.
    EXPECT_EQ(pointer.hideCount, 0);
    EXPECT_EQ(pointer.drawnX, 600);
    EXPECT_TRUE(Screen().Is(600, 400, 15));
  } else {
    const platform::input::MousePointer shown = platform::input::CurrentPointer();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.masks, pointerShape);
    EXPECT_EQ(shown.hotX, -1);
    EXPECT_EQ(shown.hotY, -1);
    // 8 mickeys across and 16 down are 8 pixels each.
    platform::input::MouseMotion(8, 16);
    PointerRead();
    EXPECT_EQ(pointer.x, 608);
    EXPECT_EQ(pointer.y, 408);
  }
  // The range keeps the pointer's tip on the screen, one pixel inside.
  PointerMoveTo(700, 500);
  PointerRead();
  EXPECT_EQ(pointer.x, 638);
  EXPECT_EQ(pointer.y, 478);
}

TEST_P(LayoutScreen, FramesBarsAndLogo) {
  DrawWholeScreen();
  const Screen s;
  EXPECT_TRUE(s.Is(0, 0, Frame(15)));      // the frame's light corner
  EXPECT_TRUE(s.Is(639, 479, Frame(3)));   // and its dark one
  EXPECT_TRUE(s.Is(320, 0, Frame(12)));    // its top edge
  EXPECT_TRUE(s.Is(400, 108, Frame(12)));  // the bar under the header
  EXPECT_TRUE(s.Is(400, 111, Frame(6)));
  // Four columns: bars at 159, 318 and 477 down to the frame.
  for (int x : {159, 318, 477}) {
    EXPECT_TRUE(s.Is(x, 300, Frame(12))) << x;
    EXPECT_TRUE(s.Is(x + 3, 300, Frame(6))) << x;
    EXPECT_TRUE(s.Is(x + 4, 300, 0)) << x;
  }
  // The logo stands right of the header, its bottom row at y = 100.
  int logoPixels = 0;
  for (int y = 5; y <= 100; ++y)
    for (int x = 571; x < 635; ++x) logoPixels += s.Is(x, y, 0) ? 0 : 1;
  EXPECT_GT(logoPixels, 64);

  // Two columns with the file information on: only the middle bar.
  options.FILE_INFO = true;
  DrawWholeScreen();
  const Screen on;
  EXPECT_TRUE(on.Is(159, 300, 0));
  EXPECT_TRUE(on.Is(318, 300, Frame(12)));
  EXPECT_TRUE(on.Is(477, 300, 0));
  EXPECT_EQ(on.TextDiffers(168, 48, uiColours.switchValue, "on"), 0);
  // One column with descriptions: no bar at all.
  listState.descShown = true;
  DrawWholeScreen();
  EXPECT_TRUE(Screen().Is(318, 300, 0));
}

TEST_P(LayoutScreen, StatusRedrawnClearsTheOldValues) {
  DrawWholeScreen();
  options.FORCE_GREY = true;
  options.AUTO_MODE = true;
  run.defaultModeIndex = 2;
  DrawStatus();
  const Screen s;
  const UiColours& c = uiColours;
  // "on" over "off": the last "f" is gone (the whole 24x12 box is checked).
  EXPECT_EQ(s.TextDiffers(424, 48, c.switchValue, "on "), 0);
  EXPECT_EQ(s.TextDiffers(424, 60, c.switchValue, "on "), 0);
  EXPECT_EQ(s.TextDiffers(6, 82, c.modeLine, "1024\x02" "768, 16M colors <grey>"), 0);
  const std::string memory = MemoryLineText(6 + 8 * 27);
  EXPECT_EQ(s.TextDiffers(568 - 8 * static_cast<int>(memory.size()), 82, c.memoryLine, memory), 0);

  currentDir = "D:\\";
  DrawPath();
  EXPECT_EQ(Screen().TextDiffers(6, 94, c.pathText, std::string("D:\\") + std::string(30, ' '), 0, c.pathShadow), 0);
}

TEST_P(LayoutScreen, EntriesOfTheShortForm) {
  page.Add("..", kKindDirectory);
  page.Add("TRIPS", kKindDirectory);
  page.Add("PHOTO.JPG", kKindUnidentified, 12345);
  page.Add("HUGE.TGA", kKindUnidentified, 123'456'789);
  page.Add("TAGGED.GIF", kKindUnidentified, 77, true);
  for (int i = static_cast<int>(page.entries.size()); i < 32; ++i) page.Add(("F" + std::to_string(i) + ".PNG").c_str(), kKindUnidentified, i);
  page.Add("LAST.BMP", kKindUnidentified, 5);  // index 32: column 1, row 2
  page.Install(0);
  DrawWholeScreen();
  ClearColumns();
  DrawPage(kRowsPerColumn);
  const Screen s;
  const UiColours& c = uiColours;
  EXPECT_EQ(s.TextDiffers(5, 114, c.listName, ".." + std::string(11, ' ') + "\x1B"), 0);
  EXPECT_EQ(s.TextDiffers(5, 126, c.listName, "TRIPS" + std::string(8, ' ') + "\x1A"), 0);
  EXPECT_EQ(s.TextDiffers(5, 138, c.listName, "PHOTO.JPG   "), 0);
  EXPECT_EQ(s.TextDiffers(101, 138, c.listInfo, "  12345"), 0);
  EXPECT_EQ(s.TextDiffers(101, 150, c.listInfo, "120563K"), 0);
  if (Use256()) {
    EXPECT_EQ(s.TextDiffers(5, 162, c.listName + 2, "TAGGED.GIF  "), 0);
    EXPECT_EQ(s.TextDiffers(101, 162, c.listInfo + 2, "     77"), 0);
  } else {
    // The box behind the name, 96 pixels wide.
    EXPECT_EQ(s.TextDiffers(5, 162, c.listName, "TAGGED.GIF  ", c.taggedBack), 0);
    EXPECT_EQ(s.TextDiffers(101, 162, c.listInfo, "     77"), 0);
  }
  EXPECT_EQ(s.TextDiffers(164, 138, c.listName, "LAST.BMP"), 0);
  EXPECT_EQ(s.TextDiffers(164 + 96, 138, c.listInfo, "      5"), 0);
  // Column 1 starts at 164; its first row is the 31st entry.
  EXPECT_EQ(s.TextDiffers(164, 114, c.listName, "F30.PNG"), 0);
  // The rows are 12 pixels apart and nothing is drawn past the last entry.
  EXPECT_EQ(s.TextDiffers(164, 150, c.listName, std::string(19, ' ')), 0);
}

TEST_P(LayoutScreen, PagesOfFewerRowsStopAtThatRow) {
  for (int i = 0; i < 40; ++i) page.Add(("F" + std::to_string(i) + ".PNG").c_str(), kKindUnidentified, i);
  page.Install(0);
  DrawWholeScreen();
  ClearColumns();
  DrawPage(2);
  const Screen s;
  EXPECT_EQ(s.TextDiffers(5, 126, uiColours.listName, "F1.PNG"), 0);
  EXPECT_EQ(s.TextDiffers(164, 126, uiColours.listName, "F31.PNG"), 0);
  EXPECT_EQ(s.TextDiffers(5, 138, uiColours.listName, std::string(19, ' ')), 0);
  EXPECT_EQ(s.TextDiffers(164, 138, uiColours.listName, std::string(19, ' ')), 0);
}

TEST_P(LayoutScreen, MarkerMovesAndTheOldRowIsRestored) {
  for (int i = 0; i < 40; ++i) page.Add(("F" + std::to_string(i) + ".PNG").c_str(), kKindUnidentified, i, i == 31);
  page.Install(1);
  DrawWholeScreen();
  ClearColumns();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  const UiColours& c = uiColours;
  {
    const Screen s;
    EXPECT_EQ(layout.markerX, 5);
    EXPECT_EQ(layout.markerY, 126);
    EXPECT_EQ(s.TextDiffers(5, 126, c.markerName, "F1.PNG", c.markerBar), 0);
    EXPECT_EQ(s.TextDiffers(101, 126, c.markerInfo, "      1", c.markerBar), 0);
    EXPECT_TRUE(s.Is(5 + 151, 126 + 11, c.markerBar));  // 152 x 12
    EXPECT_TRUE(s.Is(5 + 152, 126, 0));
    EXPECT_TRUE(s.Is(4, 126, 0));
    EXPECT_TRUE(s.Is(5, 138, 0));
  }
  // To the tagged entry in the second column, row 1.
  page.MoveTo(31);
  DrawMarker();
  const Screen s;
  EXPECT_EQ(s.TextDiffers(5, 126, c.listName, "F1.PNG" + std::string(6, ' ')), 0);
  EXPECT_EQ(s.TextDiffers(101, 126, c.listInfo, "      1"), 0);
  EXPECT_TRUE(s.Is(5 + 151, 126 + 11, 0));
  EXPECT_EQ(layout.markerX, 164);
  EXPECT_EQ(layout.markerY, 126);
  if (Use256()) {
    // Tagged: the bar and both text colours two steps up.
    EXPECT_EQ(s.TextDiffers(164, 126, c.markerName + 2, "F31.PNG", c.markerBar + 2), 0);
    EXPECT_EQ(s.TextDiffers(260, 126, c.markerInfo + 2, "     31", c.markerBar + 2), 0);
  } else {
    EXPECT_EQ(s.TextDiffers(164, 126, c.markerName, "F31.PNG", c.taggedBack), 0);
    EXPECT_EQ(s.TextDiffers(260, 126, c.markerInfo, "     31", c.markerBar), 0);
  }
}

TEST_P(LayoutScreen, TwoColumnsWithTheFileInformation) {
  options.FILE_INFO = true;
  for (int i = 0; i < 40; ++i) page.Add(("F" + std::to_string(i) + ".PNG").c_str(), kKindUnidentified, i);
  page.Install(35);
  DrawWholeScreen();
  ClearColumns();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  const Screen s;
  const UiColours& c = uiColours;
  // Until every entry is identified the short form stands at x = 4 and 322.
  EXPECT_EQ(s.TextDiffers(4, 114, c.listName, "F0.PNG"), 0);
  EXPECT_EQ(s.TextDiffers(100, 114, c.listInfo, "      0"), 0);
  EXPECT_EQ(s.TextDiffers(322, 114, c.listName, "F30.PNG"), 0);
  EXPECT_EQ(layout.markerX, 322);
  EXPECT_EQ(layout.markerY, 174);
  EXPECT_EQ(s.TextDiffers(322, 174, c.markerName, "F35.PNG", c.markerBar), 0);
}

TEST_P(LayoutScreen, LongFormBarsOnceEveryEntryIsIdentified) {
  options.FILE_INFO = true;
  for (int i = 0; i < 40; ++i) page.Add(("F" + std::to_string(i) + ".PNG").c_str(), kKindUnidentified, i);
  page.Install(32);
  listState.infoComplete = true;
  DrawWholeScreen();
  ClearColumns();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  const uint8_t bar = uiColours.markerBar;
  {
    const Screen s;
    EXPECT_EQ(layout.markerX, 322);
    EXPECT_TRUE(s.Is(322, 138 + 11, 0));      // the bar starts one pixel in
    EXPECT_TRUE(s.Is(323, 138 + 11, bar));
    EXPECT_TRUE(s.Is(322 + 311, 138, bar));   // 311 pixels wide
    EXPECT_TRUE(s.Is(322 + 312, 138, 0));
  }
  // With descriptions, one column and a bar across it.
  listState.descShown = true;
  listState.perPage = 30;
  page.MoveTo(2);
  DrawWholeScreen();
  ClearColumns();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  const Screen s;
  EXPECT_EQ(layout.markerX, 4);
  EXPECT_TRUE(s.Is(4, 138 + 11, 0));
  EXPECT_TRUE(s.Is(5, 138 + 11, bar));
  EXPECT_TRUE(s.Is(318, 138 + 11, bar));     // no column bar in the way
  EXPECT_TRUE(s.Is(311 + 4 + 318, 138 + 11, bar));
  EXPECT_TRUE(s.Is(311 + 4 + 319, 138 + 11, 0));
  EXPECT_EQ(s.TextDiffers(12, 138, uiColours.markerName, "2.PNG", bar), 0);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, LayoutScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Colours256" : "Colours16"; });

}  // namespace
}  // namespace viewer
