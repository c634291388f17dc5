// Entropy decoding: the decoding tables, blocks with DC prediction and
// dequantisation, long codes, runs past the block, restarts, unstuffing
// across buffer fills and data that ends early.
#include "viewer/jpeg/jpeg_huffman.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/decoder_fixture.h"
#include "support/test_support.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"
#include "jpeg_test_builder.h"

namespace viewer {
namespace {

using namespace jpeg_test;
using testing_support::WriteHostFile;

using Coefficients = std::array<int16_t, 64>;

// The zigzag order walked along the anti-diagonals, for comparison.
std::array<int, 64> Zigzag() {
  // Even diagonals run from the bottom left upwards, odd ones from the top right downwards: sum 1
  // gives positions 1, 8 and sum 2 gives 16, 9, 2.
  std::array<int, 64> order{};
  int k = 0;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = (sum % 2 == 0) ? sum - i : i;
      const int column = sum - row;
      // From sum 8 on, a diagonal has cells outside the 8 x 8 block; they are passed over without
      // using up a position k.
      if (row < 8 && column < 8) order[k++] = row * 8 + column;
    }
  }
  return order;
}

// The multiplier of zigzag position k for a quantisation value q.
int Multiplier(int q, int k) {
  // The scale factors of the fast inverse DCT are folded into the quantisation value. The scale
  // has 14 fraction bits, and dividing by 4096 leaves two of them: for q = 1 and k = 0 it is
  // (16384 + 2048) / 4096 = 4, for k = 1 it is (22725 + 2048) / 4096 = 6.
  const double pi = std::acos(-1.0);
  auto a = [&](int u) { return u == 0 ? 1.0 : std::sqrt(2.0) * std::cos(u * pi / 16); };
  const int natural = Zigzag()[k];
  const long scale = std::lround(16384.0 * a(natural / 8) * a(natural % 8));
  return static_cast<int>((q * scale + 2048) / 4096);
}

// What a block decodes to with a flat quantisation table of ones.
Coefficients Expected(const Block& block, int predictor) {
  Coefficients out{};
  // The predictor passed in is the absolute DC value, with the block's own difference already
  // added; block.dcDifference is not read here.
  out[0] = static_cast<int16_t>(predictor * Multiplier(1, 0));
  int k = 1;
  for (auto [run, value] : block.ac) {
    // The position starts at 1, after the DC. Each run skips that many zeros, and the step after
    // the store moves past the coefficient. Positions beyond 63 are held at 63 for both the place
    // and the multiplier, so a later store there replaces an earlier one.
    k += run;
    out[Zigzag()[std::min(k, 63)]] = static_cast<int16_t>(value * Multiplier(1, std::min(k, 63)));
    ++k;
  }
  return out;
}

// Byte values 0..254 as codes of 8 bits: the decoder then reads the clean
// bytes one by one (DC symbol 8 takes the next byte as its value, AC symbol 0
// ends the block).
HuffmanDef ByteDef() {
  HuffmanDef def;
  // Index 7 stands for codes of 8 bits. Counting up from 0, 255 codes end at 0xFE and leave the
  // pattern of eight ones without a code, so a byte FF can appear in the tests as a value but not
  // as a symbol.
  def.counts[7] = 255;
  for (int i = 0; i < 255; ++i) def.symbols.push_back(i);
  return def;
}

class JpegHuffman : public testing_support::DecoderFixture {
 protected:

  // A file with the given frame, tables and entropy data, read up to the
  // scan with an entropy buffer of bufferSize bytes.
  void Start(const std::string& frame, const std::string& scan, const std::string& entropy,
             const HuffmanDef& dc, const HuffmanDef& ac, uint32_t bufferSize = kInputBufferBytes,
             const std::string& extra = "") {
    // The tables and the optional restart interval must stand before the scan that uses them. Both
    // quantisation tables are flat ones, which is what Expected assumes.
    const std::string file = Soi() + Dqt(0, Flat(1)) + Dqt(1, Flat(1)) + Dht(0, 0, dc) + Dht(1, 0, ac) +
                             extra + frame + scan + entropy;
    WriteHostFile(dir / "T.JPG", file);
    // The buffer is handed over before the file is opened, and each stage is checked before the
    // next one, so a broken header stops here instead of showing up as wrong coefficients.
    JpegInit(buffer.data(), bufferSize);
    JpegOpen("C:\\T.JPG");
    ASSERT_EQ(jpeg.jpegError, kJpegOk);
    JpegReadHeaders();
    ASSERT_EQ(jpeg.jpegError, kJpegOk);
    JpegStartScan();
    ASSERT_EQ(jpeg.jpegError, kJpegOk);
  }
  void StartGrey(const std::string& entropy, const HuffmanDef& dc, const HuffmanDef& ac,
                 uint32_t bufferSize = kInputBufferBytes, int width = 64, int height = 8) {
    Start(Sof(0xC0, width, height, Grey()), Sos({{1, 0x00}}), entropy, dc, ac, bufferSize);
  }
  // Successive calls go on where the last one stopped, as the bit position and the predictors stay
  // in the decoder. The slot is the component's place in the scan. n must be at least 1, because
  // the first block's address is taken.
  std::vector<Coefficients> Decode(int n, int slot = 0) {
    std::vector<Coefficients> blocks(n);
    for (auto& b : blocks) b.fill(0x5555);  // cleared by the decoder
    DecodeBlocks(blocks[0].data(), static_cast<uint16_t>(n), slot);
    return blocks;
  }
  void TearDown() override { JpegClose(); }
};

// The 16 entries past the block all lead to position 63. A run of 15 added to a position of at
// most 63 reaches 78, which is still inside the table.
TEST(JpegTables, ZigzagPositions) {
  const auto order = Zigzag();
  for (int k = 0; k < 64; ++k) EXPECT_EQ(kZigzagPosition[k], order[k]) << k;
  for (int k = 64; k < 80; ++k) EXPECT_EQ(kZigzagPosition[k], 63) << k;
}

TEST(JpegTables, DecodingTablesOfTheLuminanceDcTable) {
  HuffmanTable table;
  const HuffmanDef def = DcDef();
  // The decoder's counts are indexed by the code length itself, 1 to 16, while the definition
  // starts at index 0 for length 1.
  for (int l = 1; l <= 16; ++l) table.counts[l] = static_cast<uint8_t>(def.counts[l - 1]);
  for (size_t i = 0; i < def.symbols.size(); ++i) table.symbols[i] = static_cast<uint8_t>(def.symbols[i]);
  BuildHuffmanTable(table);
  struct Row {
    int length, mincode, maxcode, valptr;
  };
  // Codes are numbered upwards within a length and doubled from one length to the next. The code
  // 00 has length 2, so length 3 starts at 2 (010) and its five codes end at 6 (110); length 4
  // then has 14 (1110). valptr is the index of the length's first symbol.
  for (const Row& r : std::vector<Row>{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 2, 6, 1}, {4, 14, 14, 6},
                                       {9, 510, 510, 11}, {10, 0, 0, 0}, {16, 0, 0, 0}}) {
    EXPECT_EQ(table.mincode[r.length], r.mincode) << r.length;
    EXPECT_EQ(table.maxcode[r.length], r.maxcode) << r.length;
    EXPECT_EQ(table.valptr[r.length], r.valptr) << r.length;
  }
  struct Look {
    int bits, length, symbol;
  };
  // The index is the next ten bits. 0x0FF starts with 00 and so gives the 2-bit code, and 0x31F
  // starts with 110, symbol 5. 0x3FC and 0x3FD share the nine bits 111111110. 0x3FE starts with
  // nine ones, which no code does, hence length 0.
  for (const Look& l : std::vector<Look>{{0x000, 2, 0}, {0x0FF, 2, 0}, {0x100, 3, 1}, {0x31F, 3, 5},
                                         {0x380, 4, 6}, {0x3FC, 9, 11}, {0x3FD, 9, 11}, {0x3FE, 0, 0},
                                         {0x3FF, 0, 0}}) {
    EXPECT_EQ(table.lookaheadLength[l.bits], l.length) << l.bits;
    // Without a code the symbol entry carries no meaning, so it is not compared.
    if (l.length) {
      EXPECT_EQ(table.lookaheadSymbol[l.bits], l.symbol) << l.bits;
    }
  }
}

TEST_F(JpegHuffman, BlocksWithPredictionAndDequantisation) {
  const std::vector<Block> blocks = {
      {5, {{0, 3}, {2, -1}, {17, 2}, {3, -15}}},
      {-3, {}},
      {0, {{62, 1}}, false},  // ends at the last coefficient without EOB
      {100, {{0, -8}, {0, 9}, {15, 1}, {15, -1}}},
      // A run that pushes the position past 63 stores at 63 with its multiplier.
      {1, {{15, 1}, {15, 1}, {15, 1}, {15, -1}}, false},
      {-1, {{20, 4}}},
  };
  BitWriter w;
  for (const Block& b : blocks) EncodeBlock(w, DcDef(), AcDef(), b);
  StartGrey(w.data() + Eoi(), DcDef(), AcDef());
  const auto decoded = Decode(static_cast<int>(blocks.size()));
  int predictor = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // The stream holds differences; their running sum 5, 2, 2, 102, 103, 102 is the DC of each
    // block, and the last one must be left in the component's predictor.
    predictor += blocks[i].dcDifference;
    EXPECT_EQ(decoded[i], Expected(blocks[i], predictor)) << "block " << i;
  }
  EXPECT_EQ(decoded[4][63], -Multiplier(1, 63));
  EXPECT_EQ(jpeg.scanComponents[0].dcPredictor, predictor);
}

TEST_F(JpegHuffman, CodesOfElevenToSixteenBits) {
  // One code of each length 1..15 and two of 16: the symbols of the long
  // codes are decoded by the comparison with maxcode.
  HuffmanDef ac;
  for (int l = 0; l < 15; ++l) ac.counts[l] = 1;
  ac.counts[15] = 2;
  // Symbols are assigned in order of length, so the ones used most here sit at the long end: 0x01
  // has 11 bits, 0x11 has 12, 0x21 has 13, and 0xF0 (sixteen zeros) is the last code, 0xFFFF. A
  // run of 16 needs 0xF0 and then 0x01, a run of 32 needs 0xF0 twice.
  ac.symbols = {0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x01, 0x11, 0x21, 0x12, 0x31, 0x13, 0xF0};
  const std::vector<Block> blocks = {
      {2, {{0, 1}, {1, -1}, {2, 1}, {1, 2}, {3, -1}, {1, 5}, {16, 1}}},
      {-2, {{0, -1}, {32, 1}, {1, -7}}},
  };
  BitWriter w;
  for (const Block& b : blocks) EncodeBlock(w, DcDef(), ac, b);
  StartGrey(w.data() + Eoi(), DcDef(), ac);
  const HuffmanTable& table = jpeg.huffmanTables[1];
  EXPECT_EQ(table.mincode[16], 0xFFFE);
  EXPECT_EQ(table.maxcode[16], 0xFFFF);
  EXPECT_EQ(table.valptr[16], 15);
  const auto decoded = Decode(2);
  EXPECT_EQ(decoded[0], Expected(blocks[0], 2));
  EXPECT_EQ(decoded[1], Expected(blocks[1], 0));
}

// The unmatched pattern costs its block exactly 16 bits and adds no coefficient. If another number
// of bits were taken, the second block would not find its "10" and "1" and its DC would not be 1 x
// 4.
TEST_F(JpegHuffman, APatternWithoutCodeEndsTheBlockAfterSixteenBits) {
  const HuffmanDef dc{{1, 1}, {0, 1}};  // "0" no difference, "10" one bit
  const HuffmanDef ac{{1}, {0x00}};     // "0" end of block, nothing else
  BitWriter w;
  w.Put(0, 1);
  w.Put(0xFFFF, 16);  // no code of 16 bits or less
  w.Put(0b101, 3);    // next block: difference +1
  w.Put(0, 1);
  StartGrey(w.data() + Eoi(), dc, ac);
  const auto decoded = Decode(2);
  EXPECT_EQ(decoded[0], Coefficients{});
  Coefficients second{};
  second[0] = static_cast<int16_t>(Multiplier(1, 0));
  EXPECT_EQ(decoded[1], second);
}

TEST_F(JpegHuffman, RestartsResetThePredictorsAtByteBoundaries) {
  // 2x2 colour, 64 pixels wide: 4 MCUs of 6 blocks; a restart after every
  // 2 MCUs, that is every 12 blocks.
  const int mcus = 4;
  // Each block gets a DC of its own, so a block taken from the wrong place or with a stale
  // predictor shows. In MCU 1 the luminance blocks have 11 to 14, Cb has -6 and Cr has 10.
  auto absoluteDc = [](int mcu, int block) { return block < 4 ? 10 * mcu + block + 1 : (block == 4 ? -5 - mcu : 7 * mcu + 3); };
  BitWriter w;
  int predictors[3] = {0, 0, 0};
  for (int mcu = 0; mcu < mcus; ++mcu) {
    if (mcu == 2) {
      w.Marker(0xD0);
      // The encoder forgets its predictors along with the marker. The first block of MCU 2 is thus
      // coded as 21 from zero, not as a difference to the 14 before it.
      predictors[0] = predictors[1] = predictors[2] = 0;
    }
    for (int block = 0; block < 6; ++block) {
      const int component = block < 4 ? 0 : block - 3;
      const int dc = absoluteDc(mcu, block);
      EncodeBlock(w, DcDef(), AcDef(), Block{dc - predictors[component], {{block, 1}}});
      predictors[component] = dc;
    }
  }
  Start(Sof(0xC0, 64, 16, Colour(0x22)), Sos({{1, 0x00}, {2, 0x00}, {3, 0x00}}), w.data() + Eoi(), DcDef(),
        AcDef(), kInputBufferBytes, Dri(2));
  EXPECT_EQ(jpeg.restartInterval, 12);
  // Blocks must be asked for in scan order: four luminance, one Cb, one Cr. The restart after 12
  // blocks falls between calls, so the decoder has to carry its count from one call to the next.
  for (int mcu = 0; mcu < mcus; ++mcu) {
    const auto luma = Decode(4, 0);
    const auto cb = Decode(1, 1);
    const auto cr = Decode(1, 2);
    for (int block = 0; block < 6; ++block) {
      const Coefficients& got = block < 4 ? luma[block] : (block == 4 ? cb[0] : cr[0]);
      EXPECT_EQ(got, Expected(Block{0, {{block, 1}}}, absoluteDc(mcu, block))) << mcu << " " << block;
    }
  }
}

TEST_F(JpegHuffman, UnstuffingWithinAndAcrossFills) {
  auto blocks = [](int n) {
    std::string s;
    // The two zero bytes are one whole block: DC symbol 0 for no difference, then AC symbol 0 for
    // the end. Its predictor is that of the block before.
    for (int i = 0; i < n; ++i) s += Bytes({0x00, 0x00});
    return s;
  };
  struct Case {
    const char* name;
    uint32_t bufferSize;
    std::string raw;
    std::vector<int> predictors;
  };
  std::vector<int> fifteenZeros(15, 0);
  std::vector<int> afterFirst(28, -254);
  auto join = [](std::vector<int> a, std::vector<int> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Fifteen plain blocks take 30 bytes, so 08 is byte 31, FF byte 32, and the byte that decides
  // about the FF lies in the next 32. A value byte below 128 counts as the byte less 255, so 08 01
  // gives 1 - 255 = -254, and 08 FF 00 gives 255. Dropped markers leave the predictor alone, as no
  // restart interval is set.
  const std::vector<Case> cases = {
      {"FF 00 across the first fill", 32, blocks(15) + Bytes({0x08, 0xFF, 0x00, 0x00}) + blocks(1),
       join(fifteenZeros, {255, 255})},
      {"FF D0 across the first fill", 32, blocks(15) + Bytes({0x08, 0xFF, 0xD0, 0x01, 0x00}) + blocks(1),
       join(fifteenZeros, {-254, -254})},
      {"FF 00 across a refill", 32,
       Bytes({0x08, 0x01, 0x00}) + blocks(28) + Bytes({0x08, 0xFF, 0x00, 0x00}) + blocks(1),
       join(join({-254}, afterFirst), {1, 1})},
      {"FF D0 across a refill", 32,
       Bytes({0x08, 0x01, 0x00}) + blocks(28) + Bytes({0x08, 0xFF, 0xD0, 0x01, 0x00}) + blocks(1),
       join(join({-254}, afterFirst), {-508, -508})},
      {"within a fill", kInputBufferBytes,
       Bytes({0x08, 0x01, 0x00, 0x08, 0xFF, 0x00, 0x00, 0x08, 0xFF, 0xD3, 0x02, 0x00, 0x08, 0xFF, 0xFF, 0xD9, 0x00}),
       {-254, 1, -252, -35}},
  };
  for (const Case& c : cases) {
    StartGrey(c.raw + blocks(4) + Eoi(), ByteDef(), ByteDef(), c.bufferSize, 8 * 64, 8);
    const auto decoded = Decode(static_cast<int>(c.predictors.size()));
    // The factor 4 is the DC multiplier for a quantisation value of 1. In the last case the sums
    // are -254, then +255 = 1, then -253 = -252, then +217 = -35: of FF FF D9 the first two bytes
    // go and D9 stays as the value.
    for (size_t i = 0; i < c.predictors.size(); ++i)
      EXPECT_EQ(decoded[i][0], c.predictors[i] * 4) << c.name << ", block " << i;
    JpegClose();
  }
}

// The frame promises 32 x 8 = 256 blocks and the data holds three at most. Blocks past the end
// have no fixed content; what counts is that each call returns. The leading blocks that are
// complete must still be exact, with small buffers too.
TEST_F(JpegHuffman, DataEndingEarlyStillDecodesEveryBlock) {
  const std::vector<Block> blocks = {{7, {{0, 1}}}, {-2, {{5, -3}}}, {1, {}}};
  BitWriter w;
  for (const Block& b : blocks) EncodeBlock(w, DcDef(), AcDef(), b);
  const std::string full = w.data();
  struct Case {
    std::string entropy;
    uint32_t bufferSize;
    size_t intact;  // leading blocks that must decode exactly
  };
  const std::vector<Case> cases = {
      {full, kInputBufferBytes, 3}, {full, 16, 3}, {full.substr(0, 2), 16, 0},
      {"", kInputBufferBytes, 0},   {"", 8, 0},    {Bytes({0xFF}), 8, 0},
  };
  for (const Case& c : cases) {
    StartGrey(c.entropy, DcDef(), AcDef(), c.bufferSize, 256, 64);
    EXPECT_EQ(jpeg.jpegError, kJpegOk);
    for (int row = 0; row < 8; ++row) {
      const auto decoded = Decode(32);
      int predictor = 0;
      // The intact blocks lie at the start of the first row, so the later rows are decoded without
      // being compared.
      for (size_t i = 0; row == 0 && i < c.intact; ++i) {
        predictor += blocks[i].dcDifference;
        EXPECT_EQ(decoded[i], Expected(blocks[i], predictor)) << i;
      }
    }
    JpegClose();
  }
}

}  // namespace
}  // namespace viewer
