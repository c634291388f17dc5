// The inflater. Input bits come from the feed's range into a 64-bit bit
// buffer (least significant bit first); decoded bytes go into the 32 KB
// window, which is handed to the sink each time it fills and once more, with
// what is left, at the end of the stream.
//
// Every step first takes the careful path: bits fetched byte by byte across
// feed calls, bytes written one at a time with the window's wrap.
#include "viewer/decoders/inflate.h"

#include <cstring>

#include "platform/dos/conventional_memory.h"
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

uint64_t Load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;  // little-endian host
}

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
    if (inflate.inputEnd - inflate.inputPos >= 8) {
      // Whole bytes up to 56 or more bits; the part of a byte that does not
      // fit is loaded again, unchanged, by the next refill.
      work.bitBuffer |= Load64(inflate.input + inflate.inputPos) << work.bitCount;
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

uint16_t CopyMatch(uint32_t length, uint32_t distance) {
  // A distance may not reach before the first byte of the stream.
  if (!work.windowFilled && distance > inflate.windowPos) return kInflateBadData;
  uint8_t* window = inflate.inflateWindow;
  while (length-- > 0) {
    const uint16_t result = PutByte(window[(inflate.windowPos - distance) & kWindowMask]);
    if (result != 0) return result;
  }
  return 0;
}

// Decodes literals and matches up to the end of the block.
uint16_t DecodeCodes(const uint32_t* literalTable, const uint32_t* distanceTable) {
  for (;;) {
    uint32_t entry = 0;
    uint16_t result = DecodeEntry(literalTable, kLiteralRootBits, entry);
    if (result != 0) return result;
    if (entry & kEntryLiteral) {
      DropBits(EntryDrop(entry));
      result = PutByte(static_cast<uint8_t>(EntryValue(entry)));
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
