// The decoding tables of the inflater: one lookup table per Huffman code,
// indexed by the next input bits (least significant first). A root table of
// rootBits entries resolves every code up to that length; longer codes go
// through one sub-table per root prefix, sized for the codes that share it.
//
// An entry is one 32-bit word:
//   bits 0-7   bits to drop: the code's length plus its extra bits
//   bits 8-11  the code's length (a sub-table link: its index bits); for a
//              literal, the bits of the next lookup (below)
//   bits 12-15 the kind (below; a literal has none)
//   bits 16-31 literal value, length or distance base, or sub-table offset
// A literal's value is in bits 16-23 and again in bits 24-31. Where the root
// bits hold a literal's code and the whole code of a second literal after
// it, the root entry is a literal pair: bits 24-31 hold the second literal
// and bits 0-7 the two codes' lengths. A literal's bits 0-15 are the start
// and width of the next root lookup (BMI's bextr takes them as they are):
// kLiteralRootBits, or one more for a pair. The literal/length root is
// stored twice, so that a lookup one bit wider finds the same entry.
#pragma once

#include <cstdint>

namespace viewer {

// Root sizes: wide enough that nearly every code of a block is one lookup.
inline constexpr uint32_t kLiteralRootBits = 11;

inline constexpr uint32_t kEntryBase = 0x1000;  // a length or distance base, a code-length symbol
inline constexpr uint32_t kEntryEnd = 0x2000;
inline constexpr uint32_t kEntryLink = 0x4000;
inline constexpr uint32_t kEntryInvalid = 0x8000;
inline constexpr uint32_t kEntryKinds = 0xF000;  // none of them: a literal or a pair

inline uint32_t EntryDrop(uint32_t entry) { return entry & 0xFF; }
inline uint32_t EntryCodeLength(uint32_t entry) { return (entry >> 8) & 0xF; }
inline uint32_t EntryValue(uint32_t entry) { return entry >> 16; }
inline uint8_t EntryLiteral(uint32_t entry) { return static_cast<uint8_t>(entry >> 16); }
inline bool EntryIsLiteral(uint32_t entry) { return (entry & kEntryKinds) == 0; }
inline bool EntryIsPair(uint32_t entry) {
  return EntryIsLiteral(entry) && EntryCodeLength(entry) == kLiteralRootBits + 1;
}

inline constexpr uint32_t kDistanceRootBits = 8;
inline constexpr uint32_t kLengthCodeRootBits = 7;
// The most entries a complete code can need with those root sizes and codes
// of up to 15 bits. Literal/length: the root twice and at most 143
// sub-tables of at most 16 entries (a sub-table holds two codes or more, of 286 at most).
// Distance: zlib's "enough" count for 32 symbols (more than the 30 a dynamic
// block may have). The code-length code has no sub-tables.
inline constexpr uint32_t kLiteralTableEntries = 2 * 2048 + 143 * 16;
inline constexpr uint32_t kDistanceTableEntries = 402;
inline constexpr uint32_t kLengthCodeTableEntries = 128;

enum class CodeKind : uint8_t { literalLength, distance, codeLength };

// Result of building a table.
inline constexpr uint16_t kCodeBuilt = 0;
inline constexpr uint16_t kCodeIncomplete = 1;
inline constexpr uint16_t kCodeOversubscribed = 2;

// Builds the table of a code from its code lengths (0 = unused symbol) into
// table (capacity entries). An incomplete code is refused unless
// incompleteAllowed and it has at most one code of length 1 (the lone
// distance code of RFC 1951); its unused bit patterns decode as invalid. A
// literal/length table gets its literal pairs and its root twice.
uint16_t BuildCode(const uint8_t* lengths, uint32_t symbols, CodeKind kind, uint32_t rootBits,
                   bool incompleteAllowed, uint32_t* table, uint32_t capacity);

// The tables of the fixed code, built on first use and kept. As in a dynamic
// block, the distance table is the literal/length table + kLiteralTableEntries.
const uint32_t* FixedLiteralTable();
const uint32_t* FixedDistanceTable();

}  // namespace viewer
