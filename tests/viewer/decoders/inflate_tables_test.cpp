// The inflater's decoding tables: literal pairs in the literal/length root,
// which is stored twice, and no pairs in the other codes.
#include "viewer/decoders/inflate_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace viewer {
namespace {

// 'a' in 1 bit, 'b' in 2, end of block and length 3 in 3 (a complete code).
std::vector<uint8_t> ShortLiteralCode() {
  std::vector<uint8_t> lengths(258, 0);
  lengths['a'] = 1;
  lengths['b'] = 2;
  lengths[256] = lengths[257] = 3;
  return lengths;
}

struct PairCase {
  uint32_t index;  // the next input bits, first bit lowest
  bool pair;
  uint8_t first, second;
  uint32_t drop;
};

TEST(InflateTables, RootEntriesHoldingTwoLiteralCodesArePairs) {
  std::vector<uint32_t> table(kLiteralTableEntries);
  const std::vector<uint8_t> lengths = ShortLiteralCode();
  ASSERT_EQ(BuildCode(lengths.data(), 258, CodeKind::literalLength, kLiteralRootBits, false, table.data(),
                      kLiteralTableEntries),
            kCodeBuilt);
  // Codes, first bit first: a = 0, b = 10, end = 110, length 3 = 111.
  const PairCase cases[] = {
      {0b000, true, 'a', 'a', 2},   // a a
      {0b010, true, 'a', 'b', 3},   // a b
      {0b110, false, 'a', 'a', 1},  // a, then the end of the block
      {0b001, true, 'b', 'a', 3},   // b a
      {0b101, true, 'b', 'b', 4},   // b b
      {0b11101, false, 'b', 'b', 2},  // b, then a length
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.index);
    const uint32_t entry = table[c.index];
    EXPECT_TRUE(EntryIsLiteral(entry));
    EXPECT_EQ(EntryIsPair(entry), c.pair);
    EXPECT_EQ(EntryLiteral(entry), c.first);
    EXPECT_EQ(static_cast<uint8_t>(entry >> 24), c.second);
    EXPECT_EQ(EntryDrop(entry), c.drop);
    // The next lookup takes one bit more after a pair.
    EXPECT_EQ(EntryCodeLength(entry), c.pair ? kLiteralRootBits + 1 : kLiteralRootBits);
  }
  // The end of the block and the length are no literals.
  EXPECT_EQ(table[0b011] & kEntryKinds, kEntryEnd);
  EXPECT_EQ(table[0b111] & kEntryKinds, kEntryBase);
  // The root's second copy: the same entries, one index bit higher.
  const uint32_t root = 1u << kLiteralRootBits;
  for (uint32_t i = 0; i < root; ++i) ASSERT_EQ(table[root + i], table[i]) << i;
}

TEST(InflateTables, OnlyTheLiteralLengthCodeHasPairs) {
  // Two one-bit codes: as literals every root entry would pair.
  std::vector<uint8_t> lengths(19, 0);
  lengths[0] = lengths[1] = 1;
  std::vector<uint32_t> table(kLengthCodeTableEntries);
  ASSERT_EQ(BuildCode(lengths.data(), 19, CodeKind::codeLength, kLengthCodeRootBits, false, table.data(),
                      kLengthCodeTableEntries),
            kCodeBuilt);
  for (uint32_t i = 0; i < (1u << kLengthCodeRootBits); ++i) {
    EXPECT_EQ(EntryDrop(table[i]), 1u) << i;
    EXPECT_EQ(EntryValue(table[i]), i & 1) << i;
  }
  std::vector<uint32_t> distances(kDistanceTableEntries);
  ASSERT_EQ(BuildCode(lengths.data(), 2, CodeKind::distance, kDistanceRootBits, false, distances.data(),
                      kDistanceTableEntries),
            kCodeBuilt);
  for (uint32_t i = 0; i < (1u << kDistanceRootBits); ++i) EXPECT_EQ(EntryDrop(distances[i]), 1u) << i;
  // The fixed literal codes (8 and 9 bits) never pair in the root.
  for (uint32_t i = 0; i < (1u << kLiteralRootBits); ++i) {
    const uint32_t entry = FixedLiteralTable()[i];
    EXPECT_FALSE(EntryIsPair(entry)) << i;
  }
}

}  // namespace
}  // namespace viewer
