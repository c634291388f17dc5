// The JPEG file layer: the start of image, the marker rules of both header
// passes, the frame limits and samplings, the table segments and the scan
// header.
#include "viewer/jpeg/jpeg_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/decoder_fixture.h"
#include "support/test_support.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/startup/run_state.h"
#include "jpeg_test_builder.h"

namespace viewer {
namespace {

using namespace jpeg_test;
using testing_support::WriteHostFile;

// The tables and scan header every minimal stream ends with.
std::string Tables() { return Dqt(0, Flat(1)) + Dqt(1, Flat(1)) + Dht(0, 0, DcDef()) + Dht(1, 0, AcDef()); }
// One component with DC and AC table 0. The two zero bytes merely stand in the place of
// entropy-coded data; the tests here go no further than the scan header.
std::string GreyScan() { return Sos({{1, 0x00}}) + Bytes({0x00, 0x00}) + Eoi(); }
std::string ColourScan() { return Sos({{1, 0x00}, {2, 0x00}, {3, 0x00}}) + Bytes({0x00, 0x00}) + Eoi(); }
// The size is only written into the frame header and the data doesn't grow with it, so even a
// 21842 x 65500 file stays tiny.
std::string GreyFile(int width = 16, int height = 8) {
  return Soi() + Tables() + Sof(0xC0, width, height, Grey()) + GreyScan();
}

// Each helper writes a stream to disk, runs one or both passes over it and closes it again. The
// global `jpeg` keeps what was parsed, and the tests inspect it after the helper has returned.
class JpegStream : public testing_support::DecoderFixture {
 protected:

  void SetUp() override { JpegInit(buffer.data(), kInputBufferBytes); }

  // A void function of its own because ASSERT_EQ returns without a value and so can't stand in the
  // helpers that return a code.
  void Open(const std::string& contents) {
    WriteHostFile(dir / "T.JPG", contents);
    JpegOpen("C:\\T.JPG");
    ASSERT_EQ(jpeg.jpegError, kJpegOk);
  }
  uint16_t ReadHeaders(const std::string& contents) {
    Open(contents);
    JpegReadHeaders();
    // Saved before JpegClose, so that the result is that of the pass and not of closing.
    const uint16_t result = jpeg.jpegError;
    JpegClose();
    return result;
  }
  // The information pass, on a freshly opened file, so it doesn't depend on where the decoding
  // pass stopped.
  uint16_t ScanHeaders(const std::string& contents) {
    Open(contents);
    JpegScanHeaders();
    const uint16_t result = jpeg.jpegError;
    JpegClose();
    return result;
  }
  // Both header passes, then the scan header when the decoding pass succeeded.
  uint16_t StartScan(const std::string& contents) {
    Open(contents);
    JpegReadHeaders();
    // After a failed header pass the scan header isn't tried, and the returned code is the one of
    // that pass.
    if (jpeg.jpegError == kJpegOk) JpegStartScan();
    const uint16_t result = jpeg.jpegError;
    JpegClose();
    return result;
  }
};

// Expected codes as the tables use them: 0 is success, 1 no start of image found, 2 a marker in a
// place where it may not be, 3 a kind of file that is refused, 4 data that ends too early.
struct PassCase {
  const char* name;
  std::string contents;
  uint16_t decoding;     // JpegReadHeaders
  uint16_t information;  // JpegScanHeaders
};

// The passes agree on all these streams but the two with a DAC segment in front of the scan, which
// the decoding pass refuses and the information pass lets through.
TEST_F(JpegStream, MarkerRulesOfBothPasses) {
  const std::string tables = Tables();
  // A valid baseline frame that the cases put in unusual places or cut short; its first 7 bytes
  // end after the height, in front of the width.
  const std::string frame = Sof(0xC0, 16, 8, Grey());
  // The search for the start skips other bytes but gives up at the first FF run that D8 doesn't
  // follow: 128 bytes of x are fine, FF E0 is not. In the run case substr(1) drops the FF of SOI,
  // so D8 follows three other FFs. The DHP case uses substr(4) to strip the frame's marker and
  // length before Segment adds new ones. The EF segment carries FF D9 as payload, which would end
  // the file early if segments were searched instead of skipped by their length.
  const std::vector<PassCase> cases = {
      {"plain grey", GreyFile(), 0, 0},
      {"extended sequential", Soi() + tables + Sof(0xC1, 16, 8, Grey()) + GreyScan(), 0, 0},
      {"128 bytes in front", std::string(128, 'x') + GreyFile(), 0, 0},
      {"a run of FF before D8", std::string(100, 'x') + Bytes({0xFF, 0xFF, 0xFF}) + GreyFile().substr(1), 0, 0},
      {"start beyond 2048 bytes", std::string(2048, 'x') + GreyFile(), 1, 1},
      {"FF not followed by D8", Bytes({0xFF, 0xE0}) + GreyFile(), 1, 1},
      {"empty file", "", 4, 4},
      {"progressive", Soi() + tables + Sof(0xC2, 16, 8, Grey()) + GreyScan(), 0, 0},
      {"progressive colour", Soi() + tables + Sof(0xC2, 16, 8, Colour(0x22)) + GreyScan(), 0, 0},
      {"progressive 12-bit", Soi() + tables + Sof(0xC2, 16, 8, Grey(), 12) + GreyScan(), 3, 3},
      {"extended 12-bit", Soi() + tables + Sof(0xC1, 16, 8, Grey(), 12) + GreyScan(), 3, 3},
      {"progressive two components",
       Soi() + tables + Sof(0xC2, 16, 8, {{1, 0x11, 0}, {2, 0x11, 0}}) + GreyScan(), 3, 3},
      {"progressive four components",
       Soi() + tables + Sof(0xC2, 16, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}}) + GreyScan(),
       3, 3},
      {"progressive 1x2 luminance", Soi() + tables + Sof(0xC2, 16, 8, Colour(0x12)) + GreyScan(), 3, 3},
      {"arithmetic progressive", Soi() + tables + Sof(0xCA, 16, 8, Grey()) + GreyScan(), 3, 3},
      {"DAC after a progressive frame",
       Soi() + tables + Sof(0xC2, 16, 8, Grey()) + Segment(0xCC, Bytes({0x00, 0x11})) + GreyScan(), 3, 0},
      {"hierarchical behind DHP",
       Soi() + tables + Segment(0xDE, Sof(0xC0, 16, 8, Grey()).substr(4)) + Sof(0xC6, 16, 8, Grey()) + GreyScan(),
       3, 3},
      {"lossless", Soi() + tables + Sof(0xC3, 16, 8, Grey()) + GreyScan(), 3, 3},
      {"arithmetic", Soi() + tables + Sof(0xC9, 16, 8, Grey()) + GreyScan(), 3, 3},
      {"hierarchical", Soi() + tables + Sof(0xC5, 16, 8, Grey()) + GreyScan(), 3, 3},
      {"DAC before the frame", Soi() + Segment(0xCC, Bytes({0x00, 0x11})) + tables + frame + GreyScan(), 3, 0},
      {"EOI before the scan", Soi() + tables + frame + Eoi() + GreyScan(), 2, 2},
      {"second SOI", Soi() + tables + Soi() + frame + GreyScan(), 2, 2},
      {"JPG marker", Soi() + Bytes({0xFF, 0xC8}) + frame + GreyScan(), 2, 2},
      {"TEM, RST and fill bytes do nothing",
       Soi() + Bytes({0xFF, 0x01, 0xFF, 0xD3, 0xFF, 0xFF}) + tables + frame + GreyScan(), 0, 0},
      {"APP, COM and unknown segments are skipped",
       Soi() + Segment(0xE0, "JFIF" + Bytes({0, 1, 2, 0, 0, 1, 0, 1, 0, 0})) + Segment(0xFE, "note") +
           Segment(0xEF, Bytes({0xFF, 0xD9})) + tables + frame + GreyScan(),
       0, 0},
      {"scan before any frame", Soi() + tables + GreyScan(), 3, 3},
      {"truncated segment", Soi() + tables + frame.substr(0, 7), 4, 4},
      {"no scan at all", Soi() + tables + frame, 4, 4},
  };
  for (const auto& c : cases) {
    // Each pass gets its own copy of the stream from the first byte.
    EXPECT_EQ(ReadHeaders(c.contents), c.decoding) << c.name;
    EXPECT_EQ(ScanHeaders(c.contents), c.information) << c.name;
  }
}

TEST_F(JpegStream, FrameLimitsAndSamplings) {
  // Widths up to 21842 pass. Three components need 1x1 chroma, and luminance of 1x2, 2x3, 3x1 or
  // 4x2 is refused; grey must be 1x1. The case that is one byte too long appends an x inside the
  // segment, so that its length no longer fits the component count. Quantisation table numbers end
  // at 3.
  const std::vector<PassCase> cases = {
      {"width 4000", GreyFile(4000, 8), 0, 0},
      {"width 4001", GreyFile(4001, 8), 0, 0},
      {"width 21842: the widest truecolor row", GreyFile(21842, 8), 0, 0},
      {"width 21843", GreyFile(21843, 8), 3, 3},
      {"width 65500", GreyFile(65500, 65500), 3, 3},
      {"width 0", GreyFile(0, 8), 3, 3},
      {"height 0", GreyFile(16, 0), 3, 3},
      {"12-bit samples", Soi() + Tables() + Sof(0xC0, 16, 8, Grey(), 12) + GreyScan(), 3, 3},
      {"two components", Soi() + Tables() + Sof(0xC0, 16, 8, {{1, 0x11, 0}, {2, 0x11, 0}}) + GreyScan(), 3, 3},
      {"four components",
       Soi() + Tables() + Sof(0xC0, 16, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}}) + GreyScan(),
       3, 3},
      {"length one byte long",
       Soi() + Tables() + Segment(0xC0, Sof(0xC0, 16, 8, Grey()).substr(4) + "x") + GreyScan(), 3, 3},
      {"grey 2x2", Soi() + Tables() + Sof(0xC0, 16, 8, {{1, 0x22, 0}}) + GreyScan(), 3, 3},
      {"colour 2x2 chroma",
       Soi() + Tables() + Sof(0xC0, 16, 8, {{1, 0x22, 0}, {2, 0x22, 1}, {3, 0x11, 1}}) + ColourScan(), 3, 3},
      {"colour 1x2 luminance", Soi() + Tables() + Sof(0xC0, 16, 8, Colour(0x12)) + ColourScan(), 3, 3},
      {"colour 2x3 luminance", Soi() + Tables() + Sof(0xC0, 16, 8, Colour(0x23)) + ColourScan(), 3, 3},
      {"colour 3x1 luminance", Soi() + Tables() + Sof(0xC0, 16, 8, Colour(0x31)) + ColourScan(), 3, 3},
      {"colour 4x2 luminance", Soi() + Tables() + Sof(0xC0, 16, 8, Colour(0x42)) + ColourScan(), 3, 3},
      {"quantisation table 4", Soi() + Tables() + Sof(0xC0, 16, 8, {{1, 0x11, 4}}) + GreyScan(), 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHeaders(c.contents), c.decoding) << c.name;
    EXPECT_EQ(ScanHeaders(c.contents), c.information) << c.name;
  }
}

// The width limit is the widest truecolor row of the output stage; what is
// wider is refused for its width, whatever its height.
TEST_F(JpegStream, WidthsPastTheWidestRowAreRefusedForTheirWidth) {
  // With 65500 rows the width must still be the reason that is recorded.
  for (int height : {8, 65500}) {
    EXPECT_EQ(ReadHeaders(GreyFile(21843, height)), kJpegUnsupported) << height;
    EXPECT_EQ(jpeg.refusal, kRefusedWidth) << height;
  }
  // The same height passes once the row is one pixel narrower, so the height alone isn't what is
  // refused.
  EXPECT_EQ(ReadHeaders(GreyFile(21842, 65500)), kJpegOk);
  EXPECT_EQ(jpeg.jpegWidth, 21842);
}

TEST_F(JpegStream, FrameGeometry) {
  struct Case {
    std::vector<FrameComponent> components;
    int width;
    // The code the decoder gives the layout: 0 for grey, 1 for 2x1, 2 for 2x2 and 3 for 1x1
    // colour.
    uint8_t sampling;
    uint16_t mcusPerRow, blocksPerRow, rowsPerMcuRow;
  };
  // Widths round up to whole MCUs. At 2x2, 17 pixels give (17 + 15) / 16 = 2 MCUs and so 4
  // luminance blocks, while at 1x1 they give (17 + 7) / 8 = 3. The widest row, 21842, becomes 1366
  // MCUs and 2732 blocks at 2x2.
  const std::vector<Case> cases = {
      {Grey(), 17, 0, 3, 3, 8},
      {Colour(0x11), 17, 3, 3, 3, 8},
      {Colour(0x21), 17, 1, 2, 4, 8},
      {Colour(0x22), 17, 2, 2, 4, 16},
      {Colour(0x11), 21842, 3, 2731, 2731, 8},
      {Colour(0x22), 4000, 2, 250, 500, 16},
      {Colour(0x22), 21842, 2, 1366, 2732, 16},
  };
  for (const auto& c : cases) {
    // The colour scan also follows the grey frame: JpegReadHeaders doesn't compare the scan's
    // components with the frame, which is left to JpegStartScan.
    ASSERT_EQ(ReadHeaders(Soi() + Tables() + Sof(0xC0, c.width, 20, c.components) + ColourScan()), 0);
    EXPECT_EQ(jpeg.jpegWidth, c.width);
    EXPECT_EQ(jpeg.jpegHeight, 20);
    EXPECT_EQ(jpeg.jpegComponents, c.components.size());
    EXPECT_EQ(jpeg.jpegSampling, c.sampling) << c.width;
    EXPECT_EQ(jpeg.mcusPerRow, c.mcusPerRow) << int(c.sampling);
    EXPECT_EQ(jpeg.blocksPerRow, c.blocksPerRow) << int(c.sampling);
    EXPECT_EQ(jpeg.rowsPerMcuRow, c.rowsPerMcuRow) << int(c.sampling);
  }
  // These look at the state the last case left behind, a 2x2 colour frame.
  EXPECT_EQ(jpeg.frameComponents[0].h, 2);
  EXPECT_EQ(jpeg.frameComponents[0].v, 2);
  EXPECT_EQ(jpeg.frameComponents[2].identifier, 3);
  EXPECT_EQ(jpeg.frameComponents[2].quantTable, 1);
}

TEST_F(JpegStream, QuantisationTablesAreScaledForTheTransform) {
  const auto& scale = JpegScaleFactors();
  // The factors are in zigzag order, as the tables are in the file: index 2 is the first entry of
  // the second row and index 4 the one at row 1, column 1, which has 1.387 squared times 16384 =
  // 31521.
  const std::vector<uint16_t> first = {16384, 22725, 22725, 21407, 31521, 21407};
  EXPECT_EQ(std::vector<uint16_t>(scale.begin(), scale.begin() + 6), first);
  EXPECT_EQ(scale[63], 1247);  // 16384 * 2 * cos(7 pi / 16)^2

  // Table 3 is built from ones with two other values, so that position, scaling and rounding can
  // each be told apart.
  std::array<int, 64> values = Flat(1);
  values[1] = 16;
  values[63] = 255;
  // Table 2 with 16-bit entries: 1000 at position 0.
  std::string wide = Bytes({0x12});
  // The high half of the leading byte 0x12 chooses 16-bit entries, the low half table 2.
  for (int k = 0; k < 64; ++k) wide += Word(k == 0 ? 1000 : 2);
  // Tables() defines tables 0 and 1 in the same stream, hence the use of 2 and 3 for the values
  // under test.
  ASSERT_EQ(ReadHeaders(Soi() + Dqt(3, values) + Segment(0xDB, wide) + Tables() + Sof(0xC0, 8, 8, Grey()) +
                        GreyScan()),
            0);
  // (16 * 22725 + 2048) / 4096 = 89.27, cut to 89.
  EXPECT_EQ(jpeg.quantTables[3][1], 89);
  // A value of 1 gives (16384 + 2048) / 4096 = 4.5, cut to 4: the results keep two fractional
  // bits.
  EXPECT_EQ(jpeg.quantTables[3][0], 4);
  EXPECT_EQ(jpeg.quantTables[3][63], (255 * 1247 + 2048) / 4096);
  EXPECT_EQ(jpeg.quantTables[2][0], (1000 * 16384 + 2048) / 4096);
  EXPECT_EQ(jpeg.quantTables[2][4], (2 * 31521 + 2048) / 4096);

  // A table number above 3 ends the segment: the table behind it is not read.
  std::string bad = Bytes({0x04}) + std::string(64, '\x09') + Bytes({0x03}) + std::string(64, '\x09');
  // Had the second table in the segment been read, its nines would make entry 1 of table 3 equal
  // to 50. The 89 comes from the stream before, which also shows that tables outlive the opening
  // of another file.
  ASSERT_EQ(ReadHeaders(Soi() + Segment(0xDB, bad) + Sof(0xC0, 8, 8, Grey()) + GreyScan()), 0);
  EXPECT_EQ(jpeg.quantTables[3][1], 89);
}

TEST_F(JpegStream, HuffmanSegments) {
  // HuffmanDef holds the number of codes for each length, starting with one bit, and then the
  // symbols. This one has two 2-bit codes; `later` has one code of 1 bit and one of 2 bits.
  HuffmanDef first{{0, 2}, {5, 6}};
  HuffmanDef later{{1, 1}, {7, 8}};
  ASSERT_EQ(ReadHeaders(Soi() + Dht(0, 2, first) + Dht(0, 2, later) + Sof(0xC0, 8, 8, Grey()) + GreyScan()), 0);
  // Tables are stored at 2 * number + class, so DC table 2 is at index 4. The later definition of
  // the same table wins.
  const HuffmanTable& table = jpeg.huffmanTables[4];
  // The decoder's counts are indexed by the code length itself, so counts[1] is the number of
  // 1-bit codes, which the definition keeps at index 0.
  EXPECT_EQ(table.counts[1], 1);
  EXPECT_EQ(table.counts[2], 1);
  EXPECT_EQ(table.symbols[0], 7);
  EXPECT_EQ(table.symbols[1], 8);

  // Two tables in one segment, the AC one at index 2 * 1 + 1.
  ASSERT_EQ(ReadHeaders(Soi() + Segment(0xC4, DhtTable(0, 1, first) + DhtTable(1, 1, later)) +
                        Sof(0xC0, 8, 8, Grey()) + GreyScan()),
            0);
  EXPECT_EQ(jpeg.huffmanTables[2].symbols[0], 5);
  EXPECT_EQ(jpeg.huffmanTables[3].symbols[0], 7);

  // Malformed tables leave the table as it was and end the segment quietly.
  HuffmanDef tooMany;
  // 255 + 2 = 257 codes. They would fit into the 15-bit and 16-bit code space, so only the limit
  // on their number can refuse them.
  tooMany.counts[15] = 255;
  tooMany.counts[14] = 2;
  tooMany.symbols.assign(257, 1);
  // One bit has just two codes, so three can't exist.
  HuffmanDef overfull{{3}, {1, 2, 3}};
  // Announces three symbols but brings one.
  HuffmanDef beyondSegment{{0, 3}, {1}};
  struct Case {
    const char* name;
    std::string segment;
  };
  // In the first case a valid table 2 follows the bad number. If it were read, the first symbol
  // would become 5 instead of staying 7.
  const std::vector<Case> cases = {
      {"table number 4", Segment(0xC4, DhtTable(0, 4, first) + DhtTable(0, 2, first))},
      {"more than 256 codes", Dht(0, 2, tooMany)},
      {"three codes of one bit", Dht(0, 2, overfull)},
      {"counts beyond the segment", Dht(0, 2, beyondSegment)},
  };
  for (const auto& c : cases) {
    // Each stream defines a good table 2 first, so that any change by the malformed segment shows.
    // The pass itself still succeeds.
    ASSERT_EQ(ReadHeaders(Soi() + Dht(0, 2, later) + c.segment + Sof(0xC0, 8, 8, Grey()) + GreyScan()), 0)
        << c.name;
    EXPECT_EQ(jpeg.huffmanTables[4].counts[1], 1) << c.name;
    EXPECT_EQ(jpeg.huffmanTables[4].symbols[0], 7) << c.name;
  }
}

TEST_F(JpegStream, RestartIntervalSegment) {
  struct Case {
    const char* name;
    std::string segment;
    uint16_t interval;
  };
  // 0x012C is 300, so the second case has a valid value and one byte too many, and is ignored all
  // the same. Its 0 also shows that the 300 of the case before doesn't carry over to the next
  // file.
  const std::vector<Case> cases = {
      {"length 4", Dri(300), 300},
      {"length 5", Segment(0xDD, Bytes({0x01, 0x2C, 0x00})), 0},
      {"length 3", Segment(0xDD, Bytes({0x05})), 0},
  };
  for (const auto& c : cases) {
    // The wrong lengths aren't errors: the segment has no effect and the pass goes on.
    EXPECT_EQ(ReadHeaders(Soi() + c.segment + Tables() + Sof(0xC0, 8, 8, Grey()) + GreyScan()), 0) << c.name;
    EXPECT_EQ(jpeg.restartInterval, c.interval) << c.name;
  }
}

TEST_F(JpegStream, ScanHeader) {
  const std::string colour = Soi() + Tables() + Sof(0xC0, 32, 16, Colour(0x22));
  const std::string grey = Soi() + Tables() + Sof(0xC0, 32, 16, Grey());
  const std::string data = Bytes({0x00, 0x00}) + Eoi();
  struct Case {
    const char* name;
    std::string contents;
    uint16_t result;
  };
  // In a table selector the high half is the DC table and the low half the AC table, so 0x40 asks
  // for DC table 4. The correct length is 6 payload bytes for one component, and the overlong case
  // has 7. A colour frame must be scanned with all three components together. The cut header ends
  // after the first selector, so the data runs out before the header is complete.
  const std::vector<Case> cases = {
      {"colour", colour + Sos({{1, 0x00}, {2, 0x11}, {3, 0x11}}) + data, 0},
      {"grey", grey + Sos({{1, 0x00}}) + data, 0},
      {"no component", grey + Sos({}) + data, 3},
      {"more components than the frame", grey + Sos({{1, 0x00}, {1, 0x00}}) + data, 3},
      {"colour frame, one component", colour + Sos({{1, 0x00}}) + data, 3},
      {"length one byte long", grey + Segment(0xDA, Bytes({1, 1, 0, 0, 63, 0, 0})) + data, 3},
      {"unknown component", grey + Sos({{9, 0x00}}) + data, 3},
      {"DC table 4", grey + Sos({{1, 0x40}}) + data, 3},
      {"AC table 5", grey + Sos({{1, 0x05}}) + data, 3},
      {"cut in the middle", grey + Sos({{1, 0x00}}).substr(0, 7), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(StartScan(c.contents), c.result) << c.name;

  // The scan names the components in reverse and gives each a different pair of tables, so that
  // scan order can't be mistaken for frame order.
  ASSERT_EQ(StartScan(Soi() + Tables() + Sof(0xC0, 32, 16, Colour(0x22)) + Dri(2) +
                      Sos({{3, 0x11}, {2, 0x10}, {1, 0x01}}) + data),
            0);
  EXPECT_EQ(jpeg.scanComponentCount, 3);
  // 4 luminance blocks and one for each chroma component.
  EXPECT_EQ(jpeg.blocksPerMcu, 6);
  // The segment says 2 MCUs, and 2 * 6 blocks make 12.
  EXPECT_EQ(jpeg.restartInterval, 12);  // counted in blocks from here on
  EXPECT_EQ(jpeg.scanComponents[0].identifier, 3);
  EXPECT_EQ(jpeg.scanComponents[0].dcTable, 1);
  EXPECT_EQ(jpeg.scanComponents[0].acTable, 1);
  EXPECT_EQ(jpeg.scanComponents[1].dcTable, 1);
  EXPECT_EQ(jpeg.scanComponents[1].acTable, 0);
  // The last scan slot is the frame's first component: sampling and quantisation table are found
  // by identifier, not by position.
  EXPECT_EQ(jpeg.scanComponents[2].identifier, 1);
  EXPECT_EQ(jpeg.scanComponents[2].h, 2);
  EXPECT_EQ(jpeg.scanComponents[2].quantTable, 0);
}

TEST_F(JpegStream, OpenReportsMissingFilesAndTheSize) {
  JpegOpen("C:\\NONE.JPG");
  EXPECT_EQ(jpeg.jpegError, kJpegReadFailed);
  // A name one character past DOS's limit is no file, not the one its first
  // 79 characters name.
  const std::string longest = testing_support::WriteFileAtPathLimit(dir.path(), GreyFile());
  // The path without the X does exist, so a name cut off at the limit would wrongly open it.
  JpegOpen(longest + "X");
  EXPECT_EQ(jpeg.jpegError, kJpegReadFailed);
  JpegOpen(longest);
  EXPECT_EQ(jpeg.jpegError, kJpegOk);
  JpegClose();
  Open(GreyFile());
  // The size is known once the file is open, before any header pass.
  EXPECT_EQ(jpeg.jpegFileSize, GreyFile().size());
  JpegClose();
  // Closing after a success must not leave an error behind.
  EXPECT_EQ(jpeg.jpegError, kJpegOk);
}

TEST_F(JpegStream, CorpusVariantsOutsideBaseline) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  struct Case {
    const char* file;
    uint16_t result;
  };
  // Files with result 3 are refused by both passes, with the code the hand-built streams get for
  // unsupported frames.
  for (const Case& c : std::vector<Case>{{"testorig.jpg", 0}, {"testimgint.jpg", 0}, {"testimgari.jpg", 3},
                                         {"testorig12.jpg", 3}}) {
    const std::string contents = testing_support::ReadHostFile(corpus + "/libjpeg-turbo/" + c.file);
    EXPECT_EQ(ReadHeaders(contents), c.result) << c.file;
    EXPECT_EQ(ScanHeaders(contents), c.result) << c.file;
    // Looked at after the information pass has run last; a refused file has no dimensions worth
    // testing.
    if (c.result == 0) {
      EXPECT_EQ(jpeg.jpegWidth, 227);
      EXPECT_EQ(jpeg.jpegHeight, 149);
      EXPECT_EQ(jpeg.jpegComponents, 3);
    }
  }
}

// cjpeg's progressive files pass both passes and tell the frame.
TEST_F(JpegStream, ProgressiveFilesAreRead) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string source = corpus + "/libjpeg-turbo/testorig.ppm";
  for (const char* options : {"-progressive", "-progressive -grayscale"}) {
    // This is the very file that Open writes, so the contents are read into memory before the
    // first pass.
    const std::string target = dir / "T.JPG";
    const std::string command = std::string("cjpeg ") + options + " -outfile '" + target + "' '" + source + "'";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cjpeg is missing";
    const std::string contents = testing_support::ReadHostFile(target);
    EXPECT_EQ(ReadHeaders(contents), kJpegOk) << options;
    // Tested right after the decoding pass, before the information pass runs over the same state.
    EXPECT_TRUE(jpeg.progressive) << options;
    EXPECT_EQ(ScanHeaders(contents), kJpegOk) << options;
    // The -grayscale run must give one component, the other three.
    EXPECT_EQ(jpeg.jpegComponents, std::string(options).find("gray") != std::string::npos ? 1 : 3) << options;
  }
}

}  // namespace
}  // namespace viewer
