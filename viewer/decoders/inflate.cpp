// The inflater. Input bits come from the feed's range into a 64-bit bit
// buffer (least significant bit first); decoded bytes go straight on in the
// caller's output buffer: the window (the last 32 KB of output) lies whole
// behind the write point, so a match's source is always out - distance.
// Each time the write point passes the end of a piece, the piece goes to the
// sink and the window, with what ran past the piece's end, moves down to
// the buffer's start (one copy of 32 KB a piece).
//
// Codes are decoded on a fast path while at least kFastInput bytes of the
// range are left and the write point is inside the piece: the bit buffer is
// refilled eight bytes at a time, up to two literals or literal pairs, or
// one match, are taken per refill (a literal's entry gives the next
// lookup's start and width, one bextr with BMI) and matches are copied in
// whole 16-byte pieces that may run up to 63 bytes past the match (into
// bytes not yet written, or the slack behind the piece). Near the end of
// the range the careful path takes one code at a time: bits fetched byte by
// byte across feed calls, matches copied byte by byte. Both give the same
// bytes.
#include "viewer/decoders/inflate.h"

#include <emmintrin.h>

#include <cstring>

#include "platform/dos/conventional_memory.h"
#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/inflate_tables.h"

namespace viewer {

InflateState inflate;

namespace {

// The buffer's parts: the window, then the piece from kPieceStart to kPieceEnd.
constexpr uint32_t kPieceStart = kInflateWindowBytes;
constexpr uint32_t kPieceEnd = kPieceStart + kInflatePieceBytes;
// A code begun inside the piece writes at most a longest match rounded up
// to the 64 bytes of a fast copy's step.
static_assert(kInflateSlackBytes >= (258 + 63) / 64 * 64);
// The window and the bytes past the piece move down without overlapping.
static_assert(kInflatePieceBytes >= kInflateWindowBytes + kInflateSlackBytes);

struct InflateWork {
  uint64_t bitBuffer = 0;  // bits above bitCount are zero or the next input byte's
  uint32_t bitCount = 0;
  bool windowFilled = false;  // a piece has gone: every distance reaches output
};
InflateWork work;

// A dynamic block's three tables, in one heap block.
constexpr uint32_t kDynamicTableBytes =
    (kLiteralTableEntries + kDistanceTableEntries + kLengthCodeTableEntries) * sizeof(uint32_t);

// Waits for the feed to make bytes available.
uint16_t FillInput() {
  while (inflate.inputPos >= inflate.inputEnd) {
    const uint16_t result = inflate.inflateFeed();
    if (result != 0) return result;
  }
  return 0;
}

// Makes at least n (at most 32) bits available.
uint16_t NeedBits(uint32_t n) {
  while (work.bitCount < n) {
    if (inflate.inputEnd >= inflate.inputPos + 8) {
      // Whole bytes up to 56 or more bits; the part of a byte that does not
      // fit is loaded again, unchanged, by the next refill.
      work.bitBuffer |= LittleEndian64(inflate.input + inflate.inputPos) << work.bitCount;
      inflate.inputPos += (63 - work.bitCount) >> 3;
      work.bitCount |= 56;
      continue;
    }
    if (inflate.inputPos >= inflate.inputEnd) {
      const uint16_t result = FillInput();
      if (result != 0) return result;
    }
    work.bitBuffer |= uint64_t{inflate.input[inflate.inputPos++]} << work.bitCount;
    work.bitCount += 8;
  }
  return 0;
}

void DropBits(uint32_t n) {
  work.bitBuffer >>= n;
  work.bitCount -= n;
}

uint32_t PeekBits(uint32_t n) { return static_cast<uint32_t>(work.bitBuffer) & ((1u << n) - 1); }

// Looks up the next code; the entry is final once its code is there (a
// literal's whole drop: a pair's second code is there in any stream that
// goes on, as the code after the first literal is no shorter).
uint16_t DecodeEntry(const uint32_t* table, uint32_t rootBits, uint32_t& entry) {
  for (;;) {
    uint32_t e = table[PeekBits(rootBits)];
    if (e & kEntryLink)
      e = table[EntryValue(e) + ((work.bitBuffer >> rootBits) & ((1u << EntryCodeLength(e)) - 1))];
    if ((EntryIsLiteral(e) ? EntryDrop(e) : EntryCodeLength(e)) <= work.bitCount) {
      entry = e;
      return 0;
    }
    const uint16_t result = NeedBits(work.bitCount + 1);
    if (result != 0) return result;
  }
}

// Drops a base entry's code with its extra bits and returns base + extra.
uint16_t TakeBase(uint32_t entry, uint32_t& value) {
  const uint16_t result = NeedBits(EntryDrop(entry));
  if (result != 0) return result;
  const uint32_t codeLength = EntryCodeLength(entry);
  value = EntryValue(entry) + ((work.bitBuffer >> codeLength) & ((1u << (EntryDrop(entry) - codeLength)) - 1));
  DropBits(EntryDrop(entry));
  return 0;
}

// Once the write point has passed the piece's end: the piece goes to the
// sink, and the window behind the piece's end, with the bytes written past
// it, moves down in front of the next piece.
uint16_t MakeRoom() {
  if (inflate.outputPos < kPieceEnd) return 0;
  uint8_t* const buffer = inflate.inflateBuffer;
  const uint16_t result = inflate.inflateSink(buffer + kPieceStart, kInflatePieceBytes);
  std::memcpy(buffer, buffer + kInflatePieceBytes, inflate.outputPos - kInflatePieceBytes);
  inflate.outputPos -= kInflatePieceBytes;
  work.windowFilled = true;
  return result;
}

// The write point is inside the piece (MakeRoom was called since the last
// code): a whole match fits before the buffer's end.
void PutByte(uint8_t value) { inflate.inflateBuffer[inflate.outputPos++] = value; }

uint16_t CopyMatch(uint32_t length, uint32_t distance) {
  // A distance may not reach before the first byte of the stream.
  if (!work.windowFilled && distance > inflate.outputPos - kPieceStart) return kInflateBadData;
  uint8_t* const out = inflate.inflateBuffer + inflate.outputPos;
  const uint8_t* const from = out - distance;
  for (uint32_t i = 0; i < length; ++i) out[i] = from[i];
  inflate.outputPos += length;
  return 0;
}

// At most two refills per step read up to 15 bytes past the step's start.
constexpr uint32_t kFastInput = 16;
// Fast-path results besides the inflater's codes.
constexpr uint16_t kFastLeft = 0xFFFF;  // the range is nearly used up, or the piece is full
constexpr uint16_t kBlockEnd = 0;

#define LYV_INLINE inline __attribute__((always_inline))

template <uint32_t n>
LYV_INLINE void CopyPiece(uint8_t* to, const uint8_t* from) {
  uint8_t piece[n];
  std::memcpy(piece, from, n);
  std::memcpy(to, piece, n);
}

LYV_INLINE void PutPiece16(uint8_t* to, __m128i piece) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), piece);
}

// For a distance under 16: the shortest multiple of it of at least 16.
struct ShortPeriods {
  uint8_t period[16];
  constexpr ShortPeriods() : period{} {
    for (uint32_t d = 1; d < 16; ++d) period[d] = static_cast<uint8_t>(d * ((16 + d - 1) / d));
  }
};
constexpr ShortPeriods kShortPeriods;

// Copies a match from distance bytes back in whole pieces, four a step at
// distance 1 and at 16 or more (one step for most matches, five for the
// longest: fewer loop exits to mispredict than at two a step), which may
// write up to 63 bytes past the match's end (bytes not yet output). Each piece is
// loaded after the pieces before it are stored, so a source that overlaps
// the match reads what a byte-by-byte copy would.
LYV_INLINE void CopyAhead(uint8_t* out, uint32_t distance, uint32_t length) {
  uint8_t* const end = out + length;
  if (distance >= 16) {
    const uint8_t* from = out - distance;
    do {
      CopyPiece<16>(out, from);
      CopyPiece<16>(out + 16, from + 16);
      CopyPiece<16>(out + 32, from + 32);
      CopyPiece<16>(out + 48, from + 48);
      out += 64;
      from += 64;
    } while (out < end);
  } else if (distance == 1) {
    const __m128i piece = _mm_set1_epi8(static_cast<char>(out[-1]));
    do {
      PutPiece16(out, piece);
      PutPiece16(out + 16, piece);
      PutPiece16(out + 32, piece);
      PutPiece16(out + 48, piece);
      out += 64;
    } while (out < end);
  } else {
    // A short period: 8-byte pieces from distance back, a step of the
    // distance (8 at most) apart, each making a step's bytes right, until a
    // whole period of at least 16 bytes is there; then 16-byte pieces from
    // that period back.
    const uint32_t step = distance < 8 ? distance : 8;
    const uint32_t period = kShortPeriods.period[distance];
    uint8_t* const patternEnd = out + period;
    uint8_t* at = out;
    do {
      CopyPiece<8>(at, at - distance);
      at += step;
    } while (at < patternEnd && at < end);
    for (at = patternEnd; at < end; at += 16) CopyPiece<16>(at, at - period);
  }
}

// Decodes codes while the range has room for a whole step and the write
// point is inside the piece; the caller sees to both for the first.
//
// How it goes: the bit count is kept in the low byte of count, whole
// entries are subtracted from it (their low byte is the bits to drop) and
// the bits above are junk. A refill loads eight bytes and leaves all 64
// bits of the buffer as input, though it counts only 56 or more: the bits
// above the count are the next input bits, loaded again by the next
// refill. So a step that starts right after a refill has 64 bits: two
// root entries (literals or literal pairs) and a lookup, or a match (its
// length, distance and extra bits take at most 48) and a lookup, all
// without a refill in between. The next code's entry is looked up before
// each refill: a refill only adds bits above the ones there, so the lookup
// need not wait for its load. The output needs one test a step: a step
// begun inside the piece ends inside the slack behind it.
// The root index after a literal entry's code (see LYV_LOOKUP_AFTER).
template <bool bmi>
LYV_INLINE uint32_t NextIndex(uint64_t bits, uint32_t entry) {
  if constexpr (bmi) {
    uint64_t index;
    asm("bextr %2, %1, %0" : "=r"(index) : "r"(bits), "r"(uint64_t{entry}));
    return static_cast<uint32_t>(index);
  } else {
    return static_cast<uint32_t>(bits >> (entry & 63)) & ((1u << kLiteralRootBits) - 1);
  }
}

template <bool bmi, bool windowFilled>
LYV_INLINE uint16_t DecodeFastBody(const uint32_t* literalTable) {
  const uint32_t* const distanceTable = literalTable + kLiteralTableEntries;
  constexpr uint32_t literalMask = (1u << kLiteralRootBits) - 1;
  constexpr uint32_t distanceMask = (1u << kDistanceRootBits) - 1;
  const uint8_t* in = inflate.input + inflate.inputPos;
  const uint8_t* const inLimit = inflate.input + inflate.inputEnd - kFastInput;
  uint8_t* const buffer = inflate.inflateBuffer;
  uint8_t* out = buffer + inflate.outputPos;
  uint8_t* const outLimit = buffer + kPieceEnd;
  uint64_t bits = work.bitBuffer;
  uint32_t count = work.bitCount;
  uint16_t result = kFastLeft;

// Whole bytes up to at least 56 bits (see NeedBits).
#define LYV_REFILL()                            \
  do {                                          \
    bits |= LittleEndian64(in) << (count & 63); \
    in += 7 - ((count >> 3) & 7);               \
    count |= 56;                                \
  } while (false)
#define LYV_DROP(entry)          \
  do {                           \
    bits >>= (entry) & 63;       \
    count -= (entry);            \
  } while (false)
#define LYV_LOOKUP() literalTable[bits & literalMask]
// A length or distance: base + extra bits.
#define LYV_BASE(entry) \
  (EntryValue(entry) + static_cast<uint32_t>((bits & ((uint64_t{1} << EntryDrop(entry)) - 1)) >> EntryCodeLength(entry)))
// The root entry after a literal entry's code, from the bits before it is
// dropped: its bits 0-15 are the start and width of the lookup (see
// inflate_tables.h), so with BMI one bextr finds the index; without it the
// root's second copy lets a pair's one bit more be masked off.
#define LYV_LOOKUP_AFTER(entry) literalTable[NextIndex<bmi>(bits, entry)]
// A root literal entry: both its bytes (a single literal holds its value
// twice), the second one counted only for a pair (width kLiteralRootBits + 1).
#define LYV_PUT_LITERALS(entry)                                         \
  do {                                                                  \
    const uint16_t twoBytes = static_cast<uint16_t>(EntryValue(entry)); \
    std::memcpy(out, &twoBytes, 2);                                     \
    out += 1 + (((entry) >> 10) & 1);                                   \
  } while (false)

  LYV_REFILL();
  uint32_t entry = LYV_LOOKUP();
  while (in <= inLimit && out < outLimit) {
    // All 64 bits are input here: a refill leaves the bits above the count
    // as the next input bits, and nothing was taken since.
    if (EntryIsLiteral(entry)) {
      // Two root entries of at most kLiteralRootBits and a lookup fit.
      uint32_t literals = entry;
      entry = LYV_LOOKUP_AFTER(literals);
      LYV_DROP(literals);
      LYV_PUT_LITERALS(literals);
      if (EntryIsLiteral(entry)) {
        literals = entry;
        entry = LYV_LOOKUP_AFTER(literals);
        LYV_DROP(literals);
        LYV_REFILL();
        LYV_PUT_LITERALS(literals);
        continue;
      }
      // A match after one root entry: a refill, so that the match starts
      // with all 64 bits, as at the top of the loop.
      LYV_REFILL();
    }
    // All 64 bits are input here (see above): a literal from a sub-table
    // and a lookup, or a length (at most 20 bits with its extra bits), a
    // distance (28) and the next lookup (11) fit without a refill.
    // Anything but a length from the root (one test on the common path): a
    // sub-table, the block's end or an invalid code.
    if (entry & (kEntryLink | kEntryEnd | kEntryInvalid)) {
      if (entry & kEntryLink) {
        entry = literalTable[EntryValue(entry) + ((bits >> kLiteralRootBits) & ((1u << EntryCodeLength(entry)) - 1))];
        if (EntryIsLiteral(entry)) {
          const uint8_t literal = static_cast<uint8_t>(EntryValue(entry));
          LYV_DROP(entry);
          entry = LYV_LOOKUP();
          LYV_REFILL();
          *out++ = literal;
          continue;
        }
      }
      if (entry & (kEntryEnd | kEntryInvalid)) {
        if (entry & kEntryInvalid) return kInflateBadData;
        LYV_DROP(entry);
        result = kBlockEnd;
        break;
      }
    }
    const uint32_t length = LYV_BASE(entry);
    LYV_DROP(entry);
    entry = distanceTable[bits & distanceMask];
    if (entry & (kEntryLink | kEntryInvalid)) {
      if (entry & kEntryLink)
        entry = distanceTable[EntryValue(entry) + ((bits >> kDistanceRootBits) & ((1u << EntryCodeLength(entry)) - 1))];
      if (entry & kEntryInvalid) return kInflateBadData;
    }
    const uint32_t distance = LYV_BASE(entry);
    LYV_DROP(entry);
    // A distance may not reach before the first byte of the stream.
    if (!windowFilled && distance > static_cast<uint32_t>(out - (buffer + kPieceStart))) return kInflateBadData;
    // The next step's lookup and refill go ahead of the copy.
    entry = LYV_LOOKUP();
    LYV_REFILL();
    CopyAhead(out, distance, length);
    out += length;
  }
#undef LYV_REFILL
#undef LYV_DROP
#undef LYV_LOOKUP
#undef LYV_BASE
#undef LYV_LOOKUP_AFTER
#undef LYV_PUT_LITERALS
  inflate.inputPos = static_cast<uint32_t>(in - inflate.input);
  inflate.outputPos = static_cast<uint32_t>(out - buffer);
  work.bitBuffer = bits;
  work.bitCount = count & 0xFF;
  return result;
}

// The same code twice: as built for every x86-64 processor, and with BMI2's
// shifts and bit masks (no flags, no count register), taken when the
// processor has them. Both give the same bytes.
uint16_t DecodeFastPlain(const uint32_t* literalTable) {
  return work.windowFilled ? DecodeFastBody<false, true>(literalTable) : DecodeFastBody<false, false>(literalTable);
}
__attribute__((target("bmi,bmi2"))) uint16_t DecodeFastBmi2(const uint32_t* literalTable) {
  return work.windowFilled ? DecodeFastBody<true, true>(literalTable) : DecodeFastBody<true, false>(literalTable);
}
using DecodeFastProc = uint16_t (*)(const uint32_t*);
bool HasBmi2() { return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"); }
DecodeFastProc DecodeFast = HasBmi2() ? DecodeFastBmi2 : DecodeFastPlain;

// Decodes literals and matches up to the end of the block.
uint16_t DecodeCodes(const uint32_t* literalTable, const uint32_t* distanceTable) {
  for (;;) {
    uint16_t result = MakeRoom();
    if (result != 0) return result;
    if (inflate.inputEnd >= inflate.inputPos + kFastInput) {
      const uint16_t fast = DecodeFast(literalTable);
      if (fast != kFastLeft) return fast;
      // The piece is full, or the range nearly used up.
      if (inflate.outputPos >= kPieceEnd) continue;
    }
    uint32_t entry = 0;
    result = DecodeEntry(literalTable, kLiteralRootBits, entry);
    if (result != 0) return result;
    if (EntryIsLiteral(entry)) {
      DropBits(EntryDrop(entry));
      PutByte(EntryLiteral(entry));
      if (EntryIsPair(entry)) PutByte(static_cast<uint8_t>(EntryValue(entry) >> 8));
      continue;
    }
    if (entry & kEntryEnd) {
      DropBits(EntryDrop(entry));
      return 0;
    }
    if (entry & kEntryInvalid) return kInflateBadData;
    uint32_t length = 0, distance = 0;
    result = TakeBase(entry, length);
    if (result == 0) result = DecodeEntry(distanceTable, kDistanceRootBits, entry);
    if (result != 0) return result;
    if (entry & kEntryInvalid) return kInflateBadData;
    result = TakeBase(entry, distance);
    if (result == 0) result = CopyMatch(length, distance);
    if (result != 0) return result;
  }
}

uint16_t StoredBlock() {
  DropBits(work.bitCount & 7);
  uint16_t result = NeedBits(32);
  if (result != 0) return result;
  uint32_t length = PeekBits(16);
  const uint32_t complement = static_cast<uint32_t>(work.bitBuffer >> 16) & 0xFFFF;
  DropBits(32);
  if ((length ^ 0xFFFF) != complement) return kInflateBadData;
  // Whole bytes still in the bit buffer come first, then the input itself.
  for (; length > 0 && work.bitCount >= 8; --length) {
    result = MakeRoom();
    if (result != 0) return result;
    PutByte(static_cast<uint8_t>(work.bitBuffer));
    DropBits(8);
  }
  if (work.bitCount == 0) work.bitBuffer = 0;
  while (length > 0) {
    result = MakeRoom();
    if (result == 0) result = FillInput();
    if (result != 0) return result;
    uint32_t n = inflate.inputEnd - inflate.inputPos;
    if (n > length) n = length;
    if (n > kPieceEnd - inflate.outputPos) n = kPieceEnd - inflate.outputPos;
    std::memcpy(inflate.inflateBuffer + inflate.outputPos, inflate.input + inflate.inputPos, n);
    inflate.inputPos += n;
    inflate.outputPos += n;
    length -= n;
  }
  return 0;
}

// The order in which a dynamic block gives the code lengths of the code-length code.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

uint16_t BuildError(uint16_t built) { return built == kCodeOversubscribed ? kInflateBadBlock : kInflateBadData; }

uint16_t DynamicTables(uint32_t* literalTable, uint32_t* distanceTable, uint32_t* lengthCodeTable) {
  uint16_t result = NeedBits(14);
  if (result != 0) return result;
  const uint32_t literalCodes = PeekBits(5) + 257;
  const uint32_t distanceCodes = ((work.bitBuffer >> 5) & 0x1F) + 1;
  const uint32_t lengthCodes = ((work.bitBuffer >> 10) & 0xF) + 4;
  DropBits(14);
  if (literalCodes > 286 || distanceCodes > 30) return kInflateBadData;

  uint8_t lengths[286 + 30] = {};
  for (uint32_t i = 0; i < lengthCodes; ++i) {
    result = NeedBits(3);
    if (result != 0) return result;
    lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(PeekBits(3));
    DropBits(3);
  }
  uint16_t built = BuildCode(lengths, 19, CodeKind::codeLength, kLengthCodeRootBits, false, lengthCodeTable,
                             kLengthCodeTableEntries);
  if (built != kCodeBuilt) return BuildError(built);

  const uint32_t total = literalCodes + distanceCodes;
  std::memset(lengths, 0, sizeof lengths);
  for (uint32_t i = 0; i < total;) {
    uint32_t entry = 0;
    result = DecodeEntry(lengthCodeTable, kLengthCodeRootBits, entry);
    if (result != 0) return result;
    DropBits(EntryDrop(entry));
    const uint32_t symbol = EntryValue(entry);
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    // 16 repeats the previous length 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
    const uint32_t extraBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
    result = NeedBits(extraBits);
    if (result != 0) return result;
    const uint32_t repeat = (symbol == 16 ? 3 : symbol == 17 ? 3 : 11) + PeekBits(extraBits);
    DropBits(extraBits);
    if (symbol == 16 && i == 0) return kInflateBadData;
    if (i + repeat > total) return kInflateBadData;
    const uint8_t value = symbol == 16 ? lengths[i - 1] : 0;
    for (uint32_t k = 0; k < repeat; ++k) lengths[i++] = value;
  }
  built = BuildCode(lengths, literalCodes, CodeKind::literalLength, kLiteralRootBits, false, literalTable,
                    kLiteralTableEntries);
  if (built != kCodeBuilt) return BuildError(built);
  // One distance code, or none, is a valid code (RFC 1951, 3.2.7).
  built = BuildCode(lengths + literalCodes, distanceCodes, CodeKind::distance, kDistanceRootBits, true,
                    distanceTable, kDistanceTableEntries);
  if (built != kCodeBuilt) return BuildError(built);
  return 0;
}

uint16_t DynamicBlock() {
  auto* tables = static_cast<uint32_t*>(platform::dos::AllocateBytes(kDynamicTableBytes));
  if (tables == nullptr) return kInflateNoMemory;
  uint32_t* literalTable = tables;
  uint32_t* distanceTable = literalTable + kLiteralTableEntries;
  uint32_t* lengthCodeTable = distanceTable + kDistanceTableEntries;
  uint16_t result = DynamicTables(literalTable, distanceTable, lengthCodeTable);
  if (result == 0) result = DecodeCodes(literalTable, distanceTable);
  platform::dos::FreeBytes(tables);
  return result;
}

}  // namespace

bool UseBmi2FastPath(bool on) {
  DecodeFast = on && HasBmi2() ? DecodeFastBmi2 : DecodeFastPlain;
  return DecodeFast == DecodeFastBmi2;
}

uint16_t Inflate() {
  inflate.outputPos = kPieceStart;
  work = InflateWork{};
  bool final = false;
  while (!final) {
    uint16_t result = NeedBits(3);
    if (result != 0) return result;
    final = (work.bitBuffer & 1) != 0;
    const uint32_t type = (work.bitBuffer >> 1) & 3;
    DropBits(3);
    switch (type) {
      case 0:
        result = StoredBlock();
        break;
      case 1:
        result = DecodeCodes(FixedLiteralTable(), FixedDistanceTable());
        break;
      case 2:
        result = DynamicBlock();
        break;
      default:
        return kInflateBadBlock;
    }
    if (result == 0) result = MakeRoom();
    if (result != 0) return result;
  }
  return inflate.inflateSink(inflate.inflateBuffer + kPieceStart, inflate.outputPos - kPieceStart);
}

}  // namespace viewer
