// GIF's LZW decoding. The data sub-blocks are gathered without their length
// bytes into blockBuffer, from which a 64-bit bit buffer is refilled with one
// unaligned load while at least eight bytes are there. Every table entry
// keeps its string's length and first byte, so a string is written back to
// front straight into the row by following the prefix chain, with no stack
// and no recursion; only a string that runs past the end of a row goes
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

#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint32_t kTableCodes = 4096;
constexpr uint32_t kMaxCodeWidth = 12;
constexpr uint32_t kSubBlockBytes = 255;
// Several sub-blocks, so that a refill of the data is rare.
constexpr uint32_t kBlockBufferBytes = 16 * 1024;

struct LzwState {
  // The code table: the last byte of each code's string, the code of the
  // string without it, the string's first byte and its length. A root's
  // prefix is never followed: the length ends every walk.
  std::array<uint16_t, kTableCodes> prefix{};
  std::array<uint8_t, kTableCodes> suffix{};
  std::array<uint8_t, kTableCodes> firstByte{};
  std::array<uint16_t, kTableCodes> stringLength{};
  // A string that does not end inside the current row.
  std::array<uint8_t, kTableCodes> stringBuffer{};
  // Data bytes of the sub-blocks read so far, not yet in the bit buffer.
  std::array<uint8_t, kBlockBufferBytes> blockBuffer{};
  uint32_t blockPos = 0;
  uint32_t blockLength = 0;
  bool dataEnded = false;
};
LzwState lzw;

uint64_t Load64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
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
    bitBuffer |= Load64(lzw.blockBuffer.data() + lzw.blockPos) << bitCount;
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
    lzw.prefix[code] = 0;
    lzw.suffix[code] = lzw.firstByte[code] = static_cast<uint8_t>(code);
    lzw.stringLength[code] = 1;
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
    const uint32_t length = lzw.stringLength[code];
    if (column + length < width) {
      uint8_t* const start = row + column;
      uint8_t* out = start + length;
      do {
        *--out = lzw.suffix[code];
        code = lzw.prefix[code];
      } while (out != start);
      column += length;
      return true;
    }
    uint8_t* out = lzw.stringBuffer.data() + length;
    do {
      *--out = lzw.suffix[code];
      code = lzw.prefix[code];
    } while (out != lzw.stringBuffer.data());
    for (uint32_t done = 0; done < length;) {
      const uint32_t piece = std::min(length - done, width - column);
      std::memcpy(row + column, out + done, piece);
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
        lzw.prefix[nextCode] = static_cast<uint16_t>(oldCode);
        lzw.suffix[nextCode] = code == nextCode ? lzw.firstByte[oldCode] : lzw.firstByte[code];
        lzw.firstByte[nextCode] = lzw.firstByte[oldCode];
        lzw.stringLength[nextCode] = static_cast<uint16_t>(lzw.stringLength[oldCode] + 1);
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
