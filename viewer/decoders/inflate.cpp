// The inflater. Input bits come from the feed's range into a 64-bit bit
// buffer (least significant bit first); decoded bytes go into the 32 KB
// window, which is handed to the sink each time it fills and once more, with
// what is left, at the end of the stream.
//
// Codes are decoded on a fast path while at least kFastInput bytes of the
// range and kFastOutput bytes of the window are left: the bit buffer is
// refilled eight bytes at a time, up to two literals or literal pairs, or
// one match, are taken per refill and matches are copied in pieces that
// leave every byte after the match as it was. Near the end of the range or
// the window (a match that would reach its last 16 bytes) the careful path
// takes one code at a time: bits fetched byte by byte across
// feed calls, matches copied up to the window's end at a time with the
// window's wrap. Both give the same bytes.
#include "viewer/decoders/inflate.h"

#include <emmintrin.h>

#include <cstring>

#include "platform/dos/conventional_memory.h"
#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/inflate_tables.h"

namespace viewer {

InflateState inflate;

namespace {

constexpr uint32_t kWindowMask = kInflateWindowBytes - 1;

struct InflateWork {
  uint64_t bitBuffer = 0;  // bits above bitCount are zero or the next input byte's
  uint32_t bitCount = 0;
  bool windowFilled = false;  // the window has wrapped: every distance reaches output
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

// Looks up the next code; the entry is final once its code length is there.
uint16_t DecodeEntry(const uint32_t* table, uint32_t rootBits, uint32_t& entry) {
  for (;;) {
    uint32_t e = table[PeekBits(rootBits)];
    if (e & kEntryLink)
      e = table[EntryValue(e) + ((work.bitBuffer >> rootBits) & ((1u << EntryCodeLength(e)) - 1))];
    if (EntryCodeLength(e) <= work.bitCount) {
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

uint16_t FlushWindow() {
  inflate.windowPos = 0;
  work.windowFilled = true;
  return inflate.inflateSink(kInflateWindowBytes);
}

uint16_t PutByte(uint8_t value) {
  inflate.inflateWindow[inflate.windowPos++] = value;
  return inflate.windowPos == kInflateWindowBytes ? FlushWindow() : 0;
}

// Defined with the fast path's copies below.
void CopyWithinWindow(uint8_t* out, const uint8_t* from, uint32_t length);

uint16_t CopyMatch(uint32_t length, uint32_t distance) {
  // A distance may not reach before the first byte of the stream.
  if (!work.windowFilled && distance > inflate.windowPos) return kInflateBadData;
  uint8_t* const window = inflate.inflateWindow;
  // Up to the window's end, where the sink takes it; a source that reaches
  // the window's end goes on at its start.
  while (length > 0) {
    const uint32_t room = kInflateWindowBytes - inflate.windowPos;
    const uint32_t n = length < room ? length : room;
    uint8_t* const out = window + inflate.windowPos;
    const uint32_t from = (inflate.windowPos - distance) & kWindowMask;
    const uint32_t head = n < kInflateWindowBytes - from ? n : kInflateWindowBytes - from;
    CopyWithinWindow(out, window + from, head);
    if (n > head) CopyWithinWindow(out + head, window, n - head);
    inflate.windowPos += n;
    length -= n;
    if (inflate.windowPos == kInflateWindowBytes) {
      const uint16_t result = FlushWindow();
      if (result != 0) return result;
    }
  }
  return 0;
}

// At most two refills per step read up to 15 bytes past the step's start;
// two literal pairs take at most 4 bytes of the window, and a match is
// copied there only while it and the 16 bytes at its start (see CopyFar)
// fit, else it goes to CopyMatch and the fast path ends.
constexpr uint32_t kFastInput = 16;
constexpr uint32_t kFastOutput = 4;
// Fast-path results besides the inflater's codes.
constexpr uint16_t kFastLeft = 0xFFFF;  // the range or the window is nearly used up
constexpr uint16_t kBlockEnd = 0;

#define LYV_INLINE inline __attribute__((always_inline))

template <uint32_t n>
LYV_INLINE void CopyPiece(uint8_t* to, const uint8_t* from) {
  uint8_t piece[n];
  std::memcpy(piece, from, n);
  std::memcpy(to, piece, n);
}

// Copies pieces of n bytes forward, the last one ending exactly at the end
// (length >= n). With the source at least n bytes away, before or after the
// destination, every byte read holds what a byte-by-byte copy would read, and
// nothing after the match is touched.
template <uint32_t n>
LYV_INLINE void CopyForward(uint8_t* out, const uint8_t* from, uint32_t length) {
  uint32_t i = 0;
  do {
    CopyPiece<n>(out + i, from + i);
    i += n;
  } while (i + n < length);
  CopyPiece<n>(out + length - n, from + length - n);
}

// Repeats one byte (a match at distance 1): 32, 16 or 8 bytes at a time,
// the last piece ending exactly at the end.
LYV_INLINE void FillRun(uint8_t* out, uint8_t value, uint32_t length) {
  if (length >= 16) {
    const __m128i piece = _mm_set1_epi8(static_cast<char>(value));
    uint8_t* const last = out + length - 16;
    for (; out + 16 < last; out += 32) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), piece);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), piece);
    }
    if (out < last) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), piece);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), piece);
  } else if (length >= 8) {
    uint8_t piece[8];
    std::memset(piece, value, 8);
    std::memcpy(out, piece, 8);
    std::memcpy(out + length - 8, piece, 8);
  } else {
    for (uint32_t i = 0; i < length; ++i) out[i] = value;
  }
}

// Copies a match inside the window, byte for byte as the careful path does:
// from = out - distance (a source behind it) or a source after it (one that
// wrapped around the window's end); neither runs past the window.
LYV_INLINE void CopyWithin(uint8_t* out, const uint8_t* from, uint32_t length) {
  const uint32_t apart = static_cast<uint32_t>(from < out ? out - from : from - out);
  if (apart >= 16 && length >= 16) {
    CopyForward<16>(out, from, length);
  } else if (apart >= 8 && length >= 8) {
    CopyForward<8>(out, from, length);
  } else if (apart >= 8 && length >= 4) {
    CopyPiece<4>(out, from);
    CopyPiece<4>(out + length - 4, from + length - 4);
  } else if (from + 1 == out) {
    FillRun(out, out[-1], length);
  } else if (from < out && length > 8) {
    // A short period: the first bytes one by one, then the pattern repeats
    // at a multiple of the distance of at least 8.
    const uint32_t distance = apart;
    const uint32_t period = distance * ((8 + distance - 1) / distance);
    const uint32_t first = length < period ? length : period;
    for (uint32_t i = 0; i < first; ++i) out[i] = from[i];
    if (length - first >= 8) {
      CopyForward<8>(out + first, out + first - period, length - first);
    } else {
      for (uint32_t i = first; i < length; ++i) out[i] = out[i - period];
    }
  } else {
    for (uint32_t i = 0; i < length; ++i) out[i] = from[i];
  }
}

void CopyWithinWindow(uint8_t* out, const uint8_t* from, uint32_t length) { CopyWithin(out, from, length); }

// The first n bytes of 16 set, for n = 0..16.
struct ByteMasks {
  alignas(16) uint8_t mask[17][16];
  constexpr ByteMasks() : mask{} {
    for (int n = 0; n <= 16; ++n)
      for (int i = 0; i < 16; ++i) mask[n][i] = i < n ? 0xFF : 0;
  }
};
constexpr ByteMasks kByteMasks;

// Copies a match of at most 16 bytes from a source at least 16 bytes behind
// it, or after it: 16 bytes of the source blended with the 16 bytes there,
// so the bytes after the match are written back as they were, and no branch
// depends on the length.
LYV_INLINE void CopyShort(uint8_t* out, const uint8_t* from, uint32_t length) {
  const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kByteMasks.mask[length]));
  const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_or_si128(_mm_and_si128(mask, source), _mm_andnot_si128(mask, there)));
}

// CopyForward<16> two pieces a step: each piece is loaded after the one
// before it is stored, as a source 16 bytes behind reads that one.
LYV_INLINE void CopyLong(uint8_t* out, const uint8_t* from, uint32_t length) {
  const ptrdiff_t apart = from - out;
  uint8_t* const last = out + length - 16;
  for (; out + 16 < last; out += 32) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + apart)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 16 + apart)));
  }
  if (out < last)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + apart)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + apart)));
}

// Copies a match from a source at least 16 bytes behind it, or at least 16
// bytes after it; the source and the 16 bytes at the match lie inside the
// window, and nothing after the match changes.
LYV_INLINE void CopyFar(uint8_t* out, const uint8_t* from, uint32_t length) {
  if (length <= 16) {
    CopyShort(out, from, length);
  } else if (length <= 48) {
    // Three pieces in order, the middle one at 16 or, up to 32 bytes, at
    // the last one's place: no branch on the length.
    const uint32_t middle = length < 32 ? length - 16 : 16;
    CopyPiece<16>(out, from);
    CopyPiece<16>(out + middle, from + middle);
    CopyPiece<16>(out + length - 16, from + length - 16);
  } else {
    CopyLong(out, from, length);
  }
}

// Decodes codes while the range and the window have room for a whole step;
// the caller sees that they have room for the first.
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
// need not wait for its load. A match that comes near the window's end
// ends the fast path through CopyMatch (see kFastOutput).
template <bool windowFilled>
LYV_INLINE uint16_t DecodeFastBody(const uint32_t* literalTable) {
  const uint32_t* const distanceTable = literalTable + kLiteralTableEntries;
  constexpr uint32_t literalMask = (1u << kLiteralRootBits) - 1;
  constexpr uint32_t distanceMask = (1u << kDistanceRootBits) - 1;
  const uint8_t* in = inflate.input + inflate.inputPos;
  const uint8_t* const inLimit = inflate.input + inflate.inputEnd - kFastInput;
  uint8_t* const window = inflate.inflateWindow;
  uint32_t pos = inflate.windowPos;
  uint64_t bits = work.bitBuffer;
  uint32_t count = work.bitCount;
  uint16_t result = kFastLeft;
  uint32_t spilledLength = 0, spilledDistance = 0;  // a match left to CopyMatch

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
// A length or distance: base + extra bits. A base entry's kind bits are
// zero, so bits 8-13 are its code length and a 64-bit shift needs no mask.
#define LYV_BASE(entry) \
  (EntryValue(entry) + static_cast<uint32_t>((bits & ((uint64_t{1} << EntryDrop(entry)) - 1)) >> (((entry) >> 8) & 63)))

  LYV_REFILL();
  uint32_t entry = LYV_LOOKUP();
  while (in <= inLimit && pos <= kInflateWindowBytes - kFastOutput) {
    // All 64 bits are input here: a refill leaves the bits above the count
    // as the next input bits, and nothing was taken since.
    if (entry & kEntryLiteral) {
      // Two root entries of at most kLiteralRootBits and a lookup fit. A
      // pair writes its second literal after the first; a single literal
      // holds its value twice and writes the same byte twice.
      uint32_t pair = (entry / kEntryPair) & 1;
      uint32_t value = EntryValue(entry);
      LYV_DROP(entry);
      entry = LYV_LOOKUP();
      window[pos] = static_cast<uint8_t>(value);
      window[pos + pair] = static_cast<uint8_t>(value >> 8);
      pos += 1 + pair;
      if (entry & kEntryLiteral) {
        pair = (entry / kEntryPair) & 1;
        value = EntryValue(entry);
        LYV_DROP(entry);
        entry = LYV_LOOKUP();
        LYV_REFILL();
        window[pos] = static_cast<uint8_t>(value);
        window[pos + pair] = static_cast<uint8_t>(value >> 8);
        pos += 1 + pair;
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
        if (entry & kEntryLiteral) {
          const uint8_t literal = static_cast<uint8_t>(EntryValue(entry));
          LYV_DROP(entry);
          entry = LYV_LOOKUP();
          LYV_REFILL();
          window[pos++] = literal;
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
    if (!windowFilled && distance > pos) return kInflateBadData;
    // A match that comes within 16 bytes of the window's end is the careful
    // path's (one or two a window): the window is full before it is done.
    if (pos + length > kInflateWindowBytes - 16) {
      spilledLength = length;
      spilledDistance = distance;
      break;
    }
    // The next step's lookup and refill go ahead of the copy.
    entry = LYV_LOOKUP();
    LYV_REFILL();
    // The source lies behind the match, or after it from the window's
    // oldest bytes on (where it may run on at the window's start). CopyFar
    // takes distances of 16 to 32752: 16 bytes behind, or 16 after.
    const uint32_t from = (pos - distance) & kWindowMask;
    if ((distance - 16 <= kInflateWindowBytes - 32) & (from + length + 16 <= kInflateWindowBytes)) {
      CopyFar(window + pos, window + from, length);
    } else if (distance <= pos) {
      CopyWithin(window + pos, window + from, length);
    } else {
      const uint32_t head = length < kInflateWindowBytes - from ? length : kInflateWindowBytes - from;
      CopyWithin(window + pos, window + from, head);
      if (length > head) CopyWithin(window + pos + head, window, length - head);
    }
    pos += length;
  }
#undef LYV_REFILL
#undef LYV_DROP
#undef LYV_LOOKUP
#undef LYV_BASE
  inflate.inputPos = static_cast<uint32_t>(in - inflate.input);
  inflate.windowPos = pos;
  work.bitBuffer = bits;
  work.bitCount = count & 0xFF;
  // Literals may fill the window to its end; it goes to the sink as on the
  // careful path, and so does a match copied there.
  if (pos == kInflateWindowBytes) {
    const uint16_t sunk = FlushWindow();
    if (sunk != 0) return sunk;
  }
  if (spilledLength != 0) {
    const uint16_t copied = CopyMatch(spilledLength, spilledDistance);
    if (copied != 0) return copied;
  }
  return result;
}

// The same code twice: as built for every x86-64 processor, and with BMI2's
// shifts and bit masks (no flags, no count register), taken when the
// processor has them. Both give the same bytes.
uint16_t DecodeFastPlain(const uint32_t* literalTable) {
  return work.windowFilled ? DecodeFastBody<true>(literalTable) : DecodeFastBody<false>(literalTable);
}
__attribute__((target("bmi,bmi2"))) uint16_t DecodeFastBmi2(const uint32_t* literalTable) {
  return work.windowFilled ? DecodeFastBody<true>(literalTable) : DecodeFastBody<false>(literalTable);
}
using DecodeFastProc = uint16_t (*)(const uint32_t*);
bool HasBmi2() { return __builtin_cpu_supports("bmi2"); }
DecodeFastProc DecodeFast = HasBmi2() ? DecodeFastBmi2 : DecodeFastPlain;

// Decodes literals and matches up to the end of the block.
uint16_t DecodeCodes(const uint32_t* literalTable, const uint32_t* distanceTable) {
  for (;;) {
    if (inflate.inputEnd >= inflate.inputPos + kFastInput && inflate.windowPos <= kInflateWindowBytes - kFastOutput) {
      const uint16_t fast = DecodeFast(literalTable);
      if (fast != kFastLeft) return fast;
    }
    uint32_t entry = 0;
    uint16_t result = DecodeEntry(literalTable, kLiteralRootBits, entry);
    if (result != 0) return result;
    if (entry & kEntryLiteral) {
      // One literal at a time, also from a pair.
      DropBits(EntryCodeLength(entry));
      result = PutByte(EntryLiteral(entry));
      if (result != 0) return result;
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
    result = PutByte(static_cast<uint8_t>(work.bitBuffer));
    DropBits(8);
    if (result != 0) return result;
  }
  if (work.bitCount == 0) work.bitBuffer = 0;
  while (length > 0) {
    result = FillInput();
    if (result != 0) return result;
    uint32_t n = inflate.inputEnd - inflate.inputPos;
    if (n > length) n = length;
    if (n > kInflateWindowBytes - inflate.windowPos) n = kInflateWindowBytes - inflate.windowPos;
    std::memcpy(inflate.inflateWindow + inflate.windowPos, inflate.input + inflate.inputPos, n);
    inflate.inputPos += n;
    inflate.windowPos += n;
    length -= n;
    if (inflate.windowPos == kInflateWindowBytes) {
      result = FlushWindow();
      if (result != 0) return result;
    }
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
  inflate.windowPos = 0;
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
    if (result != 0) return result;
  }
  return inflate.inflateSink(inflate.windowPos);
}

}  // namespace viewer
