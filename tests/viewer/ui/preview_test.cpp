// The fast preview on the interface screen read back from the card: the box
// and the picture of each size rule (and the boxes capped to the screen), the
// picture against the decoder's own preview rows, giving way to a key or to
// the pointer between rows of blocks and going on afterwards, the repair
// levels of a cancel, and files and memory released at every state.
#include "viewer/ui/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/memory/large_blocks.h"
#include "platform/program.h"
#include "support/chain_decode.h"
#include "support/test_support.h"
#include "support/tool_images.h"
#include "support/ui_screen.h"
#include "tests/viewer/ui/screen_reader.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/gif_builder.h"
#include "viewer/decoders/image_input.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

namespace dos = platform::dos;
using testing_support::UiPixel;
using testing_support::UiScreen;

using Picture = std::vector<std::vector<uint8_t>>;  // rows of 16-grey pixels

// A binary PGM whose pixels vary across and down.
std::string Pgm(int width, int height) {
  std::string s = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s += static_cast<char>((x * 5 + y * 3 + (x * y) / 64) & 0xFF);
  return s;
}

// A colour PPM of smooth shapes, for cjpeg.
std::string Ppm(int width, int height) {
  std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s += static_cast<char>((x * 255) / width);
      s += static_cast<char>((y * 255) / height);
      s += static_cast<char>(((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2)) / 300 & 0xFF);
    }
  return s;
}

// The decoder's own preview rows of a JPEG file: class 0 or 6, every row of
// every MCU row, cut to the preview's width.
Picture JpegPreviewRows(const std::string& dosName, uint16_t jpegClass) {
  Picture rows;
  JpegOpen(dosName);
  JpegReadHeaders();
  if (jpeg.jpegError == kJpegOk) JpegStartScan();
  if (jpeg.jpegError == kJpegOk) {
    jpeg.jpegOutput = jpegClass;
    JpegPrepare();
    const int block = jpegClass == 0 ? 8 : 4;
    const int width = (jpeg.jpegWidth + block - 1) / block;
    const int perCall = jpeg.rowsPerMcuRow / block;
    const int calls = (jpeg.jpegHeight + jpeg.rowsPerMcuRow - 1) / jpeg.rowsPerMcuRow;
    for (int call = 0; jpeg.jpegError == kJpegOk && call < calls; ++call) {
      mcuRowRoutine();
      for (int k = 0; k < perCall; ++k) rows.emplace_back(jpeg.jpegRows[k], jpeg.jpegRows[k] + width);
    }
    JpegFinish();
  }
  JpegClose();
  return rows;
}

// The output stage's preview rows of a file of the chain.
Picture ChainPreviewRows(const std::string& dosName, uint8_t outputMode) {
  testing_support::ChainOptions options;
  options.outputMode = outputMode;
  options.probeMode = 6;
  const testing_support::ChainPicture picture = testing_support::DecodeThroughChain(dosName, options);
  Picture rows;
  for (const auto& row : picture.rows) rows.emplace_back(row.begin(), row.begin() + std::min<size_t>(row.size(), picture.width));
  return rows;
}

// A host whose polls put a key (or move the mouse) at a chosen moment of the
// preview: at the check before a state, or after a number of rows of blocks.
struct Interrupter {
  static inline platform::Host saved;
  static inline int atState = -99;      // a key at the check before this state
  static inline int afterRows = -1;     // a key after this many rows of blocks
  static inline int mouseX = -1, mouseY = -1;  // instead of the key: the pointer moved there
  static inline int calls = 0;
  static inline bool fired = false;
  static inline McuRowRoutine original = nullptr;

  static void Fire() {
    if (fired) return;
    fired = true;
    if (mouseX >= 0)
      platform::input::MouseSetPosition(static_cast<int16_t>(mouseX), static_cast<int16_t>(mouseY));
    else
      platform::input::PutKey({0x1E, 'a', 0});
  }
  static void Counting() {
    original();
    if (++calls == afterRows) Fire();
  }
  static void Poll() {
    saved.pollInput();
    if (PreviewState() == atState) Fire();
    if (afterRows >= 0 && jpeg.workBuffer != nullptr && mcuRowRoutine != Counting && mcuRowRoutine != nullptr) {
      original = mcuRowRoutine;
      mcuRowRoutine = Counting;
    }
  }
  Interrupter() {
    saved = platform::CurrentHost();
    atState = -99;
    afterRows = mouseX = mouseY = -1;
    calls = 0;
    fired = false;
    platform::Host host = saved;
    host.pollInput = Poll;
    platform::InstallHost(host);
  }
  ~Interrupter() { platform::InstallHost(saved); }
  // The key taken away again; the next poll puts none.
  static void TakeKey() {
    while (platform::input::KeyAvailable()) platform::input::ReadKey();
  }
};

class PreviewScreen : public ::testing::TestWithParam<bool> {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  screen_test::PaletteLoaderInstalled paletteLoader;

  bool Use256() const { return GetParam(); }

  void SetUp() override {
    screen_test::InstallInterfaceModes(dir, pc, Use256());
    options.USE_MOUSE = false;
    options.PREVIEW = true;
    run.defaultModeIndex = 1;
    run.inputBuffer = static_cast<uint8_t*>(dos::AllocateBytes(kInputBufferBytes));
    JpegInit(run.inputBuffer, kInputBufferBytes);
    OutputInit(run.inputBuffer);
    InitFormatChain();
    RegisterDecoders();
    listState = ListState{};
    layout = LayoutState{};
    currentDir = "C:\\";
  }
  void TearDown() override {
    CancelPreview(0);
    FreeDirectoryList();
    listState = ListState{};
    layout = LayoutState{};
  }

  bool HaveCjpeg() { return testing_support::HaveTool("cjpeg"); }
  // A cjpeg-made JPEG file of the size (4:2:0, or grey).
  bool WriteJpeg(const std::string& name, int width, int height, bool grey = false) {
    testing_support::WriteHostFile(dir / "source.ppm", grey ? Pgm(width, height) : Ppm(width, height));
    const bool made = testing_support::RunTool("cjpeg -quality 90 -outfile '" + (dir / name) + "' '" +
                                               (dir / "source.ppm") + "'");
    std::remove((dir / "source.ppm").c_str());
    return made;
  }

  // The directory screen over drive C with the marker on name (the memory
  // line counting the list's entries).
  void ShowList(const std::string& name) {
    ReadDirectoryList(0, "");
    DrawWholeScreen();
    for (int i = 0; i < listState.entryCount; ++i)
      if (name == EntryAt(i)->name) MoveMarkerTo(i);
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
    listState.markerMoved = listState.listChanged = false;
  }

  static void RunToTheEnd() {
    for (int i = 0; i < 10 && PreviewPending(); ++i) PreviewStep();
  }

  // The picture inside the box at (x + 5, 10).
  static Picture PictureOnScreen(int boxX, int width, int height) {
    Picture rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<uint8_t>(UiPixel(boxX + 5 + x, 10 + y));
    return rows;
  }
};

struct BoxCase {
  const char* name;
  int boxX, boxWidth, boxHeight;  // boxHeight: from y = 5
  int pictureWidth, pictureHeight;
  uint8_t outputMode;  // the preview size rule: 0 or 6
};

// The boxes of the three size rules, and the ones kept on the screen.
const BoxCase kBoxCases[] = {
    {"SMALL.GIF", 313, 14, 14, 4, 4, 6},       // 16x16
    {"VGA.JPG", 235, 170, 130, 160, 120, 6},   // 640x480
    {"TALL.PGM", 278, 85, 138, 75, 128, 0},    // 600x1024
    {"WIDE.PGM", 0, 640, 135, 630, 125, 6},    // 3000x500: x would wrap
    {"HIGH.PGM", 253, 135, 475, 125, 465, 0},  // 1000x4000: below the screen
    {"PHONE.JPG", 63, 514, 388, 504, 378, 0},  // 4032x3024: wider than 4000
    {"CAMERA.JPG", 0, 640, 475, 630, 465, 0},  // 6000x4000, grey
    {"WIDEST.JPG", 0, 640, 22, 630, 12, 6},    // 21842x48: the widest frame
};

TEST_P(PreviewScreen, BoxesAndPicturesOfEverySizeRule) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  std::vector<uint8_t> pixels(256);
  for (int i = 0; i < 256; ++i) pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 % 256);
  testing_support::WriteHostFile(dir / "SMALL.GIF", gif_builder::SimpleGif(16, 16, pixels, false));
  ASSERT_TRUE(WriteJpeg("VGA.JPG", 640, 480));
  testing_support::WriteHostFile(dir / "TALL.PGM", Pgm(600, 1024));
  testing_support::WriteHostFile(dir / "WIDE.PGM", Pgm(3000, 500));
  testing_support::WriteHostFile(dir / "HIGH.PGM", Pgm(1000, 4000));
  ASSERT_TRUE(WriteJpeg("PHONE.JPG", 4032, 3024));
  ASSERT_TRUE(WriteJpeg("CAMERA.JPG", 6000, 4000, true));
  ASSERT_TRUE(WriteJpeg("WIDEST.JPG", 21842, 48));

  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    ShowList(c.name);
    testing_support::FillUiScreen();  // every pixel the box draws shows
    const std::vector<uint8_t> before = UiScreen();
    EXPECT_TRUE(PreviewPending());
    RunToTheEnd();
    EXPECT_EQ(PreviewState(), 6);
    EXPECT_FALSE(PreviewPending());
    const std::vector<uint8_t> after = UiScreen();
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (after[static_cast<size_t>(y * 640 + x)] != before[static_cast<size_t>(y * 640 + x)]) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(left, c.boxX);
    EXPECT_EQ(right, c.boxX + c.boxWidth - 1);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(bottom, 5 + c.boxHeight - 1);
    EXPECT_LE(bottom, 479);
    // The window's frame in ramp 32: light outer corner, dark opposite one.
    EXPECT_EQ(UiPixel(c.boxX, 5), RampColour(32, 15));
    EXPECT_EQ(UiPixel(c.boxX + c.boxWidth - 1, 5 + c.boxHeight - 1), RampColour(32, 3));

    const std::string dosName = std::string("C:\\") + c.name;
    Picture expected = std::string(c.name).find(".JPG") != std::string::npos
                           ? JpegPreviewRows(dosName, c.outputMode)
                           : ChainPreviewRows(dosName, c.outputMode);
    ASSERT_GE(expected.size(), static_cast<size_t>(c.pictureHeight));
    expected.resize(static_cast<size_t>(c.pictureHeight));
    for (auto& row : expected) {
      ASSERT_GE(row.size(), static_cast<size_t>(c.pictureWidth));
      row.resize(static_cast<size_t>(c.pictureWidth));
    }
    EXPECT_EQ(PictureOnScreen(c.boxX, c.pictureWidth, c.pictureHeight), expected);
    // Not a flat picture: the rows carry the image.
    EXPECT_NE(expected.front(), expected.back());
    // A JPEG entry learns its kind and size.
    if (std::string(c.name) == "VGA.JPG") {
      EXPECT_EQ(listState.current->kind, 129);
      EXPECT_EQ(listState.current->width, 640);
      EXPECT_EQ(listState.current->height, 480);
    }
    CancelPreview(0);
    FreeDirectoryList();
  }
}

TEST_P(PreviewScreen, NotAnImageAndAMissingFileGetNoBox) {
  testing_support::WriteHostFile(dir / "NOTES.TXT", "just some words, no image\r\n");
  testing_support::WriteHostFile(dir / "GONE.PGM", Pgm(64, 64));
  for (const char* name : {"NOTES.TXT", "GONE.PGM"}) {
    SCOPED_TRACE(name);
    ShowList(name);
    if (std::string(name) == "GONE.PGM") std::remove((dir / "GONE.PGM").c_str());
    const std::vector<uint8_t> before = UiScreen();
    const size_t freeBefore = dos::LargestFreeBytes();
    RunToTheEnd();
    EXPECT_EQ(PreviewState(), -1);
    EXPECT_FALSE(PreviewPending());
    EXPECT_EQ(listState.current->kind, kKindNotImage);
    EXPECT_EQ(UiScreen(), before);
    EXPECT_FALSE(imageInput.fileOpen);
    EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
    // No second try for the entry.
    PreviewStep();
    EXPECT_EQ(PreviewState(), -1);
    CancelPreview(2);  // the marker moves on
    FreeDirectoryList();
  }
  // An empty list has no work: the loop may wait for input.
  listState = ListState{};
  EXPECT_FALSE(PreviewPending());
  PreviewStep();
  EXPECT_EQ(PreviewState(), 0);
}

// A JPEG stream behind leading data is the file's picture only when no other
// format claims the file: inside a PGM's pixels it is not, behind junk it is.
TEST_P(PreviewScreen, AJpegStreamBehindLeadingDataOnlyWhenNoFormatClaimsTheFile) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  ASSERT_TRUE(WriteJpeg("SMALL.JPG", 16, 16, true));
  const std::string stream = testing_support::ReadHostFile(dir / "SMALL.JPG");
  ASSERT_LT(stream.size(), 2000u);
  std::string pgm = "P5\n64 64\n255\n";
  std::string pixels = stream + std::string(64 * 64 - stream.size(), '\x40');
  testing_support::WriteHostFile(dir / "INNER.PGM", pgm + pixels);
  testing_support::WriteHostFile(dir / "JUNK.JPG", std::string(128, 'x') + stream);
  struct Case {
    const char* name;
    uint8_t kind;  // after the preview
    int boxWidth;  // 64x64 PGM: 16 + 10; 16x16 JPEG: 4 + 10
  };
  for (const Case& c : {Case{"INNER.PGM", kKindUnidentified, 26}, Case{"JUNK.JPG", 1, 14}}) {
    SCOPED_TRACE(c.name);
    ShowList(c.name);
    RunToTheEnd();
    EXPECT_EQ(PreviewState(), 6);
    EXPECT_EQ(listState.current->kind, c.kind);
    const int x = 320 - c.boxWidth / 2;
    EXPECT_EQ(UiPixel(x, 5), RampColour(32, 15));
    EXPECT_EQ(UiPixel(x + c.boxWidth - 1, 5 + c.boxWidth - 1), RampColour(32, 3));
    if (std::string(c.name) == "INNER.PGM") {
      Picture expected = ChainPreviewRows("C:\\INNER.PGM", 6);
      EXPECT_EQ(PictureOnScreen(x, 16, 16), expected);
    }
    CancelPreview(2);
    FreeDirectoryList();
  }
}

// Files cut short still end their preview with the box as far as it got,
// and nothing stays open.
TEST_P(PreviewScreen, FilesCutShortEndTheirPreview) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  ASSERT_TRUE(WriteJpeg("WHOLE.JPG", 640, 480));
  const std::string jpegBytes = testing_support::ReadHostFile(dir / "WHOLE.JPG");
  std::vector<uint8_t> pixels(200 * 150);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 % 256);
  const std::string gif = gif_builder::SimpleGif(200, 150, pixels, true);
  testing_support::WriteHostFile(dir / "HALF.JPG", jpegBytes.substr(0, jpegBytes.size() / 2));
  testing_support::WriteHostFile(dir / "HEAD.JPG", jpegBytes.substr(0, 700));
  testing_support::WriteHostFile(dir / "HALF.GIF", gif.substr(0, gif.size() / 2));
  for (const char* name : {"HALF.JPG", "HEAD.JPG", "HALF.GIF"}) {
    SCOPED_TRACE(name);
    ShowList(name);
    RunToTheEnd();
    EXPECT_TRUE(PreviewState() == 6 || PreviewState() == -1) << PreviewState();
    EXPECT_FALSE(PreviewPending());
    EXPECT_FALSE(imageInput.fileOpen);
    EXPECT_FALSE(jpeg.ownFile);
    EXPECT_EQ(jpeg.workBuffer, nullptr);
    CancelPreview(2);
    FreeDirectoryList();
  }
}

TEST_P(PreviewScreen, AKeyStopsAJpegBeforeTheNextRowOfBlocksAndItGoesOn) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  ASSERT_TRUE(WriteJpeg("VGA.JPG", 640, 480));  // 30 MCU rows of 16, 4 picture rows each
  const Picture expected = JpegPreviewRows("C:\\VGA.JPG", 6);
  ShowList("VGA.JPG");
  Interrupter interrupter;
  Interrupter::afterRows = 7;
  PreviewStep();
  EXPECT_EQ(PreviewState(), 5);
  EXPECT_EQ(Interrupter::calls, 7);  // not one row of blocks more
  EXPECT_TRUE(PreviewPending());
  const Picture partial = PictureOnScreen(235, 160, 120);
  for (size_t y = 0; y < 28; ++y) EXPECT_EQ(partial[y], std::vector<uint8_t>(expected[y].begin(), expected[y].begin() + 160)) << y;
  for (size_t y = 28; y < 120; ++y) EXPECT_EQ(partial[y], std::vector<uint8_t>(160, 0)) << y;
  // While the key waits, nothing happens.
  PreviewStep();
  EXPECT_EQ(Interrupter::calls, 7);
  Interrupter::TakeKey();
  PreviewStep();
  EXPECT_EQ(PreviewState(), 6);
  EXPECT_EQ(Interrupter::calls, 30);
  Picture whole = expected;
  whole.resize(120);
  for (auto& row : whole) row.resize(160);
  EXPECT_EQ(PictureOnScreen(235, 160, 120), whole);
  EXPECT_FALSE(jpeg.ownFile);
}

TEST_P(PreviewScreen, RepairLevelsLeaveTheScreenAsTheySay) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  // The box reaches y = 134, over rows 0 to 1 of the list; the JPEG is entry
  // 60, the first row of the third column, under the box.
  ASSERT_TRUE(WriteJpeg("B.JPG", 640, 480));
  char name[16];
  for (int i = 0; i < 60; ++i) {
    std::snprintf(name, sizeof name, "A%02d.TXT", i);
    testing_support::WriteHostFile(dir / name, "x");
  }
  for (int i = 0; i < 40; ++i) {
    std::snprintf(name, sizeof name, "C%02d.TXT", i);
    testing_support::WriteHostFile(dir / name, "x");
  }
  for (int repair = 0; repair <= 2; ++repair) {
    SCOPED_TRACE(repair);
    ShowList("B.JPG");
    ASSERT_EQ(listState.currentIndex, 60);
    const std::vector<uint8_t> listed = UiScreen();
    RunToTheEnd();
    ASSERT_EQ(PreviewState(), 6);
    const std::vector<uint8_t> previewed = UiScreen();
    CancelPreview(repair);
    EXPECT_EQ(PreviewState(), 0);
    const std::vector<uint8_t> repaired = UiScreen();
    if (repair == 0) {
      EXPECT_EQ(repaired, previewed);  // the box stays
    } else if (repair == 2) {
      EXPECT_EQ(repaired, listed);  // header, frames, list rows and the marker again
    } else {
      // The header and the frames again; the list under the box left clear.
      int wrong = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          const size_t i = static_cast<size_t>(y * 640 + x);
          const bool underBox = x >= 235 && x <= 404 && y >= 112 && y <= 134;
          const bool bar = x >= 318 && x <= 321;
          if (underBox && !bar)
            wrong += repaired[i] != 0;
          else
            wrong += repaired[i] != listed[i];
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_NE(repaired, listed);  // the list's texts under the box are gone
    }
    FreeDirectoryList();
  }
}

// Repair 2 gives back every pixel the box took: with the marker in a row
// that is drawn again but lies below the box, and with a box as wide as the
// screen over the frame's sides and the logo.
TEST_P(PreviewScreen, RepairTwoGivesBackEveryPixel) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  struct Case {
    const char* name;
    int before;  // entries in front of it: 62 is the third row of the third column
  };
  for (const Case& c : {Case{"B.JPG", 62}, Case{"B.PGM", 60}}) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir folder;
    if (std::string(c.name) == "B.JPG") {
      ASSERT_TRUE(WriteJpeg("B.JPG", 640, 480));  // the box ends at y = 134
      testing_support::WriteHostFile(folder / "B.JPG", testing_support::ReadHostFile(dir / "B.JPG"));
    } else {
      testing_support::WriteHostFile(folder / "B.PGM", Pgm(3000, 500));  // 640 x 135
    }
    char name[16];
    for (int i = 0; i < c.before; ++i) {
      std::snprintf(name, sizeof name, "A%02d.TXT", i);
      testing_support::WriteHostFile(folder / name, "x");
    }
    for (int i = 0; i < 40; ++i) {
      std::snprintf(name, sizeof name, "C%02d.TXT", i);
      testing_support::WriteHostFile(folder / name, "x");
    }
    dos::InitDrives(("C=" + folder.path()).c_str());
    ShowList(c.name);
    ASSERT_EQ(listState.currentIndex, c.before);
    const std::vector<uint8_t> listed = UiScreen();
    RunToTheEnd();
    ASSERT_EQ(PreviewState(), 6);
    ASSERT_NE(UiScreen(), listed);
    CancelPreview(2);
    EXPECT_EQ(UiScreen(), listed);
    FreeDirectoryList();
  }
}

TEST_P(PreviewScreen, TogglingOffClosesTheBoxAndShowsTheSwitch) {
  if (!HaveCjpeg()) GTEST_SKIP() << "cjpeg is missing";
  ASSERT_TRUE(WriteJpeg("VGA.JPG", 640, 480));
  ShowList("VGA.JPG");
  const std::vector<uint8_t> listed = UiScreen();
  RunToTheEnd();
  TogglePreview();
  EXPECT_FALSE(options.PREVIEW);
  const screen_test::Screen s;
  EXPECT_EQ(s.TextDiffers(168, 60, uiColours.switchValue, "off"), 0);
  // Apart from the switch, the screen is the list again.
  const std::vector<uint8_t> now = UiScreen();
  int differ = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (!(y >= 60 && y < 72 && x >= 168 && x < 192)) differ += now[static_cast<size_t>(y * 640 + x)] != listed[static_cast<size_t>(y * 640 + x)];
  EXPECT_EQ(differ, 0);
  TogglePreview();
  EXPECT_TRUE(options.PREVIEW);
  EXPECT_EQ(screen_test::Screen().TextDiffers(168, 60, uiColours.switchValue, "on"), 0);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, PreviewScreen, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Colours256" : "Colours16"; });

// The pointer taking the marker elsewhere stops the rows as a key does; the
// screen's loop then repairs the box for the new marker.
TEST(PreviewPointer, MovingTheMarkerAnswersBeforeTheNextRowOfBlocks) {
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  screen_test::PaletteLoaderInstalled paletteLoader;
  if (!testing_support::HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg is missing";
  screen_test::InstallInterfaceModes(dir, pc, false);
  options.USE_MOUSE = true;
  options.FOLLOW_MOUSE = true;
  options.PREVIEW = true;
  run.defaultModeIndex = 1;
  run.inputBuffer = static_cast<uint8_t*>(dos::AllocateBytes(kInputBufferBytes));
  JpegInit(run.inputBuffer, kInputBufferBytes);
  OutputInit(run.inputBuffer);
  InitFormatChain();
  RegisterDecoders();
  listState = ListState{};
  layout = LayoutState{};
  layout.mouseX = 5;
  layout.mouseY = 114 + 12 * 20;
  currentDir = "C:\\";
  testing_support::WriteHostFile(dir / "source.ppm", Ppm(640, 480));
  ASSERT_TRUE(testing_support::RunTool("cjpeg -outfile '" + (dir / "A.JPG") + "' '" + (dir / "source.ppm") + "'"));
  std::remove((dir / "source.ppm").c_str());
  DrawWholeScreen();
  ReadDirectoryList(0, "");  // A.JPG, LYV.CFG, VESA.DRV
  ASSERT_EQ(std::string(listState.current->name), "A.JPG");
  // The pointer rests below the entries.
  {
    Interrupter interrupter;
    Interrupter::afterRows = 5;
    Interrupter::mouseX = 20;  // over the second entry
    Interrupter::mouseY = 114 + 12 + 4;
    PreviewStep();
    EXPECT_EQ(Interrupter::calls, 5);
    EXPECT_EQ(PreviewState(), 5);
    EXPECT_EQ(listState.currentIndex, 1);
    EXPECT_TRUE(listState.markerMoved);
  }
  CancelPreview(2);
  EXPECT_EQ(PreviewState(), 0);
  EXPECT_FALSE(jpeg.ownFile);
  EXPECT_EQ(jpeg.workBuffer, nullptr);
  FreeDirectoryList();
  listState = ListState{};
  layout = LayoutState{};
}

// Whatever state a preview is left in, a cancel (or the end of the program)
// leaves no file open and gives back every buffer.
struct StopCase {
  const char* name;
  int atState;    // a key at the check before this state (6: run to the end)
  int afterRows;  // or after this many rows of blocks
  bool byExit;    // the program ends instead of a cancel
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name << " state " << c.atState << " rows " << c.afterRows << (c.byExit ? " exit" : "");
}

class PreviewRelease : public ::testing::TestWithParam<StopCase> {};

TEST_P(PreviewRelease, NothingHeldAfterACancel) {
  const StopCase& c = GetParam();
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  screen_test::PaletteLoaderInstalled paletteLoader;
  if (!testing_support::HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg is missing";
  screen_test::InstallInterfaceModes(dir, pc, true);
  options.USE_MOUSE = false;
  options.PREVIEW = true;
  run.defaultModeIndex = 1;
  run.inputBuffer = static_cast<uint8_t*>(dos::AllocateBytes(kInputBufferBytes));
  JpegInit(run.inputBuffer, kInputBufferBytes);
  OutputInit(run.inputBuffer);
  InitFormatChain();
  RegisterDecoders();
  listState = ListState{};
  layout = LayoutState{};
  currentDir = "C:\\";
  testing_support::WriteHostFile(dir / "source.ppm", Ppm(320, 240));
  ASSERT_TRUE(testing_support::RunTool("cjpeg -outfile '" + (dir / "A.JPG") + "' '" + (dir / "source.ppm") + "'"));
  // Progressive: the coefficient image is held from the first row to the release.
  ASSERT_TRUE(testing_support::RunTool("cjpeg -progressive -outfile '" + (dir / "P.JPG") + "' '" +
                                       (dir / "source.ppm") + "'"));
  std::remove((dir / "source.ppm").c_str());
  std::vector<uint8_t> pixels(64 * 64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 251);
  testing_support::WriteHostFile(dir / "A.GIF", gif_builder::SimpleGif(64, 64, pixels, true));
  DrawWholeScreen();
  ReadDirectoryList(0, "");
  for (int i = 0; i < listState.entryCount; ++i)
    if (std::string(c.name) == EntryAt(i)->name) MoveMarkerTo(i);
  ASSERT_EQ(std::string(listState.current->name), c.name);

  // The handle the next open gets, and the memory free, with nothing open.
  dos::Handle first = 0;
  ASSERT_EQ(dos::Open("C:\\LYV.CFG", dos::OpenMode::kRead, first), dos::kOk);
  dos::Close(first);
  const size_t freeBefore = dos::LargestFreeBytes();
  {
    Interrupter interrupter;
    Interrupter::atState = c.atState;
    Interrupter::afterRows = c.afterRows;
    for (int i = 0; i < 10 && PreviewPending() && !Interrupter::fired; ++i) PreviewStep();
    const int expectedState = c.afterRows >= 0 ? 5 : c.atState;
    EXPECT_EQ(PreviewState(), expectedState);
    if (expectedState >= 2 && expectedState <= 5) {
      EXPECT_TRUE(imageInput.fileOpen || jpeg.ownFile);
    }
    if (c.byExit)
      platform::RunExitProcedures();
    else
      CancelPreview(2);
    Interrupter::TakeKey();
  }
  EXPECT_EQ(PreviewState(), 0);
  EXPECT_FALSE(imageInput.fileOpen);
  EXPECT_FALSE(jpeg.ownFile);
  EXPECT_EQ(jpeg.workBuffer, nullptr);
  for (uint8_t* row : jpeg.jpegRows) EXPECT_EQ(row, nullptr);
  for (uint8_t* row : output.rowBuffers) EXPECT_EQ(row, nullptr);
  EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
  EXPECT_EQ(platform::memory::LargeBytesInUse(), 0u);
  dos::Handle again = 0;
  ASSERT_EQ(dos::Open("C:\\LYV.CFG", dos::OpenMode::kRead, again), dos::kOk);
  EXPECT_EQ(again, first);
  dos::Close(again);
  FreeDirectoryList();
  listState = ListState{};
  layout = LayoutState{};
}

INSTANTIATE_TEST_SUITE_P(
    EveryState, PreviewRelease,
    ::testing::Values(StopCase{"A.JPG", 1, -1, false}, StopCase{"A.JPG", 2, -1, false},
                      StopCase{"A.JPG", 3, -1, false}, StopCase{"A.JPG", 4, -1, false},
                      StopCase{"A.JPG", 5, -1, false}, StopCase{"A.JPG", -99, 3, false},
                      StopCase{"A.JPG", 6, -1, false}, StopCase{"A.JPG", -99, 3, true},
                      StopCase{"A.GIF", 1, -1, false}, StopCase{"A.GIF", 2, -1, false},
                      StopCase{"A.GIF", 3, -1, false}, StopCase{"A.GIF", 4, -1, false},
                      StopCase{"A.GIF", 5, -1, false}, StopCase{"A.GIF", 6, -1, false},
                      StopCase{"A.GIF", 5, -1, true}, StopCase{"P.JPG", 2, -1, false},
                      StopCase{"P.JPG", 3, -1, false}, StopCase{"P.JPG", 5, -1, false},
                      StopCase{"P.JPG", -99, 3, false}, StopCase{"P.JPG", 6, -1, false},
                      StopCase{"P.JPG", -99, 3, true}),
    [](const auto& info) {
      const StopCase& c = info.param;
      std::string name = std::string(c.name[0] == 'P' ? "Progressive" : c.name[2] == 'J' ? "Jpeg" : "Gif") + "State" + std::to_string(std::max(c.atState, 0));
      if (c.afterRows >= 0) name += "Rows" + std::to_string(c.afterRows);
      if (c.byExit) name += "ByExit";
      return name;
    });

}  // namespace
}  // namespace viewer
