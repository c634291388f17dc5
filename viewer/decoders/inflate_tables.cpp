// Building the decoding tables from code lengths (canonical Huffman codes of
// RFC 1951, section 3.2.2). Codes are stored bit-reversed, since the stream
// delivers them most significant bit first into a least-significant-first
// bit buffer.
#include "viewer/decoders/inflate_tables.h"

#include <array>
#include <cstring>

namespace viewer {
namespace {

constexpr uint32_t kMaxCodeLength = 15;
constexpr uint32_t kMaxSymbols = 288;

// What a symbol means, without its code length: value << 16 | kind | extra bits.
constexpr uint32_t Symbol(uint32_t value, uint32_t kind, uint32_t extraBits) {
  return value << 16 | kind | extraBits;
}

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                  15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

uint32_t SymbolOf(CodeKind kind, uint32_t symbol) {
  switch (kind) {
    case CodeKind::literalLength:
      if (symbol < 256) return Symbol(symbol * 0x101, 0, 0);
      if (symbol == 256) return Symbol(0, kEntryEnd, 0);
      // 286 and 287 have fixed codes but no meaning.
      if (symbol > 285) return Symbol(0, kEntryInvalid, 0);
      return Symbol(kLengthBase[symbol - 257], kEntryBase, kLengthExtra[symbol - 257]);
    case CodeKind::distance:
      if (symbol > 29) return Symbol(0, kEntryInvalid, 0);
      return Symbol(kDistanceBase[symbol], kEntryBase, kDistanceExtra[symbol]);
    case CodeKind::codeLength:
      break;
  }
  return Symbol(symbol, kEntryBase, 0);
}

// Root entries of a literal whose code leaves room for a whole second
// literal code become pairs. A first literal of code length n (in the
// canonical order, shortest first) has its entries at its reversed code
// plus every k << n, and the entry at k (the remaining bits with the
// higher bits zero) serves every pattern of those bits when its code fits
// them. Both are read from the root's second copy, which has no pairs yet.
// Literals too long to leave room for the shortest one are not visited.
struct RootLiterals {
  uint16_t reversed[256];
  uint8_t length[256];
  uint32_t count = 0;
};

void PairLiterals(uint32_t* table, uint32_t rootBits, const RootLiterals& literals) {
  if (literals.count == 0) return;
  const uint32_t shortest = literals.length[0];
  const uint32_t* const single = table + (1u << rootBits);
  for (uint32_t s = 0; s < literals.count && literals.length[s] + shortest <= rootBits; ++s) {
    const uint32_t firstLength = literals.length[s];
    const uint32_t first = single[literals.reversed[s]];
    for (uint32_t k = 0; k < 1u << (rootBits - firstLength); ++k) {
      // Without branches: whether an entry pairs is a matter of chance.
      const uint32_t second = single[k];
      const bool pairs = EntryIsLiteral(second) & (firstLength + EntryDrop(second) <= rootBits);
      const uint32_t pair = (first & 0x00FF0000) | (second & 0x00FF0000) << 8 | (rootBits + 1) << 8 |
                            (firstLength + EntryDrop(second));
      table[literals.reversed[s] | k << firstLength] = pairs ? pair : first;
    }
  }
}

// The bytes 0..255 with their bits in reverse order.
struct ReversedBytes {
  uint8_t value[256];
  constexpr ReversedBytes() : value{} {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t r = 0;
      for (uint32_t i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
      value[b] = static_cast<uint8_t>(r);
    }
  }
};
constexpr ReversedBytes kReversedBytes;

// The low length bits of code in reverse order (length at most 16).
uint32_t Reversed(uint32_t code, uint32_t length) {
  const uint32_t both = uint32_t{kReversedBytes.value[code & 0xFF]} << 8 | kReversedBytes.value[(code >> 8) & 0xFF];
  return both >> (16 - length);
}

}  // namespace

uint16_t BuildCode(const uint8_t* lengths, uint32_t symbols, CodeKind kind, uint32_t rootBits,
                   bool incompleteAllowed, uint32_t* table, uint32_t capacity) {
  std::array<uint16_t, kMaxCodeLength + 1> count{};
  for (uint32_t s = 0; s < symbols; ++s) ++count[lengths[s]];
  uint32_t maxLength = 0;
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length)
    if (count[length] != 0) maxLength = length;

  int32_t left = 1;
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    left = left * 2 - count[length];
    if (left < 0) return kCodeOversubscribed;
  }
  if (left > 0 && !(incompleteAllowed && maxLength <= 1)) return kCodeIncomplete;

  // Symbols in canonical order: by code length, then by symbol.
  std::array<uint16_t, kMaxCodeLength + 2> offset{};
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length) offset[length + 1] = offset[length] + count[length];
  std::array<uint16_t, kMaxSymbols> sorted{};
  for (uint32_t s = 0; s < symbols; ++s)
    if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

  const uint32_t rootSize = 1u << rootBits;
  // The literal/length root is stored twice (see the header).
  const uint32_t rootCopies = kind == CodeKind::literalLength ? 2 : 1;
  if (rootCopies * rootSize > capacity) return kCodeOversubscribed;
  // Only the unused patterns of a lone one-bit code (or of no code) stay
  // invalid; a complete code fills every entry itself.
  const uint32_t invalid = kEntryInvalid | maxLength * 0x101;
  if (left > 0)
    for (uint32_t i = 0; i < rootSize; ++i) table[i] = invalid;

  const uint32_t coded = offset[kMaxCodeLength + 1];  // symbols that have a code
  uint32_t code = 0;
  uint32_t next = rootCopies * rootSize;  // first free entry after the tables so far
  uint32_t linkPrefix = rootSize;         // root prefix of the current sub-table (none yet)
  uint32_t linkStart = 0, linkBits = 0;
  RootLiterals literals;
  for (uint32_t i = 0; i < coded; ++i) {
    const uint32_t symbol = sorted[i];
    const uint32_t length = lengths[symbol];
    // A literal's bits 8-11 are the next lookup's width (see the header).
    const bool literal = kind == CodeKind::literalLength && symbol < 256;
    const uint32_t entry = SymbolOf(kind, symbol) + length + (literal ? kLiteralRootBits : length) * 0x100;
    const uint32_t reversed = Reversed(code, length);
    if (length <= rootBits) {
      for (uint32_t j = reversed; j < rootSize; j += 1u << length) table[j] = entry;
      if (literal) {
        literals.reversed[literals.count] = static_cast<uint16_t>(reversed);
        literals.length[literals.count++] = static_cast<uint8_t>(length);
      }
    } else {
      const uint32_t prefix = reversed & (rootSize - 1);
      if (prefix != linkPrefix) {
        // The sub-table takes as many index bits as the codes left under
        // this prefix need (count holds the codes not yet placed).
        linkBits = length - rootBits;
        int32_t room = 1 << linkBits;
        while (linkBits + rootBits < maxLength) {
          room -= count[linkBits + rootBits];
          if (room <= 0) break;
          ++linkBits;
          room <<= 1;
        }
        if (next + (1u << linkBits) > capacity) return kCodeOversubscribed;
        linkStart = next;
        next += 1u << linkBits;
        linkPrefix = prefix;
        for (uint32_t j = 0; j < (1u << linkBits); ++j) table[linkStart + j] = invalid;
        table[prefix] = kEntryLink | linkStart << 16 | linkBits << 8;
      }
      for (uint32_t j = reversed >> rootBits; j < (1u << linkBits); j += 1u << (length - rootBits))
        table[linkStart + j] = entry;
    }
    --count[length];
    ++code;
    if (i + 1 < coded) code <<= lengths[sorted[i + 1]] - length;
  }
  if (kind == CodeKind::literalLength) {
    std::memcpy(table + rootSize, table, rootSize * sizeof(uint32_t));
    PairLiterals(table, rootBits, literals);
    std::memcpy(table + rootSize, table, rootSize * sizeof(uint32_t));
  }
  return kCodeBuilt;
}

namespace {

struct FixedTables {
  bool built = false;
  // As in a dynamic block, the distance table follows the literal/length
  // table's kLiteralTableEntries.
  std::array<uint32_t, kLiteralTableEntries + (1u << kDistanceRootBits)> tables{};
};
FixedTables fixedTables;

void BuildFixedTables() {
  if (fixedTables.built) return;
  std::array<uint8_t, 288> lengths{};
  for (uint32_t s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  uint32_t* const literal = fixedTables.tables.data();
  BuildCode(lengths.data(), 288, CodeKind::literalLength, kLiteralRootBits, false, literal, kLiteralTableEntries);
  // All 32 distance codes have five bits; 30 and 31 decode as invalid.
  lengths.fill(5);
  BuildCode(lengths.data(), 32, CodeKind::distance, kDistanceRootBits, false, literal + kLiteralTableEntries,
            1u << kDistanceRootBits);
  fixedTables.built = true;
}

}  // namespace

const uint32_t* FixedLiteralTable() {
  BuildFixedTables();
  return fixedTables.tables.data();
}

const uint32_t* FixedDistanceTable() { return FixedLiteralTable() + kLiteralTableEntries; }

}  // namespace viewer
