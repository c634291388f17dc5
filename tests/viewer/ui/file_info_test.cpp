// The file-information column in one process: the label of an entry from
// its facts, what identification takes from the probes (and what it leaves:
// the user's tag), the JPEG stream behind other data, and when the
// descriptions file is written.
#include "viewer/ui/file_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/input/mouse.h"
#include "support/decoder_fixture.h"
#include "support/thumbnail_files.h"
#include "support/ui_screen.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/display/pointer.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

bool Exists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }
void Remove(const std::string& hostPath) { std::filesystem::remove(hostPath); }

struct LabelCase {
  uint8_t kind, infoBits, colours;
  const char* label;
};

TEST(FormatLabel, FromTheEntrysFactsWithoutTheTagBit) {
  const LabelCase cases[] = {
      {0, 0x00, 2, "  2g  GIF"},
      {128, 0x0F, 0, "256c iGIF"},
      {128, 0x80 | 0x0F, 0, "256c iGIF"},  // tagged
      {1, 0, 0, "grey  JPG"},
      {134, 0x80, 0, "color JPG"},
      {2, 64 + 9, 16, " 16g cTGA"},
      {130, 0x80 | (64 + 2), 9, "16Mc  TGA"},
      {130, 33, 9, "HDR4 cTGA"},
      {131, 0x80 | 0x30 | 0x07, 200, "200c aBMP"},
      {131, 0x20 | 0x09, 9, "16Mc oBMP"},
      {3, 0x10 | 0x03, 16, " 16g cBMP"},
      {4, 0x80 | 0x07, 0, "256g  PCX"},
      {133, 0x10 | 0x07, 0, "256c DP2e"},
      {135, 0x80 | 0x07, 9, "  raw PPM"},
      {7, 0x01, 2, "ascii PBM"},
      {136, 0x09, 9, " PhotoCD "},
      {137, 0x80 | 0x10 | 0x09, 9, "16Mc iPNG"},
      {9, 0x07, 0, "256g PiNG"},
      {10, 0, 0, ""},
  };
  for (const LabelCase& c : cases) {
    DirEntry entry;
    entry.kind = c.kind;
    entry.infoBits = c.infoBits;
    entry.colours = c.colours;
    entry.width = 640;
    entry.height = 480;
    EXPECT_EQ(FormatLabel(entry), c.label) << int(c.kind) << " " << int(c.infoBits);
    EXPECT_EQ(DimensionsText(entry), "  640\x02 480");
  }
}

class Identification : public testing_support::DecoderFixture {
 protected:
  screen_test::PaletteLoaderInstalled paletteLoader;

  void SetUp() override {
    StartAllDecoders();
    screen_test::InstallInterfaceModes(dir, pc, false);
    options = OptionVariables{};
    options.USE_MOUSE = false;
    options.FILE_INFO = true;
    run.defaultModeIndex = 1;
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "C:\\PICS\\";
    testing_support::MakeHostDirectory(dir / "PICS");
    DrawWholeScreen();
  }
  void TearDown() override {
    FreeDirectoryList();
    listState = ListState{};
    options = OptionVariables{};
  }
  static DirEntry* Find(const char* name) {
    for (DirEntry* e = listState.dirList; e; e = e->next)
      if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
  }
  void Put(const char* name, const std::string& bytes) { WriteHostFile(dir / ("PICS/" + std::string(name)), bytes); }
};

TEST_F(Identification, TheTagStaysAndOnlyTheDetailBitsChange) {
  Put("A.GIF", thumbnail_files::PlainGif());
  Put("B.PNG", thumbnail_files::PlainPng());
  ReadDirectoryList(0, "");
  Find("A.GIF")->infoBits = kEntryTagged;
  Find("B.PNG")->infoBits = 0x7F;  // no tag: whatever stood in bits 0-6 goes
  IdentifyEntries();
  const DirEntry* gif = Find("A.GIF");
  const DirEntry* png = Find("B.PNG");
  EXPECT_EQ(gif->infoBits & kEntryTagged, kEntryTagged);
  EXPECT_EQ(png->infoBits & kEntryTagged, 0);
  const std::string gifLabel = FormatLabel(*gif), pngLabel = FormatLabel(*png);
  EXPECT_EQ(gifLabel.substr(5), " GIF") << gifLabel;
  EXPECT_EQ(pngLabel, "16Mc PiNG");
  EXPECT_TRUE(listState.infoComplete);
}

// A JPEG stream behind leading data is the file's only when no other format
// claims it: a thumbnail inside a PNG or a GIF leaves them what they are.
TEST_F(Identification, AJpegStreamBehindDataCountsOnlyWhenNothingElseClaimsTheFile) {
  Put("A.PNG", thumbnail_files::PngWithThumbnail());
  Put("B.GIF", thumbnail_files::GifWithThumbnail());
  Put("C.JPG", std::string(100, '\x55') + thumbnail_files::Thumbnail());
  Put("D.JPG", thumbnail_files::Thumbnail());
  ReadDirectoryList(0, "");
  IdentifyEntries();
  EXPECT_EQ(Find("A.PNG")->kind & 0x7F, 9);
  EXPECT_EQ(Find("B.GIF")->kind & 0x7F, 0);
  EXPECT_EQ(Find("C.JPG")->kind, 129);
  EXPECT_EQ(Find("D.JPG")->kind, 129);
  EXPECT_EQ(Find("C.JPG")->width, Find("D.JPG")->width);
  EXPECT_NE(Find("C.JPG")->width, 0);
}

// Progressive files are JPEG files: kind, size and label from the header pass.
TEST_F(Identification, ProgressiveJpegFilesShowAsJpeg) {
  const std::string seeds = std::string(LYV_SOURCE_DIR) + "/fuzz/seeds/jpeg_progressive/";
  Put("C.JPG", testing_support::ReadHostFile(seeds + "colour_422.jpg"));
  Put("G.JPG", testing_support::ReadHostFile(seeds + "grey_sa.jpg"));
  ReadDirectoryList(0, "");
  IdentifyEntries();
  EXPECT_EQ(FormatLabel(*Find("C.JPG")), "color JPG");
  EXPECT_EQ(FormatLabel(*Find("G.JPG")), "grey  JPG");
  EXPECT_EQ(Find("C.JPG")->width, 17);
  EXPECT_EQ(Find("G.JPG")->height, 9);
}

struct CreateCase {
  bool createOption;
  bool withImage;
  bool created;
};

// Without a descriptions file one is made only with CREATE_DESCRIPTIONS and
// at least one image among the files.
TEST_F(Identification, TheDescriptionsFileIsCreatedOnlyForImagesAndWithTheOption) {
  const CreateCase cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const CreateCase& c : cases) {
    Remove(dir / "PICS/DESCRIPT.ION");
    Remove(dir / "PICS/A.GIF");
    Put("Z.TXT", "text");
    if (c.withImage) Put("A.GIF", thumbnail_files::PlainGif());
    options.CREATE_DESCRIPTIONS = c.createOption;
    ReadDirectoryList(0, "");
    IdentifyEntries();
    EXPECT_EQ(Exists(dir / "PICS/DESCRIPT.ION"), c.created)
        << c.createOption << c.withImage;
  }
}

// "*": 120 entries a page off, 60 on, 30 when the description column is
// shown; the marker on the first entry each time.
TEST_F(Identification, StarSwitchesThePageSize) {
  for (int i = 0; i < 200; ++i) Put(("F" + std::to_string(100 + i) + ".TXT").c_str(), "x");
  options.CREATE_DESCRIPTIONS = false;
  ReadDirectoryList(0, "");
  IdentifyEntries();
  EXPECT_EQ(listState.perPage, 60);
  EXPECT_EQ(listState.pageCount, 4);
  MoveMarkerTo(75);
  ToggleFileInfo();
  EXPECT_FALSE(options.FILE_INFO);
  EXPECT_EQ(listState.perPage, 120);
  EXPECT_EQ(listState.pageCount, 2);
  EXPECT_EQ(listState.currentIndex, 0);
  ToggleFileInfo();
  EXPECT_EQ(listState.perPage, 60);
  // With descriptions shown the page stays one column.
  listState.descShown = true;
  ToggleFileInfo();
  ToggleFileInfo();
  EXPECT_EQ(listState.perPage, 30);
  EXPECT_EQ(listState.pageCount, 7);
  EXPECT_EQ(listState.currentIndex, 0);
  EXPECT_EQ(listState.pageFirst, listState.dirList);
}

// The one-column layout keeps the marker on its entry: a marker in the
// second column of page 1 moves to page 3.
TEST_F(Identification, OneColumnKeepsTheMarkersEntry) {
  for (int i = 0; i < 200; ++i) Put(("F" + std::to_string(100 + i) + ".TXT").c_str(), "x");
  ReadDirectoryList(0, "");
  MoveMarkerTo(60 + 30 + 7);
  const DirEntry* marked = listState.current;
  UseOneColumnLayout();
  EXPECT_EQ(listState.page, 3);
  EXPECT_EQ(listState.rowInPage, 7);
  EXPECT_EQ(listState.column, 0);
  EXPECT_EQ(listState.current, marked);
  EXPECT_EQ(listState.pageFirst, EntryAt(90));
}

// "*" remembers where the pointer is, puts it back there with the new
// screen, and with FOLLOW_MOUSE moves it onto the marker.
TEST_F(Identification, StarRemembersThePointerAndFollowsTheMarker) {
  for (int i = 0; i < 100; ++i) Put(("F" + std::to_string(100 + i) + ".TXT").c_str(), "x");
  options.CREATE_DESCRIPTIONS = false;
  options.USE_MOUSE = true;
  DrawWholeScreen();
  ReadDirectoryList(0, "");
  IdentifyEntries();
  for (bool follow : {false, true}) {
    options.FOLLOW_MOUSE = follow;
    platform::input::MouseSetPosition(500, 400);
    ToggleFileInfo();
    EXPECT_EQ(layout.mouseX, 500) << follow;
    EXPECT_EQ(layout.mouseY, 400) << follow;
    PointerRead();
    // Off: four columns; row 0 at x = 500 is column 3, so x goes to column 0.
    EXPECT_EQ(pointer.x, follow ? 84 : 500);
    EXPECT_EQ(pointer.y, follow ? 120 : 400);
    ToggleFileInfo();
  }
}

// The bar between the two columns gives way to the description column and
// comes back in a folder without descriptions.
TEST_F(Identification, TheColumnBarFollowsTheDescriptions) {
  Put("A.TXT", "x");
  Put("DESCRIPT.ION", "a.txt words\r\n");
  testing_support::MakeHostDirectory(dir / "PICS/SUB");
  WriteHostFile(dir / "PICS/SUB/B.TXT", "x");
  const int bar = testing_support::UiPixel(319, 300);
  ASSERT_NE(bar, 0);
  ReadDirectoryList(0, "");
  IdentifyEntries();
  EXPECT_TRUE(listState.descShown);
  EXPECT_EQ(testing_support::UiPixel(319, 300), 0);
  // The frame lines the bar crossed are whole again.
  EXPECT_EQ(testing_support::UiPixel(319, 111), testing_support::UiPixel(200, 111));
  EXPECT_EQ(testing_support::UiPixel(319, 476), testing_support::UiPixel(200, 476));
  currentDir = "C:\\PICS\\SUB\\";
  ReadDirectoryList(0, "");
  IdentifyEntries();
  EXPECT_FALSE(listState.descShown);
  EXPECT_EQ(testing_support::UiPixel(319, 300), bar);
}

}  // namespace
}  // namespace viewer
