// GIF's LZW decoding. The data sub-blocks are gathered without their length
// bytes into blockBuffer, from which a 64-bit bit buffer is refilled with one
// unaligned load while at least eight bytes are there. Every table entry
// keeps its string's length and its first and last eight bytes, so a string
// is written straight into the row without a stack or recursion: a short one
// with one 8-byte store, a long one back to front eight bytes per step of
// its prefix chain. Only a string that runs past the end of a row goes
// through stringBuffer.
//
// The data end at a zero-length sub-block, or when a read of the data runs
// past the end of the file (or fails): the buffer would then offer stale
// bytes, so nothing after that point is decoded. Codes whose bits all lie
// before the end are still decoded.
#include "viewer/decoders/gif_lzw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint32_t kTableCodes = 4096;
constexpr uint32_t kMaxCodeWidth = 12;
constexpr uint32_t kSubBlockBytes = 255;
// Several sub-blocks, so that a refill of the data is rare.
constexpr uint32_t kBlockBufferBytes = 16 * 1024;

// One entry of the code table. Besides the string's length it keeps the
// string's first and last eight bytes, so that a short string is one 8-byte
// store and a long one is written back to front eight bytes per step: the
// entry `prefix` names the code whose string is this one without its last
// `count` (1 to 8) bytes, and every such prefix is a multiple of 8 long.
struct LzwEntry {
  uint64_t head = 0;  // the first eight bytes, the first lowest; zero past the end
  uint64_t tail = 0;  // the last eight bytes, the last highest
  uint16_t length = 0;
  uint16_t prefix = 0;  // followed only for strings longer than 8 bytes
  uint8_t count = 0;
};

struct LzwState {
  std::array<LzwEntry, kTableCodes> table{};
  // A string that does not end inside the current row (with room for a
  // whole last word).
  std::array<uint8_t, kTableCodes + 8> stringBuffer{};
  // Data bytes of the sub-blocks read so far, not yet in the bit buffer.
  std::array<uint8_t, kBlockBufferBytes> blockBuffer{};
  uint32_t blockPos = 0;
  uint32_t blockLength = 0;
  bool dataEnded = false;
};
LzwState lzw;

void Store64(uint8_t* p, uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(p, &word, sizeof word);
}

// Writes the string of an entry to out. Strings of up to 8 bytes are one
// 8-byte store, so out needs room for 8 bytes; longer ones write exactly
// their own bytes: the first eight, then words back to front, each ending
// where the previous one began.
inline void WriteString(uint8_t* out, const LzwEntry* entry) {
  Store64(out, entry->head);
  if (entry->length <= 8) return;
  uint8_t* end = out + entry->length;
  do {
    Store64(end - 8, entry->tail);
    end -= entry->count;
    entry = &lzw.table[entry->prefix];
  } while (end > out + 8);
}

// A string of up to 8 bytes that ends too close to the end of a row for a
// whole word.
inline void WriteShortString(uint8_t* out, const LzwEntry* entry) {
  uint64_t head = entry->head;
  for (uint32_t i = 0; i < entry->length; ++i, head >>= 8) out[i] = static_cast<uint8_t>(head);
}

// The entry for the old code's string plus one byte.
inline void AddEntry(LzwEntry& entry, const LzwEntry& old, uint16_t oldCode, uint8_t byte) {
  const uint32_t shift = 8u * old.length;
  entry.length = static_cast<uint16_t>(old.length + 1);
  entry.head = old.head | (shift < 64 ? uint64_t{byte} << (shift & 63) : 0);
  entry.tail = old.tail >> 8 | uint64_t{byte} << 56;
  // A prefix a multiple of 8 bytes long: the old one's while it has fewer
  // than 8 bytes after its own, else the old code itself.
  entry.prefix = old.count < 8 ? old.prefix : oldCode;
  entry.count = static_cast<uint8_t>((old.count & 7) + 1);
}

// Moves the unread bytes to the front and appends sub-blocks behind them
// until the buffer is nearly full or the data have ended.
void FillBlockBuffer() {
  const uint32_t unread = lzw.blockLength - lzw.blockPos;
  if (unread > 0 && lzw.blockPos > 0) std::memmove(lzw.blockBuffer.data(), lzw.blockBuffer.data() + lzw.blockPos, unread);
  lzw.blockPos = 0;
  lzw.blockLength = unread;
  while (!lzw.dataEnded && lzw.blockLength + kSubBlockBytes <= kBlockBufferBytes) {
    uint8_t count = 0;
    ReadBytes(&count, 1);
    if (imageInput.ioResult != 0 || count == 0) {
      lzw.dataEnded = true;
      break;
    }
    ReadBytes(lzw.blockBuffer.data() + lzw.blockLength, count);
    if (imageInput.ioResult != 0) {
      lzw.dataEnded = true;
      break;
    }
    lzw.blockLength += count;
  }
}

// Tops the bit buffer up to at least 56 bits, or to what the data still have.
// Bits above bitCount hold the true bits of the next byte or are zero, so a
// byte loaded again is merged without harm.
inline void RefillBits(uint64_t& bitBuffer, uint32_t& bitCount) {
  if (lzw.blockLength - lzw.blockPos < 8 && !lzw.dataEnded) FillBlockBuffer();
  if (lzw.blockLength - lzw.blockPos >= 8) {
    bitBuffer |= LittleEndian64(lzw.blockBuffer.data() + lzw.blockPos) << bitCount;
    lzw.blockPos += (63 - bitCount) >> 3;
    bitCount |= 56;
    return;
  }
  while (bitCount <= 56 && lzw.blockPos < lzw.blockLength) {
    bitBuffer |= uint64_t{lzw.blockBuffer[lzw.blockPos++]} << bitCount;
    bitCount += 8;
  }
}

}  // namespace

void DecodeLzwStream(uint8_t minimumCodeSize, GifRowDoneProc rowDone) {
  // A larger code size would need codes beyond the table from the start.
  if (minimumCodeSize > kGifMaxMinimumCodeSize || output.rowBuffer == nullptr || output.sourceWidth == 0) {
    output.stopDecoding = true;
    return;
  }
  const uint32_t clearCode = 1u << minimumCodeSize;
  const uint32_t endCode = clearCode + 1;
  for (uint32_t code = 0; code <= endCode; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    lzw.table[code] = LzwEntry{byte, uint64_t{byte} << 56, 1, 0, 1};
  }
  lzw.blockPos = lzw.blockLength = 0;
  lzw.dataEnded = false;

  uint64_t bitBuffer = 0;
  uint32_t bitCount = 0;
  const uint32_t width = output.sourceWidth;
  uint8_t* row = output.rowBuffer;
  uint32_t column = output.rowColumn;

  // Reads one code of w bits; false when the data end before its last bit.
  auto readCode = [&](uint32_t w, uint32_t& code) {
    if (bitCount < w) {
      RefillBits(bitBuffer, bitCount);
      if (bitCount < w) return false;
    }
    code = static_cast<uint32_t>(bitBuffer) & ((1u << w) - 1);
    bitBuffer >>= w;
    bitCount -= w;
    return true;
  };
  // Hands the finished row on; false when decoding is to stop.
  auto finishRow = [&] {
    output.rowColumn = 0;
    rowDone();
    row = output.rowBuffer;
    column = 0;
    return !output.stopDecoding && row != nullptr;
  };
  // Writes the string of a code; false when decoding is to stop.
  auto emit = [&](uint32_t code) {
    const LzwEntry* entry = &lzw.table[code];
    const uint32_t length = entry->length;
    if (column + length < width) {
      if (length > 8 || column + 8 <= width)
        WriteString(row + column, entry);
      else
        WriteShortString(row + column, entry);
      column += length;
      return true;
    }
    WriteString(lzw.stringBuffer.data(), entry);
    for (uint32_t done = 0; done < length;) {
      const uint32_t piece = std::min(length - done, width - column);
      std::memcpy(row + column, lzw.stringBuffer.data() + done, piece);
      done += piece;
      column += piece;
      if (column == width && !finishRow()) return false;
    }
    return true;
  };

  bool running = true;
  while (running && !output.stopDecoding) {
    // The start of a code stream, and the state after every clear code.
    uint32_t codeWidth = minimumCodeSize + 1u;
    uint32_t nextCode = clearCode + 2;
    uint32_t code = 0;
    do {
      if (!readCode(codeWidth, code)) {
        output.stopDecoding = true;
        break;
      }
    } while (code == clearCode);
    if (output.stopDecoding || code == endCode) break;
    // No string follows a clear yet but the roots: a larger code ends the
    // decoding as malformed data.
    if (code > endCode || !emit(code)) {
      output.stopDecoding = true;
      break;
    }
    uint32_t oldCode = code;
    // With code size 1 the first free code already needs the wider codes.
    if (nextCode >= (1u << codeWidth)) ++codeWidth;

    for (;;) {
      if (!readCode(codeWidth, code)) {
        output.stopDecoding = true;
        running = false;
        break;
      }
      if (code == endCode) {
        running = false;
        break;
      }
      if (code == clearCode) break;
      if (code > nextCode) {
        output.stopDecoding = true;
        running = false;
        break;
      }
      if (nextCode < kTableCodes) {
        // The new string is the old one plus the first byte of this code's
        // string, which for the code just being defined is the old one's.
        const LzwEntry& old = lzw.table[oldCode];
        const auto byte = static_cast<uint8_t>(code == nextCode ? old.head : lzw.table[code].head);
        AddEntry(lzw.table[nextCode], old, static_cast<uint16_t>(oldCode), byte);
        ++nextCode;
        if (nextCode >= (1u << codeWidth) && codeWidth < kMaxCodeWidth) ++codeWidth;
      }
      if (!emit(code)) {
        output.stopDecoding = true;
        running = false;
        break;
      }
      oldCode = code;
    }
  }
  if (row != nullptr) output.rowColumn = static_cast<uint16_t>(column);
}

}  // namespace viewer
