// The output stage end to end: a fake decoder's row loop writes known rows
// through BeginOutput, RunRows and EndOutput, and a recording showRows keeps
// what the display would get. Also the choice of converter, the scaling
// arithmetic, and the refusals that must leave the memory as it was.
#include "viewer/output/output_pipeline.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/conventional_memory.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/converters.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/hq_palette.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

namespace dos = platform::dos;
using Bytes = std::vector<uint8_t>;

// Undoes the numbering of TrueRowLoop on a shown pixel, which must be in B, G, R order. Twelve
// bits are kept, so numbers up to 4095 can be told apart: row 300 is 0x12C, with 0x2C in R and 1
// in the high half of G.
int SourceRowOf(const Bytes& row, int x) { return row[3 * x + 2] | (row[3 * x + 1] >> 4) << 8; }
// The column has its low eight bits in B and the next four in the low half of G.
int SourceColumnOf(const Bytes& row, int x) { return row[3 * x] | (row[3 * x + 1] & 15) << 8; }

// A copy of one showRows call. n is the index of the last valid row, not a count, so n = 0 still
// means one row.
struct ShownGroup {
  uint16_t n = 0;
  std::vector<uint16_t> rowNumbers;  // all eight
  std::vector<Bytes> rows;           // rows 0..n, shownWidth pixels each
};

// What the fake loops delivered and what the display callback received, together with the
// callback's answer. A fresh Recorder lets the output stage run to its end.
struct Recorder {
  std::vector<ShownGroup> groups;
  uint32_t rowsDelivered = 0;
  uint32_t rowLimit = 200000;  // a loop that never ends fails instead of hanging
  bool answer = true;
};
// Global because the row loops and RecordRows are plain functions with no argument through which
// it could be passed.
Recorder recorder;

bool RecordRows(uint16_t n) {
  ShownGroup group;
  group.n = n;
  group.rowNumbers.assign(output.rowNumbers.begin(), output.rowNumbers.end());
  // The width after scaling or reduction times the converted pixel size; the source row may be
  // longer or shorter.
  const size_t bytes = size_t{output.shownWidth} * output.outBytesPerPixel;
  // The pixels are copied, since the same buffers take the next group as soon as this call
  // returns.
  for (int i = 0; i <= n; ++i)
    group.rows.emplace_back(output.rowBuffers[static_cast<size_t>(i)],
                            output.rowBuffers[static_cast<size_t>(i)] + bytes);
  recorder.groups.push_back(std::move(group));
  // False asks the output stage to stop decoding.
  return recorder.answer;
}

// Truecolor source rows that name their pixels: the column in B and the low
// half of G, the source row in R and the high half of G.
void TrueRowLoop() {
  // NextRow may set stopDecoding, so the flag is tested again before another row is written.
  // rowLimit ends the loop if the flag never comes, and the tests then see too many rows.
  while (!output.stopDecoding && recorder.rowsDelivered < recorder.rowLimit) {
    // sourceWidth is the width of the undecimated row; SetScaling replaces imageInfo.width by the
    // scaled one.
    for (uint32_t x = 0; x < output.sourceWidth; ++x) {
      // rowBuffer has to be read anew for each row, because the rows of a group go to different
      // buffers.
      uint8_t* p = output.rowBuffer + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>((x >> 8 & 15) | (recorder.rowsDelivered >> 8 & 15) << 4);
      p[2] = static_cast<uint8_t>(recorder.rowsDelivered);
    }
    // Counted only after the pixels have used it as their row number, so numbering starts at 0.
    ++recorder.rowsDelivered;
    NextRow();
  }
}

// Palette rows whose every index is the row number.
void PaletteRowLoop() {
  while (!output.stopDecoding && recorder.rowsDelivered < recorder.rowLimit) {
    // The index wraps after 255, so rows are unique only in images of up to 256 rows.
    std::fill(output.rowBuffer, output.rowBuffer + output.sourceWidth, static_cast<uint8_t>(recorder.rowsDelivered));
    ++recorder.rowsDelivered;
    NextRow();
  }
}

// A test describes an image with Image, may call SetScaling, and then either runs Decode or calls
// BeginOutput alone. The stage keeps its state in globals, so SetUp resets those along with the
// recorder, and table tests call it once more for each case.
class OutputPipeline : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  void SetUp() override {
    imageInfo = ImageInfo{};
    output = OutputState{};
    interfaceColours = InterfaceColours{};
    decodeSteps = DecodeSteps{};
    recorder = Recorder{};
    // Has to follow the reset of output, which would wipe the callback.
    output.showRows = RecordRows;
  }
  // Frees the buffers of tests that stop after BeginOutput or leave through an ASSERT. After a
  // test that has already ended the output, this second call does nothing harmful.
  void TearDown() override { EndOutput(); }
  static void Image(uint16_t width, uint16_t height, uint16_t colourCode, uint8_t mode) {
    imageInfo.width = width;
    imageInfo.height = height;
    imageInfo.colourCode = colourCode;
    // Codes up to 256 are palette sizes with one byte per pixel. Any other code than the two named
    // here gets 4 bytes, which covers 288 and also the invalid 300 of the refusal case.
    imageInfo.bytesPerPixel = colourCode <= 256 ? 1 : colourCode == kColourHicolor15 ? 2 : colourCode == 280 ? 3 : 4;
    imageInfo.bytesPerRow = uint32_t{width} * imageInfo.bytesPerPixel;
    imageInfo.outputMode = mode;
  }
  // BeginOutput, the fake row loop through runDecode, EndOutput.
  static bool Decode(void (*rowLoop)()) {
    // BeginOutput must come first: it sets decodeSteps.runDecode, which is called below. A refused
    // image returns before any row is delivered.
    if (!BeginOutput()) return false;
    decodeSteps.rowLoop = rowLoop;
    decodeSteps.runDecode();
    return EndOutput();
  }
};

// The expected calls for one image height; ns and firstNumbers have one element per call.
struct GroupCase {
  uint16_t height;
  bool rowsInOrder;
  std::vector<uint16_t> ns;             // n of every showRows call
  std::vector<uint16_t> firstNumbers;   // rowNumbers[0] of every call
};

// 17 rows make two full groups and one with a single row, so n is 7, 7, 0. Bottom-up with 10 rows,
// the second group is numbered 1, 0, 65535 and on downwards; the differences are taken in 16 bits,
// where a step down is 0xFFFF.
TEST_F(OutputPipeline, GroupsOfEightEndWithAPartialGroup) {
  const GroupCase cases[] = {
      {8, true, {7}, {0}},
      {10, true, {7, 1}, {0, 8}},
      {3, true, {2}, {0}},
      {17, true, {7, 7, 0}, {0, 8, 16}},
      // Bottom-up: the first group is numbered shownHeight - 1 downwards.
      {10, false, {7, 1}, {9, 1}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.height);
    SetUp();
    Image(4, c.height, 256, 3);
    imageInfo.rowsInOrder = c.rowsInOrder;
    ASSERT_TRUE(Decode(PaletteRowLoop));
    EXPECT_EQ(recorder.rowsDelivered, c.height);
    ASSERT_EQ(recorder.groups.size(), c.ns.size());
    for (size_t g = 0; g < c.ns.size(); ++g) {
      const ShownGroup& group = recorder.groups[g];
      EXPECT_EQ(group.n, c.ns[g]);
      EXPECT_EQ(group.rowNumbers[0], c.firstNumbers[g]);
      // A full set of eight numbers, one step apart, even in a partial group.
      for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(static_cast<uint16_t>(group.rowNumbers[i] - group.rowNumbers[i - 1]), c.rowsInOrder ? 1 : 0xFFFF);
      // The contents follow the decoding order in both directions; rowsInOrder changes only the
      // numbers given to the display.
      for (size_t i = 0; i <= group.n; ++i) EXPECT_EQ(group.rows[i], Bytes(4, static_cast<uint8_t>(g * 8 + i)));
    }
  }
}

TEST_F(OutputPipeline, BottomUpImageNumbersItsFirstGroupFromTheLastRow) {
  Image(2, 20, 256, 3);
  imageInfo.rowsInOrder = false;
  ASSERT_TRUE(Decode(PaletteRowLoop));
  ASSERT_FALSE(recorder.groups.empty());
  EXPECT_EQ(recorder.groups[0].rowNumbers, (std::vector<uint16_t>{19, 18, 17, 16, 15, 14, 13, 12}));
}

// The answer is looked at after a whole group, so exactly eight of the 100 rows are delivered. A
// stop asked for by the display is not a failure: Decode still returns true.
TEST_F(OutputPipeline, StopFromTheDisplayEndsTheLoopAfterTheGroup) {
  Image(2, 100, 256, 3);
  recorder.answer = false;
  ASSERT_TRUE(Decode(PaletteRowLoop));
  EXPECT_EQ(recorder.rowsDelivered, 8u);
  EXPECT_EQ(recorder.groups.size(), 1u);
}

// The image size, the limit given to SetScaling, and the size that must result.
struct ScalingCase {
  uint16_t width, height, maxWidth, maxHeight;
  uint16_t scaledWidth, scaledHeight;
};

// Sizes are cut, not rounded. 1000 x 700 in 320 x 200 counts as 1200 wide, and 700 * 320 / 1200 =
// 186.7 gives 186. 2000 x 2 in 640 x 480 would be 0.64 rows high and is raised to 1.
TEST_F(OutputPipeline, SetScalingFitsTheImageKeepingItsShape) {
  const ScalingCase cases[] = {
      {1024, 768, 640, 480, 640, 480},
      {1000, 400, 640, 480, 640, 256},
      // 320 x 200 widens by 6/5 before limiting.
      {640, 480, 320, 200, 320, 200},
      {640, 480, 320, 240, 320, 240},
      {400, 300, 320, 200, 320, 200},
      // ... and keeps heights in the same proportion (each pixel 6/5 as high).
      {1000, 700, 320, 200, 320, 186},
      {1000, 400, 320, 200, 320, 106},
      // A larger limit keeps the size.
      {100, 50, 640, 480, 100, 50},
      // Never a size of 0: a very flat or very narrow image, a one-row window.
      {2000, 2, 640, 480, 640, 1},
      {2, 2000, 640, 480, 1, 480},
      {300, 300, 640, 1, 1, 1},
  };
  for (const ScalingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight);
    SetUp();
    Image(c.width, c.height, 280, 5);
    SetScaling(c.maxWidth, c.maxHeight);
    EXPECT_TRUE(output.scalingOn);
    // From here on imageInfo carries the scaled size, and only sourceWidth and sourceHeight still
    // know the size of the decoded rows.
    EXPECT_EQ(imageInfo.width, c.scaledWidth);
    EXPECT_EQ(imageInfo.height, c.scaledHeight);
    EXPECT_EQ(output.shownWidth, c.scaledWidth);
    EXPECT_EQ(output.shownHeight, c.scaledHeight);
    EXPECT_EQ(output.sourceWidth, c.width);
    EXPECT_EQ(output.sourceHeight, c.height);
    // There is one step between neighbouring columns, hence at least one entry fewer than columns.
    EXPECT_GE(output.columnTable.size(), size_t{c.scaledWidth} - 1);
  }
}

// With nothing to leave out, the column table is all zeros, and shown row and column numbers equal
// the source ones.
TEST_F(OutputPipeline, LargerLimitSelectsEveryColumnAndRow) {
  Image(100, 50, 280, 5);
  SetScaling(640, 480);
  EXPECT_EQ(output.columnTable, std::vector<uint16_t>(100, 0));
  ASSERT_TRUE(Decode(TrueRowLoop));
  uint32_t shown = 0;
  // shown runs on across the groups, while i restarts at 0 in each.
  for (const ShownGroup& g : recorder.groups)
    for (size_t i = 0; i <= g.n; ++i, ++shown) {
      EXPECT_EQ(SourceRowOf(g.rows[i], 0), static_cast<int>(shown));
      for (int x = 0; x < 100; ++x) ASSERT_EQ(SourceColumnOf(g.rows[i], x), x);
    }
  EXPECT_EQ(shown, 50u);
}

// 1000 / 640 and 400 / 256 are both 1.5625, so neighbouring kept rows or columns lie 1 or 2 apart.
// A gap of 0 would be a repeated line, a gap of 3 an uneven spread.
TEST_F(OutputPipeline, ScaledImageKeepsEvenlySpreadRowsAndColumns) {
  Image(1000, 400, 280, 5);
  SetScaling(640, 480);
  ASSERT_TRUE(Decode(TrueRowLoop));
  EXPECT_EQ(recorder.rowsDelivered, 400u);
  std::vector<int> keptRows, keptColumns;
  for (const ShownGroup& g : recorder.groups)
    for (size_t i = 0; i <= g.n; ++i) keptRows.push_back(SourceRowOf(g.rows[i], 0));
  // One row is enough for the columns, as the test looks only at how a single row is thinned out.
  const Bytes& first = recorder.groups[0].rows[0];
  for (int x = 0; x < 640; ++x) keptColumns.push_back(SourceColumnOf(first, x));
  ASSERT_EQ(keptRows.size(), 256u);
  EXPECT_EQ(keptColumns.front(), 0);
  for (size_t i = 1; i < keptRows.size(); ++i) {
    EXPECT_GT(keptRows[i], keptRows[i - 1]);
    EXPECT_LE(keptRows[i] - keptRows[i - 1], 2);
  }
  for (size_t i = 1; i < keptColumns.size(); ++i) {
    EXPECT_GT(keptColumns[i], keptColumns[i - 1]);
    EXPECT_LE(keptColumns[i] - keptColumns[i - 1], 2);
  }
  // The last kept column still has to lie within the source row.
  EXPECT_LT(keptColumns.back(), 1000);
}

TEST_F(OutputPipeline, FlatImageFittedToTheScreenEndsAfterItsOneRow) {
  Image(2000, 2, 280, 5);
  SetScaling(640, 480);
  ASSERT_TRUE(Decode(TrueRowLoop));
  // Reaching the limit would mean that the stage never set stopDecoding.
  EXPECT_LT(recorder.rowsDelivered, recorder.rowLimit);
  ASSERT_EQ(recorder.groups.size(), 1u);
  EXPECT_EQ(recorder.groups[0].n, 0);
}

// One shown row out of many is a real one, the last, not a row the
// accumulator never reached; one column is the first.
TEST_F(OutputPipeline, ASingleShownRowOrColumnIsTheLastOfTheSource) {
  Image(4000, 6, 280, 5);
  SetScaling(640, 480);
  ASSERT_TRUE(Decode(TrueRowLoop));
  ASSERT_EQ(output.shownHeight, 1);
  ASSERT_EQ(recorder.groups.size(), 1u);
  ASSERT_EQ(recorder.groups[0].n, 0);
  EXPECT_EQ(SourceRowOf(recorder.groups[0].rows[0], 0), 5);
  // Only the recorder is renewed. The scaling of the first image is replaced by the second
  // SetScaling call, and Decode has already ended the first output.
  recorder = Recorder{};
  Image(6, 4000, 280, 5);
  SetScaling(640, 480);
  ASSERT_TRUE(Decode(TrueRowLoop));
  ASSERT_EQ(output.shownWidth, 1);
  ASSERT_FALSE(recorder.groups.empty());
  // 6 * 480 / 4000 is 0.72, raised to one column, which is column 0 of the source.
  EXPECT_EQ(SourceColumnOf(recorder.groups[0].rows[0], 0), 0);
}

struct PreviewGroupCase {
  uint16_t height;
  std::vector<uint16_t> ns;
};

// By 4, the eight rows of a group give two output rows, one from buffers 0 to 3 and one from 4 to
// 7. A started band counts: 5 rows give n = 1 in one group, and 12 rows give 1 and then 0.
TEST_F(OutputPipeline, QuarterPreviewYieldsOneOrTwoRowsPerGroup) {
  const PreviewGroupCase cases[] = {
      {3, {0}}, {4, {0}}, {5, {1}}, {7, {1}}, {8, {1}}, {12, {1, 0}}, {13, {1, 1}},
  };
  for (const PreviewGroupCase& c : cases) {
    SCOPED_TRACE(c.height);
    SetUp();
    Image(8, c.height, 256, 6);
    ASSERT_TRUE(Decode(PaletteRowLoop));
    EXPECT_EQ(output.bandLast, 1);
    // Rounded up, so 13 rows show as 4.
    EXPECT_EQ(output.shownHeight, (c.height + 3) / 4);
    std::vector<uint16_t> ns;
    for (const ShownGroup& g : recorder.groups) ns.push_back(g.n);
    EXPECT_EQ(ns, c.ns);
  }
}

// Mode 0 reduces by 8 and mode 6 by 4, both rounding up: 17 columns become 3 or 5, 9 rows become 2
// or 3. bandLast is the index of the last output row a full group yields.
TEST_F(OutputPipeline, PreviewSizesAndBands) {
  Image(17, 9, 280, 0);
  ASSERT_TRUE(BeginOutput());
  EXPECT_EQ(output.bandLast, 0);
  EXPECT_EQ(output.shownWidth, 3);
  EXPECT_EQ(output.shownHeight, 2);
  // Gives the first set of buffers back before BeginOutput allocates another.
  EndOutput();
  Image(17, 9, 280, 6);
  ASSERT_TRUE(BeginOutput());
  EXPECT_EQ(output.bandLast, 1);
  EXPECT_EQ(output.shownWidth, 5);
  EXPECT_EQ(output.shownHeight, 3);
}

// Inputs first, then the expected result. For a refused combination only modeAfter is compared;
// the zeros and nullptr are never looked at.
struct ChoiceCase {
  uint8_t mode;
  uint16_t colourCode;
  bool hicolor15, byteOrderBgr, hicolorDither;
  bool accepted;
  uint16_t displayColours, outBytesPerPixel;
  StageProc convert;
  uint8_t modeAfter;
};

// Mode 4 takes no palette images at all. Modes 7 and 8 keep palettes of up to 16 colours; for
// anything larger BeginOutput rewrites outputMode to 1, which is what modeAfter shows.
TEST_F(OutputPipeline, BeginOutputChoosesTheConverterForModeAndColours) {
  const ChoiceCase cases[] = {
      {5, 256, false, true, true, true, 280, 3, PaletteToBgr, 5},
      {5, 256, false, false, true, true, 280, 3, PaletteToRgb, 5},
      {5, 271, false, true, true, true, 280, 3, HicolorToBgr, 5},
      {5, 271, false, false, true, true, 280, 3, HicolorToRgb, 5},
      {5, 280, false, true, true, true, 280, 3, TrueToBgr, 5},
      {5, 288, false, false, true, true, 280, 3, TrueToRgb, 5},
      {4, 256, true, true, true, false, 0, 0, nullptr, 4},
      {4, 16, false, true, true, false, 0, 0, nullptr, 4},
      {4, 271, true, true, true, true, 271, 2, KeepPixels, 4},
      {4, 280, true, true, true, true, 271, 2, TrueToHicolor15Dither, 4},
      {4, 280, true, true, false, true, 271, 2, TrueToHicolor15, 4},
      {4, 271, false, true, true, true, 272, 2, Hicolor15To16, 4},
      {4, 288, false, true, true, true, 272, 2, TrueToHicolor16Dither, 4},
      {4, 280, false, true, false, true, 272, 2, TrueToHicolor16, 4},
      {2, 256, false, true, true, true, 256, 1, KeepPixels, 2},
      {2, 271, false, true, true, true, 256, 1, HicolorToGrey256, 2},
      {2, 280, false, true, true, true, 256, 1, TrueToGrey256, 2},
      {3, 16, false, true, true, true, 256, 1, KeepPixels, 3},
      {3, 271, false, true, true, true, 256, 1, HicolorTo332, 3},
      {3, 288, false, true, true, true, 256, 1, TrueTo332, 3},
      {11, 256, false, true, true, true, 256, 1, KeepPixels, 11},
      {11, 271, false, true, true, true, 256, 1, HicolorTo332, 11},  // no companion file
      {11, 280, false, true, true, true, 256, 1, TrueTo332, 11},
      {1, 256, false, true, true, true, 16, 1, PaletteToGrey16, 1},
      {1, 271, false, true, true, true, 16, 1, HicolorToGrey16, 1},
      {1, 280, false, true, true, true, 16, 1, TrueToGrey16, 1},
      {0, 200, false, true, true, true, 16, 1, PaletteToPreview8, 0},
      {0, 271, false, true, true, true, 16, 1, HicolorToPreview8, 0},
      {0, 288, false, true, true, true, 16, 1, TrueToPreview8, 0},
      {6, 2, false, true, true, true, 16, 1, PaletteToPreview4, 6},
      {6, 271, false, true, true, true, 16, 1, HicolorToPreview4, 6},
      {6, 280, false, true, true, true, 16, 1, TrueToPreview4, 6},
      // A 16-colour display keeps palettes of up to 16 colours ...
      {7, 16, false, true, true, true, 16, 1, KeepPixels, 7},
      {8, 4, false, true, true, true, 16, 1, KeepPixels, 8},
      // ... and shows everything else in 16 greys.
      {8, 17, false, true, true, true, 16, 1, PaletteToGrey16, 1},
      {7, 271, false, true, true, true, 16, 1, HicolorToGrey16, 1},
      {8, 280, false, true, true, true, 16, 1, TrueToGrey16, 1},
      {9, 256, false, true, true, false, 0, 0, nullptr, 9},
      {10, 280, false, true, true, false, 0, 0, nullptr, 10},
      {12, 256, false, true, true, false, 0, 0, nullptr, 12},
      {5, 300, false, true, true, false, 0, 0, nullptr, 5},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " colours " << c.colourCode);
    SetUp();
    Image(10, 10, c.colourCode, c.mode);
    // Set after SetUp, which resets output, and before BeginOutput, which reads them.
    output.hicolor15 = c.hicolor15;
    output.byteOrderBgr = c.byteOrderBgr;
    output.hicolorDither = c.hicolorDither;
    // Taken anew for each case, so a leak is reported under the combination that caused it.
    const uint32_t freeBefore = dos::LargestFreeBytes();
    ASSERT_EQ(BeginOutput(), c.accepted);
    EXPECT_EQ(imageInfo.outputMode, c.modeAfter);
    if (!c.accepted) {
      EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
      // A refusal must not leave pointers behind either, or a later EndOutput could free them.
      for (uint8_t* buffer : output.rowBuffers) EXPECT_EQ(buffer, nullptr);
      continue;
    }
    EXPECT_EQ(output.displayColours, c.displayColours);
    EXPECT_EQ(output.outBytesPerPixel, c.outBytesPerPixel);
    EXPECT_EQ(output.convertRows, c.convert);
    EXPECT_EQ(decodeSteps.runDecode, RunRows);
    for (uint8_t* buffer : output.rowBuffers) EXPECT_NE(buffer, nullptr);
    EndOutput();
    EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
  }
}

// Rows are converted in place, so a buffer must hold both forms. 1000 palette pixels grow from
// 1000 to 3000 bytes; 1000 pixels of 4 bytes shrink to 2000 but still need 4000.
TEST_F(OutputPipeline, BuffersHoldTheLongerOfSourceAndConvertedRow) {
  Image(1000, 4, 256, 5);
  ASSERT_TRUE(BeginOutput());
  EXPECT_EQ(output.outBytesPerRow, 3000u);
  EXPECT_EQ(output.rowBufferBytes, 3000u);
  EndOutput();
  Image(1000, 4, 288, 4);
  ASSERT_TRUE(BeginOutput());
  EXPECT_EQ(output.outBytesPerRow, 2000u);
  EXPECT_EQ(output.rowBufferBytes, 4000u);
}

// Three ways to be refused: the source row is too long, the converted row is too long, or memory
// runs out halfway. The free memory is compared after each of them.
TEST_F(OutputPipeline, RefusalsLeaveNothingAllocated) {
  const uint32_t freeBefore = dos::LargestFreeBytes();
  // Rows longer than the input buffer: 21843 truecolor pixels are 65529 bytes.
  Image(21843, 4, 280, 5);
  EXPECT_FALSE(BeginOutput());
  EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
  // One pixel less makes 65526 bytes, which fit, so the limit lies between these two widths.
  Image(21842, 4, 280, 5);
  EXPECT_TRUE(BeginOutput());
  EndOutput();
  // A palette image converted to truecolor rows of more than 65528 bytes.
  Image(30000, 4, 256, 5);
  EXPECT_FALSE(BeginOutput());
  EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
  // Memory for only some of the eight buffers.
  void* hog = dos::AllocateBytes(freeBefore - 5 * 4000);
  ASSERT_NE(hog, nullptr);
  // Measured again with the block in place, as that is the state the refusal must restore.
  const uint32_t freeShort = dos::LargestFreeBytes();
  Image(4000, 4, 256, 3);
  EXPECT_FALSE(BeginOutput());
  EXPECT_EQ(dos::LargestFreeBytes(), freeShort);
  for (uint8_t* buffer : output.rowBuffers) EXPECT_EQ(buffer, nullptr);
  dos::FreeBytes(hog);
}

bool hookRan = false;
// Toggles instead of setting true: a second run would turn the flag back to false and be noticed.
void CountHook() { hookRan = !hookRan; }

TEST_F(OutputPipeline, EndOutputRunsTheHookOnceAndFreesTheBuffers) {
  const uint32_t freeBefore = dos::LargestFreeBytes();
  Image(64, 4, 256, 3);
  ASSERT_TRUE(BeginOutput());
  EXPECT_LT(dos::LargestFreeBytes(), freeBefore);
  hookRan = false;
  output.endHook = CountHook;
  EXPECT_TRUE(EndOutput());
  EXPECT_TRUE(hookRan);
  // Ending twice is allowed and still reports success; TearDown depends on this.
  EXPECT_TRUE(EndOutput());
  EXPECT_TRUE(hookRan);  // not run a second time
  EXPECT_EQ(dos::LargestFreeBytes(), freeBefore);
}

// The count text follows colourCode, with 271 giving 32K (2 to the 15th) and both 280 and 288
// giving 16M. The letter follows isGrey alone, so 288 can be grey.
TEST_F(OutputPipeline, BeginOutputEmptiesTheInputAndPreparesTheTexts) {
  struct TextCase {
    uint16_t colourCode;
    bool isGrey;
    const char* count;
    char letter;
  };
  const TextCase cases[] = {
      {2, true, "2", 'g'}, {256, false, "256", 'c'}, {271, false, "32K", 'c'}, {280, false, "16M", 'c'},
      {288, true, "16M", 'g'},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.colourCode);
    SetUp();
    Image(8, 8, c.colourCode, 5);
    imageInfo.isGrey = c.isGrey;
    // Values of a partly read buffer, so the test sees BeginOutput change them.
    imageInput.inputPos = 5;
    imageInput.inputFill = 9;
    ASSERT_TRUE(BeginOutput());
    EXPECT_EQ(output.colourCountText, c.count);
    EXPECT_EQ(output.colourLetter, c.letter);
    // Position and fill both at the buffer's end mean that no byte is left, and nothing of an
    // earlier image can be read as part of this one.
    EXPECT_EQ(imageInput.inputPos, kInputBufferBytes);
    EXPECT_EQ(imageInput.inputFill, kInputBufferBytes);
    // BeginOutput does not choose the text colours for a truecolor display.
    EXPECT_EQ(interfaceColours.drawColour, 0u);
    EndOutput();
  }
}

// 200 div 4 = 50 shows the image's palette reduced to 6 bits. In the 16-grey modes the image
// palette is replaced by the grey one, whose entry 1 is 4.
TEST_F(OutputPipeline, PaletteBecomesTheDisplayPaletteWhenItFits) {
  struct PaletteCase {
    uint8_t mode;
    uint16_t colourCode;
    uint8_t entry1Red;  // red of entry 1 after BeginOutput; the image has 200
  };
  const PaletteCase cases[] = {
      {3, 16, 50},   // 6-bit
      {8, 16, 50},
      {5, 16, 200},  // truecolor display: the 8-bit palette feeds the converter
      {1, 16, 4},    // 16 greys: the grey palette stays as built
      {6, 256, 4},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode});
    SetUp();
    Image(8, 8, c.colourCode, c.mode);
    for (int i = 0; i < 256 * 3; ++i) imageInfo.palette[static_cast<size_t>(i)] = 200;
    ASSERT_TRUE(BeginOutput());
    EXPECT_EQ(imageInfo.palette[3], c.entry1Red);
    EndOutput();
  }
}

TEST_F(OutputPipeline, RawRowsAreReadFromTheImageFile) {
  std::string raw;
  // Row y is filled with y + 1, which makes the last row of twelve 12.
  for (int y = 0; y < 12; ++y) raw += std::string(5, static_cast<char>(y + 1));
  testing_support::WriteHostFile(dir / "RAW.BIN", raw);
  void* input = dos::AllocateBytes(kInputBufferBytes);
  ASSERT_NE(input, nullptr);
  // The input buffer belongs to the test and must be handed over before ReadRows can fill it.
  ASSERT_TRUE(OutputInit(static_cast<uint8_t*>(input)));
  ASSERT_TRUE(OpenImageFile("C:\\RAW.BIN"));
  Image(5, 12, 256, 3);
  // ReadRows is itself a row loop, so it takes the place of the fake ones.
  ASSERT_TRUE(Decode(ReadRows));
  CloseImageFile();
  ASSERT_EQ(recorder.groups.size(), 2u);
  // Twelve rows are a group of eight and one of four.
  EXPECT_EQ(recorder.groups[1].n, 3);
  EXPECT_EQ(recorder.groups[0].rows[0], Bytes(5, 1));
  EXPECT_EQ(recorder.groups[1].rows[3], Bytes(5, 12));
  // Takes the pointer back before the memory under it is freed.
  OutputInit(nullptr);
  dos::FreeBytes(input);
}

// A file much shorter than its header says: the rows end with the data
// instead of running on to the last row with stale bytes.
TEST_F(OutputPipeline, RawRowsEndWithTheData) {
  std::string raw;
  for (int y = 0; y < 10; ++y) raw += std::string(5, static_cast<char>(y + 1));
  // Two bytes of an eleventh row follow the ten full ones. The incomplete row must not be shown.
  testing_support::WriteHostFile(dir / "RAW.BIN", raw + "xy");
  void* input = dos::AllocateBytes(kInputBufferBytes);
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(OutputInit(static_cast<uint8_t*>(input)));
  ASSERT_TRUE(OpenImageFile("C:\\RAW.BIN"));
  // A height of 60000 would give 7500 groups if the loop went by the header.
  Image(5, 60000, 256, 3);
  // Running out of data ends the image early but is not reported as a failure; the partial second
  // group still reaches the display.
  ASSERT_TRUE(Decode(ReadRows));
  CloseImageFile();
  ASSERT_EQ(recorder.groups.size(), 2u);
  EXPECT_EQ(recorder.groups[1].n, 1);  // rows 8 and 9: indices 0 and 1
  EXPECT_EQ(recorder.groups[1].rows[1], Bytes(5, 10));
  OutputInit(nullptr);
  dos::FreeBytes(input);
}

}  // namespace
}  // namespace viewer
