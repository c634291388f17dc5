// The inflater: hand-made blocks for each block type and each malformed
// header, the output's delivery in whole pieces, the feed's and the
// sink's codes, the tables' memory, and round trips of zlib's raw deflate
// streams at every level and strategy, fed in pieces of every size.
#include "viewer/decoders/inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"

#ifdef LYV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace viewer {
namespace {

using Bytes = std::vector<uint8_t>;

// Bits least significant first; Huffman codes most significant bit first.
class BitWriter {
 public:
  // The lowest bit of value goes out first, which is the order of header fields and extra bits. A
  // count of 0 writes nothing, so callers may pass an extra-bit count of 0.
  void Bits(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // Walks from bit length - 1 down to 0. Writing a Huffman code with Bits instead would reverse
  // it: code 110 would reach the decoder as 011.
  void Code(uint32_t code, uint32_t length) {
    for (uint32_t i = length; i-- > 0;) Bit((code >> i) & 1);
  }
  // Skips to a byte boundary first, then leaves used at 0, so a following Bit starts a new byte
  // instead of changing this one.
  void Byte(uint8_t value) {
    Align();
    bytes.push_back(value);
  }
  // Drops the rest of the current byte, whose unwritten bits are already zero. On a boundary it
  // adds nothing, because Bit appends a byte only when it has a bit to store.
  void Align() { used = 0; }
  Bytes bytes;

 private:
  // used is the position of the next bit within the last byte; 0 means that no byte is open. The
  // new byte starts as zero, so or-ing in the bits is enough.
  void Bit(uint32_t bit) {
    if (used == 0) bytes.push_back(0);
    bytes.back() |= static_cast<uint8_t>(bit << used);
    used = (used + 1) & 7;
  }
  uint32_t used = 0;
};

// The fixed literal/length code of a symbol.
void FixedSymbol(BitWriter& w, uint32_t symbol) {
  // The four ranges have 8, 9, 7 and 8 bits. 'z' is 122 and becomes 0x30 + 122 = 0xAA in 8 bits;
  // 256, the end of the block, is seven zero bits; 285 is 0xC0 + 5 = 0xC5. Symbols 286 and 287 can
  // be written too, for the test that expects them to be refused.
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

// The header of a block with the fixed code.
void FixedHeader(BitWriter& w, bool final = true) {
  // The final flag takes one bit and the block type two, both low bit first. Type 1 selects the
  // fixed code.
  w.Bits(final ? 1 : 0, 1);
  w.Bits(1, 2);
}

// A fixed block of 'z' and matches of 258 at distance 1: three whole pieces
// of output and a part.
constexpr uint32_t kLongRunMatches = (3 * kInflatePieceBytes + 10000) / 258;
// The single literal plus the matches. Rounding down in the match count loses at most 257 bytes,
// so the part after the third piece stays close to 10000 bytes.
constexpr uint32_t kLongRunBytes = 1 + 258 * kLongRunMatches;
// The literal has to come first, since a match at distance 1 needs one byte of output to repeat.
// Symbol 285 means length 258 and has no extra bits, and distance code 0 means distance 1, so each
// match is just 8 + 5 bits.
Bytes LongRun() {
  BitWriter w;
  FixedHeader(w);
  FixedSymbol(w, 'z');
  for (uint32_t i = 0; i < kLongRunMatches; ++i) {
    FixedSymbol(w, 285);
    w.Code(0, 5);
  }
  FixedSymbol(w, 256);
  return w.bytes;
}

// Canonical codes of a set of code lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  // count[l] is the number of codes of l bits, next[l] the next free code of that length. The 16
  // entries cover lengths 0 to 15.
  uint32_t count[16] = {}, next[16] = {};
  for (uint8_t l : lengths) ++count[l];
  // Length 0 marks an unused symbol. Left in, these would shift the first code of every length.
  count[0] = 0;
  // Each length starts after the last code of the shorter one, with a zero bit appended. Lengths
  // 1, 2, 3, 3 give next[1] = 0, next[2] = (0 + 1) << 1 = 2 and next[3] = (2 + 1) << 1 = 6, so the
  // codes are 0, 10, 110 and 111.
  for (uint32_t l = 1, code = 0; l < 16; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  // Symbols of length 0 keep code 0 here; callers must not write them.
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  return codes;
}

// A dynamic block header whose code-length code gives every length 0-15 four
// bits; the literal/length and distance lengths follow one by one.
void DynamicHeader(BitWriter& w, bool final, const std::vector<uint8_t>& literal, const std::vector<uint8_t>& distance) {
  // The counts are stored less 257 and less 1 in five bits each, so literal needs 257 to 288
  // entries and distance 1 to 32. That range includes counts the decoder has to refuse.
  w.Bits(final ? 1 : 0, 1);
  w.Bits(2, 2);
  w.Bits(static_cast<uint32_t>(literal.size() - 257), 5);
  w.Bits(static_cast<uint32_t>(distance.size() - 1), 5);
  // The field holds the number of code-length lengths less 4: 15 announces all 19.
  w.Bits(15, 4);
  const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // Symbols 16 to 18, the repeats, get no code. The other sixteen share four bits each, which is a
  // complete code whose canonical code for length l is l itself. That is why the loops below can
  // write l directly.
  for (uint8_t symbol : order) w.Bits(symbol < 16 ? 4 : 0, 3);
  for (uint8_t l : literal) w.Code(l, 4);
  for (uint8_t l : distance) w.Code(l, 4);
}

// Feed and sink over test buffers. Each input piece lives in a block of its
// own exact size, so a read past the range is an out-of-bounds access.
struct Harness {
  // The decoder reads straight from these blocks through inflate.input, so they must not change
  // while it runs.
  std::vector<Bytes> pieces;
  size_t nextPiece = 0;
  // What the feed returns once the pieces are used up. Inflate is expected to hand this value back
  // unchanged.
  uint16_t endCode = 100;
  Bytes buffer = Bytes(kInflateBufferBytes);
  Bytes output;
  // One entry for each sink call, including a last one of 0 bytes, so tests can check the division
  // into pieces as well as the bytes.
  std::vector<uint32_t> sinkCounts;
  size_t stopAtSink = 0;  // 1-based sink call that returns stopCode; 0 never
  uint16_t stopCode = 100;
  uint32_t feedCalls = 0;
};
// The feed and the sink take no context argument, so they find the running test through this
// pointer. SetUp sets it and TearDown clears it.
Harness* harness = nullptr;

// Hands over one piece per call by pointing the inflater at it, and returns 0 for success. Past
// the last piece it leaves the input fields alone and returns endCode.
uint16_t TestFeed() {
  ++harness->feedCalls;
  if (harness->nextPiece >= harness->pieces.size()) return harness->endCode;
  const Bytes& piece = harness->pieces[harness->nextPiece++];
  inflate.input = piece.data();
  inflate.inputPos = 0;
  inflate.inputEnd = static_cast<uint32_t>(piece.size());
  return 0;
}

// Checks that the delivered range lies inside the inflater's own buffer and is no longer than a
// piece, then copies it at once, since the buffer is reused for later output.
uint16_t TestSink(const uint8_t* bytes, uint32_t count) {
  EXPECT_LE(count, kInflatePieceBytes);
  EXPECT_TRUE(bytes >= harness->buffer.data() && bytes + count <= harness->buffer.data() + harness->buffer.size());
  harness->sinkCounts.push_back(count);
  harness->output.insert(harness->output.end(), bytes, bytes + count);
  // The count was pushed above, so size() is the 1-based number of this call. It is at least 1,
  // which is why stopAtSink = 0 matches no call.
  if (harness->stopAtSink == harness->sinkCounts.size()) return harness->stopCode;
  return 0;
}

class InflateTest : public ::testing::Test {
 protected:
  Harness h;
  void SetUp() override {
    // Sets the memory up afresh for each test, so the small amount chosen by the no-memory test
    // does not reach the next one.
    platform::dos::InitConventionalMemory(560);
    harness = &h;
  }
  void TearDown() override { harness = nullptr; }

  // Splits the stream into pieces of the sizes given in turn (the last repeats).
  void SetInput(const Bytes& stream, const std::vector<size_t>& sizes = {1u << 20}) {
    // Stores the pieces without running anything; Run() may then be called on them. An empty
    // stream gives no pieces, so the first feed call returns endCode.
    h.pieces.clear();
    h.nextPiece = 0;
    // k counts the pieces and sticks at the last size. Sizes {7, 3} cut 15 bytes into 7, 3, 3 and
    // 2. The list must not be empty, and a size of 0 would keep the loop from advancing.
    for (size_t at = 0, k = 0; at < stream.size(); ++k) {
      const size_t n = std::min(sizes[std::min(k, sizes.size() - 1)], stream.size() - at);
      h.pieces.emplace_back(stream.begin() + at, stream.begin() + at + n);
      at += n;
    }
  }
  // Clears what the last run recorded and rewinds the pieces, so one test can run several streams.
  // endCode, stopAtSink and stopCode are kept, as tests set them before the call.
  uint16_t Run() {
    h.nextPiece = 0;
    h.feedCalls = 0;
    h.output.clear();
    h.sinkCounts.clear();
    inflate.inflateBuffer = h.buffer.data();
    inflate.inflateFeed = TestFeed;
    inflate.inflateSink = TestSink;
    // With an empty input range the first byte has to come from the feed, which makes feedCalls
    // comparable with the number of pieces.
    inflate.input = nullptr;
    inflate.inputPos = inflate.inputEnd = 0;
    // Compared again after Inflate, so a path that returns without giving back its tables shows up
    // whatever the result code was.
    const uint32_t freeBefore = platform::dos::LargestFreeBytes();
    const uint16_t result = Inflate();
    EXPECT_EQ(platform::dos::LargestFreeBytes(), freeBefore) << "tables left allocated";
    return result;
  }
  // The default size of 1 MiB passes the short hand-made streams as a single piece.
  uint16_t Run(const Bytes& stream) {
    SetInput(stream);
    return Run();
  }
};

Bytes Repeat(uint8_t value, size_t n) { return Bytes(n, value); }

// The sink's counts for a stream of size bytes: whole pieces, then the rest.
std::vector<uint32_t> PieceCounts(size_t size) {
  // The rest is pushed even when it is 0. Exactly one piece of output gives {kInflatePieceBytes,
  // 0} and no output gives {0}: the final sink call is made in both cases.
  std::vector<uint32_t> counts(size / kInflatePieceBytes, kInflatePieceBytes);
  counts.push_back(static_cast<uint32_t>(size % kInflatePieceBytes));
  return counts;
}

TEST_F(InflateTest, EmptyFinalStoredBlockCallsTheSinkWithZero) {
  // 0x01 is the final flag with type 0, stored. A length of 0 and its complement 0xFFFF follow,
  // both low byte first.
  EXPECT_EQ(Run({0x01, 0x00, 0x00, 0xFF, 0xFF}), kInflateDone);
  EXPECT_EQ(h.sinkCounts, std::vector<uint32_t>{0});
}

TEST_F(InflateTest, StoredBlockWithWrongComplementIsBadData) {
  // The complement of length 3 is 0xFFFC, stored as FC FF. Only its high byte is wrong here, so a
  // check of the low byte alone would let it pass.
  EXPECT_EQ(Run({0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'}), kInflateBadData);
  EXPECT_EQ(Run({0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}), kInflateDone);
  EXPECT_EQ(h.output, (Bytes{'a', 'b', 'c'}));
}

TEST_F(InflateTest, StoredBlocksAfterCodedBitsStartAtTheNextByte) {
  BitWriter w;
  FixedHeader(w, false);
  FixedSymbol(w, 'x');
  FixedSymbol(w, 256);
  w.Bits(1, 1);
  w.Bits(0, 2);
  // The fixed block takes 3 + 8 + 7 = 18 bits and the stored header 3 more, so 3 bits are skipped
  // to reach byte 3. With pieces of 3 bytes the input breaks exactly there.
  w.Align();
  for (uint8_t b : Bytes{0x02, 0x00, 0xFD, 0xFF, 'y', 'z'}) w.Byte(b);
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{1}, {3}, {64}}) {
    SetInput(w.bytes, sizes);
    EXPECT_EQ(Run(), kInflateDone);
    EXPECT_EQ(h.output, (Bytes{'x', 'y', 'z'}));
  }
}

TEST_F(InflateTest, BlockType3IsABadBlock) {
  // The low three bits of 0x07 are the final flag and type 3.
  EXPECT_EQ(Run({0x07, 0x00, 0x00}), kInflateBadBlock);
  EXPECT_TRUE(h.sinkCounts.empty());
}

TEST_F(InflateTest, FixedCodes286And287AreInvalid) {
  for (uint32_t symbol : {286u, 287u}) {
    BitWriter w;
    FixedHeader(w);
    FixedSymbol(w, 'a');
    FixedSymbol(w, symbol);
    // Five zero bits would be a correct distance of 1, and the block is ended properly, so the
    // symbol itself is the only reason for the failure.
    w.Bits(0, 5);
    FixedSymbol(w, 256);
    EXPECT_EQ(Run(w.bytes), kInflateBadData) << symbol;
  }
}

TEST_F(InflateTest, FixedDistanceCodes30And31AreInvalid) {
  for (uint32_t code : {30u, 31u}) {
    BitWriter w;
    FixedHeader(w);
    FixedSymbol(w, 'a');
    // Length 3 without extra bits, so the next five bits are read as the distance code under test.
    FixedSymbol(w, 257);
    w.Code(code, 5);
    FixedSymbol(w, 256);
    EXPECT_EQ(Run(w.bytes), kInflateBadData) << code;
  }
}

TEST_F(InflateTest, DistanceOneLength258RepeatsTheLastByte) {
  BitWriter w;
  FixedHeader(w);
  FixedSymbol(w, 'q');
  FixedSymbol(w, 285);
  w.Code(0, 5);
  FixedSymbol(w, 256);
  EXPECT_EQ(Run(w.bytes), kInflateDone);
  // One literal and 258 copies. The source range runs into bytes the same match has just written,
  // so a plain block copy would give something else.
  EXPECT_EQ(h.output, Repeat('q', 259));
}

TEST_F(InflateTest, DistanceBeforeTheFirstByteIsBadData) {
  BitWriter w;
  FixedHeader(w);
  FixedSymbol(w, 'q');
  FixedSymbol(w, 257);
  // Only one byte has been written when this distance is used, so the source would lie before the
  // start of the output.
  w.Code(1, 5);  // distance 2
  FixedSymbol(w, 256);
  EXPECT_EQ(Run(w.bytes), kInflateBadData);
}

// A whole piece of stored bytes, then a fixed block copying 258 bytes from
// 32768 back: the first match after the window moved reaches its oldest byte.
TEST_F(InflateTest, DistanceOfAWholeWindowReachesTheOldestByte) {
  Bytes data(kInflatePieceBytes);
  // Neighbouring bytes differ by 31 or 32 modulo 256, so a copy that starts one byte off cannot
  // match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + i / 256);
  BitWriter w;
  // The whole piece is written in stored blocks of 16384 bytes, which takes a piece size that is a
  // multiple of 16384.
  for (size_t block = 0; block < data.size() / 16384; ++block) {
    w.Bits(0, 3);
    w.Align();
    // Length 0x4000 and its complement 0xBFFF, low byte first.
    for (uint8_t b : Bytes{0x00, 0x40, 0xFF, 0xBF}) w.Byte(b);
    for (size_t i = 0; i < 16384; ++i) w.Byte(data[block * 16384 + i]);
  }
  FixedHeader(w);
  FixedSymbol(w, 285);
  w.Code(29, 5);
  // Distance code 29 starts at 24577 and has 13 extra bits; 24577 + 8191 = 32768, the largest
  // distance the format has.
  w.Bits(8191, 13);
  FixedSymbol(w, 256);
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{1}, {1000}, {1u << 20}}) {
    SetInput(w.bytes, sizes);
    ASSERT_EQ(Run(), kInflateDone);
    Bytes expected = data;
    const size_t oldest = data.size() - kInflateWindowBytes;
    expected.insert(expected.end(), data.begin() + oldest, data.begin() + oldest + 258);
    EXPECT_EQ(h.output, expected);
    // One whole piece comes out first, then the 258 copied bytes as the rest.
    EXPECT_EQ(h.sinkCounts, PieceCounts(expected.size()));
  }
}

// Length and distance codes (RFC 1951, 3.2.5).
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Codes 0 to 3 stand for one distance each; from there on the bits grow by one every second code.
// Codes 4 and 5 have 1 bit, code 29 has 27 / 2 = 13.
uint32_t DistanceExtraBits(uint32_t code) { return code < 4 ? 0 : (code - 2) / 2; }

// Writes a match with the fixed code.
void FixedMatch(BitWriter& w, uint32_t length, uint32_t distance) {
  // Searches down from the largest base, so 258 takes symbol 285 and not 284 with extra bits. The
  // length must be 3 to 258 and the distance 1 to 32768, or the searches would leave the tables.
  uint32_t l = 28;
  while (kLengthBase[l] > length) --l;
  FixedSymbol(w, 257 + l);
  // The first eight lengths and 258 have no extra bits. Length 20 stops at base 19, l = 12: symbol
  // 269 with (12 - 4) / 4 = 2 extra bits holding 1.
  const uint32_t lengthExtra = l < 8 || l == 28 ? 0 : (l - 4) / 4;
  w.Bits(length - kLengthBase[l], lengthExtra);
  uint32_t d = 29;
  while (kDistanceBase[d] > distance) --d;
  // The distance works the same way: 300 stops at base 257, code 16, with 7 extra bits holding 43.
  w.Code(d, 5);
  w.Bits(distance - kDistanceBase[d], DistanceExtraBits(d));
}

// Codes of every length from 1 to 15 bits, so that the long ones go through
// sub-tables, in both the literal/length and the distance code.
TEST_F(InflateTest, CodesOfUpToFifteenBitsDecode) {
  // The position sets the code length: 'a' has 1 bit, 285 has 14, and the end of the block and 'i'
  // have 15 each. Two codes of the longest length make the set complete; with only one it would be
  // refused.
  const uint32_t symbols[16] = {'a', 'b', 'c', 257, 'd', 258, 'e', 259, 'f', 260, 'g', 261, 'h', 285, 256, 'i'};
  std::vector<uint8_t> literal(286, 0), distance(16, 0);
  for (uint32_t i = 0; i < 16; ++i) {
    literal[symbols[i]] = static_cast<uint8_t>(i < 15 ? i + 1 : 15);
    distance[i] = static_cast<uint8_t>(i < 15 ? i + 1 : 15);
  }
  const std::vector<uint32_t> literalCodes = CanonicalCodes(literal), distanceCodes = CanonicalCodes(distance);
  std::mt19937 rng(3);
  Bytes expected;
  BitWriter w;
  DynamicHeader(w, true, literal, distance);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t symbol = symbols[rng() % 16];
    // This symbol would end the block early; it is written once, after the loop.
    if (symbol == 256) continue;
    // The longest distance here is code 15 with all 6 extra bits set, 193 + 63 = 256. Until 300
    // bytes exist, a match is replaced by the literal 'a', so no distance reaches before the first
    // byte.
    if (symbol < 256 || expected.size() < 300) {
      const uint32_t byte = symbol < 256 ? symbol : 'a';
      w.Code(literalCodes[byte], literal[byte]);
      expected.push_back(static_cast<uint8_t>(byte));
      continue;
    }
    w.Code(literalCodes[symbol], literal[symbol]);
    // Symbols 257 to 261 mean lengths 3 to 7, all without extra bits.
    const uint32_t length = symbol == 285 ? 258 : symbol - 254;
    const uint32_t code = rng() % 16;
    w.Code(distanceCodes[code], distance[code]);
    // For codes without extra bits this is a remainder by 1, so extra is 0 and the Bits call below
    // writes nothing.
    const uint32_t extra = rng() % (1u << DistanceExtraBits(code));
    w.Bits(extra, DistanceExtraBits(code));
    const uint32_t from = kDistanceBase[code] + extra;
    // Looks up the source anew for each byte, so a match longer than its distance repeats bytes it
    // has just added.
    for (uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - from]);
  }
  w.Code(literalCodes[256], 15);
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{1u << 24}, {1}, {5}}) {
    SetInput(w.bytes, sizes);
    ASSERT_EQ(Run(), kInflateDone);
    EXPECT_TRUE(h.output == expected);
  }
}

// Random literals and matches of every length, at distances from 1 to the
// whole window, checked against a byte-by-byte model of the window: long
// ranges take the fast path, one-byte ranges the careful one.
TEST_F(InflateTest, MatchesOfEveryKindGiveTheBytesOfAPlainCopy) {
  std::mt19937 rng(42);
  Bytes expected;
  BitWriter w;
  w.Bits(0, 3);  // a stored block fills the window first
  w.Align();
  // Length 0x8000 and its complement 0x7FFF. With 32768 bytes of output in place, every distance
  // drawn below is valid from the first match on.
  for (uint8_t b : Bytes{0x00, 0x80, 0xFF, 0x7F}) w.Byte(b);
  for (int i = 0; i < 32768; ++i) {
    expected.push_back(static_cast<uint8_t>(rng()));
    w.Byte(expected.back());
  }
  FixedHeader(w);
  for (int op = 0; op < 60000; ++op) {
    const uint32_t kind = rng() % 8;
    if (kind == 0) {
      expected.push_back(static_cast<uint8_t>(rng()));
      FixedSymbol(w, expected.back());
      continue;
    }
    // A quarter of the matches take any length from 3 to 258; the others stay between 3 and 22, so
    // short copies dominate.
    const uint32_t length = rng() % 4 == 0 ? 3 + rng() % 256 : 3 + rng() % 20;
    uint32_t distance;
    // Kind 1 gives distances 1 to 16, which mostly overlap their own output; kind 2 the far end of
    // the window, 32469 to 32768; kind 3 the range 16 to 47. The remaining four kinds draw from
    // the whole window.
    switch (kind) {
      case 1: distance = 1 + rng() % 16; break;
      case 2: distance = 32768 - rng() % 300; break;
      case 3: distance = 16 + rng() % 32; break;
      default: distance = 1 + rng() % 32768; break;
    }
    for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
    FixedMatch(w, length, distance);
  }
  FixedSymbol(w, 256);
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{1u << 24}, {1}, {17, 5}}) {
    SetInput(w.bytes, sizes);
    ASSERT_EQ(Run(), kInflateDone);
    ASSERT_EQ(h.output.size(), expected.size());
    EXPECT_TRUE(h.output == expected);
  }
}

// Literal/length code: 'a', end of block, lengths 3 and 4 (two bits each).
std::vector<uint8_t> FourCodes() {
  std::vector<uint8_t> literal(259, 0);
  // In symbol order the codes are 'a' 00, end of block 01, length 3 10 and length 4 11.
  literal['a'] = literal[256] = literal[257] = literal[258] = 2;
  return literal;
}

TEST_F(InflateTest, DynamicBlockWithOneDistanceCode) {
  const std::vector<uint8_t> literal = FourCodes();
  const std::vector<uint32_t> codes = CanonicalCodes(literal);
  BitWriter w;
  // A single distance code of one bit leaves half the code space unused, yet this incomplete set
  // is accepted.
  DynamicHeader(w, true, literal, {1});
  w.Code(codes['a'], 2);
  w.Code(codes[258], 2);
  w.Code(0, 1);  // the only distance code: distance 1
  w.Code(codes[256], 2);
  EXPECT_EQ(Run(w.bytes), kInflateDone);
  // The literal and a match of length 4 at distance 1 give 1 + 4 bytes.
  EXPECT_EQ(h.output, Repeat('a', 5));

  // The unused one-bit pattern is an invalid code.
  BitWriter bad;
  DynamicHeader(bad, true, literal, {1});
  bad.Code(codes['a'], 2);
  bad.Code(codes[257], 2);
  bad.Code(1, 1);
  bad.Code(codes[256], 2);
  EXPECT_EQ(Run(bad.bytes), kInflateBadData);
}

TEST_F(InflateTest, DynamicBlockWithoutDistanceCodes) {
  std::vector<uint8_t> literal(257, 0);
  literal['a'] = literal['b'] = literal['c'] = literal[256] = 2;
  const std::vector<uint32_t> codes = CanonicalCodes(literal);
  BitWriter w;
  // One distance length of 0 means that no distance code exists. The block is still valid as long
  // as it holds only literals.
  DynamicHeader(w, true, literal, {0});
  for (uint32_t s : {uint32_t{'c'}, uint32_t{'a'}, uint32_t{'b'}, 256u}) w.Code(codes[s], 2);
  EXPECT_EQ(Run(w.bytes), kInflateDone);
  EXPECT_EQ(h.output, (Bytes{'c', 'a', 'b'}));

  // A length then finds no distance code.
  const std::vector<uint8_t> withLength = FourCodes();
  const std::vector<uint32_t> lengthCodes = CanonicalCodes(withLength);
  BitWriter bad;
  DynamicHeader(bad, true, withLength, {0});
  bad.Code(lengthCodes['a'], 2);
  bad.Code(lengthCodes[257], 2);
  // Gives the decoder bits to look up. Without them the run could end with the feed's code instead
  // of the bad distance.
  bad.Bits(0, 8);
  EXPECT_EQ(Run(bad.bytes), kInflateBadData);
}

// A pair of code-length sets and the code that Inflate must return for them.
struct HeaderCase {
  const char* name;
  std::vector<uint8_t> literal;
  std::vector<uint8_t> distance;
  uint16_t expected;
};

TEST_F(InflateTest, DynamicHeadersWithBadCodeSets) {
  std::vector<uint8_t> oversubscribed(257, 0);
  // Three one-bit codes where only two fit: 3/2 of the code space.
  oversubscribed['a'] = oversubscribed['b'] = oversubscribed[256] = 1;
  std::vector<uint8_t> incomplete(257, 0);
  // One bit and two bits cover 1/2 + 1/4 of the code space, so some bit patterns have no symbol.
  incomplete['a'] = 1;
  incomplete[256] = 2;
  std::vector<uint8_t> lone(257, 0);  // a lone literal/length code stays incomplete
  lone[256] = 1;
  // Sets with too many codes give kInflateBadBlock, incomplete ones kInflateBadData, as do counts
  // above 286 literal/length or 30 distance codes. A lone distance code is accepted only with one
  // bit, so {2} fails here while {1} passes elsewhere.
  const std::vector<HeaderCase> cases = {
      {"287 literal/length codes", std::vector<uint8_t>(287, 0), {1}, kInflateBadData},
      {"288 literal/length codes", std::vector<uint8_t>(288, 0), {1}, kInflateBadData},
      {"31 distance codes", FourCodes(), std::vector<uint8_t>(31, 1), kInflateBadData},
      {"over-subscribed literals", oversubscribed, {1}, kInflateBadBlock},
      {"incomplete literals", incomplete, {1}, kInflateBadData},
      {"lone literal code", lone, {1}, kInflateBadData},
      {"over-subscribed distances", FourCodes(), {1, 1, 1}, kInflateBadBlock},
      {"incomplete distances", FourCodes(), {1, 2}, kInflateBadData},
      {"lone two-bit distance code", FourCodes(), {2}, kInflateBadData},
  };
  for (const HeaderCase& c : cases) {
    BitWriter w;
    DynamicHeader(w, true, c.literal, c.distance);
    // Enough input behind the header that the result comes from the code sets and not from the
    // feed running dry.
    w.Bits(0, 16);
    EXPECT_EQ(Run(w.bytes), c.expected) << c.name;
  }
}

// Writes the three count fields and the code-length code lengths of a dynamic block.
void LengthCodeHeader(BitWriter& w, uint32_t literals, uint32_t distances, const std::vector<uint8_t>& orderedLengths) {
  // orderedLengths follows the format's order 16, 17, 18, 0, 8, 7 and so on, and needs at least
  // four entries, because the count is stored less 4.
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(literals - 257, 5);
  w.Bits(distances - 1, 5);
  w.Bits(static_cast<uint32_t>(orderedLengths.size() - 4), 4);
  for (uint8_t l : orderedLengths) w.Bits(l, 3);
}

TEST_F(InflateTest, CodeLengthCodeAndRepeats) {
  // Code-length code over-subscribed (three one-bit codes) or incomplete.
  BitWriter over;
  // The one-bit codes belong to symbols 16, 17 and 18; the fourth entry leaves 0 unused.
  LengthCodeHeader(over, 257, 1, {1, 1, 1, 0});
  over.Bits(0, 16);
  EXPECT_EQ(Run(over.bytes), kInflateBadBlock);
  BitWriter none;
  LengthCodeHeader(none, 257, 1, {0, 0, 0, 0});
  none.Bits(0, 16);
  EXPECT_EQ(Run(none.bytes), kInflateBadData);

  // Code 0 (code '0') and code 18 (code '1'), order 16, 17, 18, 0.
  // 18 with 127 extra = 138 zeros, twice, runs past 257 + 1 lengths.
  BitWriter past;
  LengthCodeHeader(past, 257, 1, {0, 0, 1, 1});
  // The first repeat fills 138 of the 258 lengths and is valid; the second would reach 276.
  for (int i = 0; i < 2; ++i) {
    past.Code(1, 1);
    past.Bits(127, 7);
  }
  past.Bits(0, 16);
  EXPECT_EQ(Run(past.bytes), kInflateBadData);

  // Code 16 (code '1') first has no previous length to repeat.
  BitWriter first;
  // Symbols 16 and 0 get one bit each. Canonical order puts 0 first, so 16 is code 1.
  LengthCodeHeader(first, 257, 1, {1, 0, 0, 1});
  first.Code(1, 1);
  // The two extra bits of symbol 16 ask for three repeats, the smallest number it can express.
  first.Bits(0, 2);
  first.Bits(0, 16);
  EXPECT_EQ(Run(first.bytes), kInflateBadData);
}

TEST_F(InflateTest, RepeatsRunOnIntoTheDistanceLengths) {
  // Code-length code: lengths 2 (code 00), 16 (01), 17 (10), 18 (11); the
  // lengths come in the order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2.
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(1, 5);   // 258 literal/length codes
  w.Bits(3, 5);   // 4 distance codes
  w.Bits(12, 4);  // 16 code-length lengths
  // The first three entries belong to 16, 17 and 18, the last to length 2. Four codes of two bits
  // make a complete set.
  const uint8_t byOrder[16] = {2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  for (uint8_t l : byOrder) w.Bits(l, 3);
  // Writes n zero lengths: symbol 18 covers 11 to 138 of them with 7 extra bits, symbol 17 covers
  // 3 to 10 with 3. A remainder of 1 or 2 cannot be written, as length 0 has no code here.
  auto zeros = [&](uint32_t n) {
    while (n >= 11) {
      const uint32_t k = std::min<uint32_t>(n, 138);
      w.Code(3, 2);
      w.Bits(k - 11, 7);
      n -= k;
    }
    if (n == 0) return;
    ASSERT_GE(n, 3u);
    w.Code(2, 2);
    w.Bits(n - 3, 3);
  };
  zeros('a');
  w.Code(0, 2);  // 'a'
  w.Code(0, 2);  // 'b'
  // Covers 'c' to 255, which is 157 zeros: 138 and then 19, both with symbol 18.
  zeros(256 - 'c');
  w.Code(0, 2);  // 256
  // The repeat crosses from the literal/length set into the distance set. Only a decoder that
  // reads the 258 + 4 lengths as one sequence gets this right.
  w.Code(1, 2);  // three more: 257 and the first two distance codes
  w.Bits(0, 2);
  w.Code(0, 2);  // distance codes 2 and 3
  w.Code(0, 2);
  // Literal/length codes 'a' 00, 'b' 01, 256 10, 257 11; distance 2 is 01.
  w.Code(0, 2);
  w.Code(1, 2);
  // Length 3, followed by distance 2. After "ab" it copies 'a', 'b' and then the 'a' it has just
  // written.
  w.Code(3, 2);
  w.Code(1, 2);
  w.Code(2, 2);
  EXPECT_EQ(Run(w.bytes), kInflateDone);
  EXPECT_EQ(h.output, (Bytes{'a', 'b', 'a', 'b', 'a'}));
}

TEST_F(InflateTest, OutputReachesTheSinkInWholePieces) {
  EXPECT_EQ(Run(LongRun()), kInflateDone);
  EXPECT_EQ(h.output, Repeat('z', kLongRunBytes));
  EXPECT_EQ(h.sinkCounts, PieceCounts(kLongRunBytes));
}

TEST_F(InflateTest, SinkCodeStopsDecoding) {
  // The second call is in the middle of the output; nothing may be delivered after it.
  h.stopAtSink = 2;
  EXPECT_EQ(Run(LongRun()), 100);
  EXPECT_EQ(h.sinkCounts.size(), 2u);
  // The fourth call is the final one with the partial piece, so a code from the last delivery must
  // come back as well.
  h.stopAtSink = 4;
  h.stopCode = 9;
  EXPECT_EQ(Run(LongRun()), 9);
}

TEST_F(InflateTest, FeedCodeStopsDecoding) {
  h.endCode = 7;
  // Without any input the feed is asked for the block header, and its code is the result.
  EXPECT_EQ(Run(Bytes{}), 7);
  EXPECT_TRUE(h.sinkCounts.empty());
  // The stream ends after the stored length, before its complement.
  EXPECT_EQ(Run({0x01, 0x03, 0x00}), 7);
}

TEST_F(InflateTest, NoMemoryForTheTablesOfADynamicBlock) {
  const std::vector<uint8_t> literal = FourCodes();
  const std::vector<uint32_t> codes = CanonicalCodes(literal);
  BitWriter w;
  DynamicHeader(w, true, literal, {1});
  w.Code(codes['a'], 2);
  w.Code(codes[256], 2);
  // Replaces the amount set in SetUp. Run measures the free memory after this, so its check for
  // leftover tables still holds.
  platform::dos::InitConventionalMemory(4);
  EXPECT_EQ(Run(w.bytes), kInflateNoMemory);
  // A fixed block needs no memory.
  BitWriter fixed;
  FixedHeader(fixed);
  FixedSymbol(fixed, 'a');
  FixedSymbol(fixed, 256);
  EXPECT_EQ(Run(fixed.bytes), kInflateDone);
  EXPECT_EQ(h.output, Bytes{'a'});
}

#ifdef LYV_HAVE_ZLIB

Bytes RawDeflate(const Bytes& data, int level, int strategy) {
  z_stream z{};
  // Negative window bits make zlib write raw deflate data without its header and checksum, with a
  // window of 2 to the 15th = 32768 bytes.
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // deflateBound gives room for the whole result, so one call with Z_FINISH must reach
  // Z_STREAM_END.
  Bytes out(deflateBound(&z, data.size()) + 16);
  // next_in may be declared without const, but zlib only reads through it.
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

enum class DataKind { random, text, repetitive };

// The result depends only on the arguments: the standard fixes the output sequence of mt19937, so
// a failure can be repeated from its kind, size and seed.
Bytes MakeData(DataKind kind, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data;
  data.reserve(size);
  static const char* const kWords[] = {"the", "window", "of", "inflate", "PNG", "row", "filter", "a",
                                       "pixel", "colour", "deflate", "and", "32768", "\n", "block", "code"};
  while (data.size() < size) {
    switch (kind) {
      case DataKind::random:
        data.push_back(static_cast<uint8_t>(rng()));
        break;
      case DataKind::text: {
        const char* word = kWords[rng() % 16];
        data.insert(data.end(), word, word + std::strlen(word));
        data.push_back(rng() % 7 == 0 ? ',' : ' ');
        break;
      }
      case DataKind::repetitive: {
        // Runs and short patterns, as in flat image areas and gradients.
        const uint32_t run = 1 + rng() % 300;
        const uint8_t value = static_cast<uint8_t>(rng() % 4);
        const uint32_t period = 1 + rng() % 9;
        // Period 1 gives a flat run and longer ones a rising pattern of up to 9 steps. The values
        // stay between 0 and 3 + 8 = 11.
        for (uint32_t i = 0; i < run; ++i) data.push_back(static_cast<uint8_t>(value + i % period));
        break;
      }
    }
  }
  // Words and runs can pass the wanted size; the surplus is cut off.
  data.resize(size);
  return data;
}

struct RoundTrip {
  DataKind kind;
  int strategy;
  const char* name;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const RoundTrip& trip, std::ostream* os) { *os << trip.name; }

class InflateRoundTripTest : public InflateTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(InflateRoundTripTest, GivesBackExactlyTheInput) {
  const RoundTrip& p = GetParam();
  // Besides one big piece these are single bytes, an uneven start, a size that is no power of two,
  // and 65528. Entry 1, the single bytes, is picked out by index below.
  const std::vector<std::vector<size_t>> pieceSizes = {{1u << 20}, {1}, {7, 3}, {4093}, {65528}};
  // Both builds of the fast path (the BMI2 one where the processor has it).
  for (bool bmi2 : {false, true}) {
    SCOPED_TRACE(UseBmi2FastPath(bmi2) ? "BMI2 fast path" : "plain fast path");
    // Starts over for each build of the fast path, so both decode the same data.
    uint32_t seed = 1;
    // The sizes sit just below, at and above the window and the output piece, where the window
    // moves and the final count turns from full to 0 to 1.
    for (size_t size : {size_t{0}, size_t{1}, size_t{258}, size_t{32767}, size_t{32768}, size_t{32769},
                        size_t{kInflatePieceBytes - 1}, size_t{kInflatePieceBytes}, size_t{kInflatePieceBytes + 1},
                        size_t{100000}, size_t{300001}}) {
      const Bytes data = MakeData(p.kind, size, seed++);
      for (int level = 0; level <= 9; ++level) {
        // Large inputs at a few levels only, to keep the run short.
        if (size > 40000 && level % 3 != 0) continue;
        const Bytes stream = RawDeflate(data, level, p.strategy);
        for (size_t k = 0; k < pieceSizes.size(); ++k) {
          // Single bytes are the slowest way to feed, so large inputs use them at level 6 only.
          if (size > 40000 && k == 1 && level != 6) continue;
          SetInput(stream, pieceSizes[k]);
          ASSERT_EQ(Run(), kInflateDone) << "size " << size << " level " << level << " pieces " << k;
          ASSERT_TRUE(h.output == data) << "size " << size << " level " << level << " pieces " << k;
          ASSERT_EQ(h.sinkCounts, PieceCounts(size));
          // The feed is never asked past the stream's last byte.
          ASSERT_EQ(h.feedCalls, h.pieces.size());
        }
      }
    }
  }
  // The choice outlasts this test, so the BMI2 build is selected again for the ones that follow.
  UseBmi2FastPath(true);
}

// The strategies steer which blocks appear: Z_HUFFMAN_ONLY writes no matches, Z_RLE only matches
// at distance 1, and Z_FIXED no dynamic codes. The last argument turns each name into part of the
// test name, so names must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Zlib, InflateRoundTripTest,
    ::testing::Values(RoundTrip{DataKind::random, Z_DEFAULT_STRATEGY, "RandomDefault"},
                      RoundTrip{DataKind::text, Z_DEFAULT_STRATEGY, "TextDefault"},
                      RoundTrip{DataKind::repetitive, Z_DEFAULT_STRATEGY, "RepetitiveDefault"},
                      RoundTrip{DataKind::text, Z_FILTERED, "TextFiltered"},
                      RoundTrip{DataKind::repetitive, Z_FILTERED, "RepetitiveFiltered"},
                      RoundTrip{DataKind::text, Z_HUFFMAN_ONLY, "TextHuffmanOnly"},
                      RoundTrip{DataKind::random, Z_HUFFMAN_ONLY, "RandomHuffmanOnly"},
                      RoundTrip{DataKind::repetitive, Z_RLE, "RepetitiveRle"},
                      RoundTrip{DataKind::text, Z_RLE, "TextRle"},
                      RoundTrip{DataKind::text, Z_FIXED, "TextFixed"},
                      RoundTrip{DataKind::repetitive, Z_FIXED, "RepetitiveFixed"},
                      RoundTrip{DataKind::random, Z_FIXED, "RandomFixed"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST_F(InflateTest, TruncatedStreamsAskTheFeedAndStop) {
  for (DataKind kind : {DataKind::text, DataKind::repetitive}) {
    const Bytes data = MakeData(kind, 70000, 11);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
      const Bytes stream = RawDeflate(data, 6, strategy);
      std::mt19937 rng(5);
      for (int i = 0; i < 60; ++i) {
        // The first 20 runs cut after 0 to 19 bytes, within or near the first block's header; the
        // rest cut anywhere. At least the last byte is missing each time, so the stream cannot
        // finish.
        const size_t cut = i < 20 ? i : rng() % stream.size();
        SetInput(Bytes(stream.begin(), stream.begin() + cut), {1 + rng() % 50});
        EXPECT_EQ(Run(), 100) << "cut at " << cut;
        // What was delivered must be the beginning of the original data, even though the run
        // failed.
        EXPECT_TRUE(std::equal(h.output.begin(), h.output.end(), data.begin())) << "cut at " << cut;
        // A partial piece is handed over only when the stream ends properly, so an aborted run
        // shows whole pieces alone.
        for (uint32_t count : h.sinkCounts) EXPECT_EQ(count, kInflatePieceBytes);
      }
    }
  }
}

TEST_F(InflateTest, CorruptStreamsEndWithACode) {
  const Bytes data = MakeData(DataKind::text, 50000, 3);
  const Bytes stream = RawDeflate(data, 9, Z_DEFAULT_STRATEGY);
  std::mt19937 rng(9);
  for (int i = 0; i < 300; ++i) {
    Bytes bad = stream;
    // One to four changes per stream. The value is 1 to 255, so each one alters its byte, though
    // two that hit the same byte may cancel out.
    for (int k = 0; k < 1 + i % 4; ++k) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    SetInput(bad, {1 + rng() % 700});
    const uint16_t result = Run();
    // kInflateDone is allowed because raw deflate has no checksum: changed literals can still form
    // a valid stream. The output is therefore not compared.
    EXPECT_TRUE(result == kInflateDone || result == kInflateBadData || result == kInflateBadBlock || result == 100)
        << result;
    // The last count may be partial when the damaged stream still finishes. Writing k + 1 on the
    // left keeps the comparison right when the sink was not called at all.
    for (size_t k = 0; k + 1 < h.sinkCounts.size(); ++k) EXPECT_EQ(h.sinkCounts[k], kInflatePieceBytes);
  }
}

#endif  // LYV_HAVE_ZLIB

}  // namespace
}  // namespace viewer
