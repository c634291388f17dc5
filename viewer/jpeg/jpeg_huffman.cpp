// Entropy decoding. The buffer holds clean bytes: stuffed zeros and markers
// are removed when it is filled, so the bit reader never meets a marker and a
// restart only realigns to a byte boundary.
//
// The clean bytes form one stream: every refill keeps the last three clean
// bytes at the front and appends the new ones, and at the end of the file the
// stale buffer is read round again (never past the clean bytes), so a
// truncated file still delivers all its rows. The block decoder reads that
// stream through a 64-bit bit buffer kept in locals, loaded eight bytes at a
// time while enough clean bytes are ahead and byte by byte near the end.
#include "viewer/jpeg/jpeg_huffman.h"

#include <algorithm>
#include <cstring>

#include "viewer/jpeg/jpeg_state.h"

namespace viewer {

const std::array<uint8_t, 80> kZigzagPosition = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

namespace {

namespace dos = platform::dos;

// The three clean bytes a refill carries over to the front of the buffer.
constexpr uint32_t kCarry = 3;

struct EntropyState {
  uint32_t cursor = 0;     // next clean byte for the bit buffer
  uint32_t dataEnd = 0;    // clean bytes in the buffer (at least kCarry)
  bool pendingFF = false;  // the last clean byte is an FF whose successor is unread
  bool endOfFile = false;  // a read returned nothing: only stale bytes remain
  bool exhausted = false;  // not even stale bytes: zero bits from here on
  uint64_t bits = 0;       // bit buffer, next bit at bit 63
  int bitCount = 0;
};
EntropyState entropy;

// Removes stuffing and markers from raw bytes [from, to), writing the clean
// bytes from write on; returns the end of the clean bytes. FF 00 is one FF;
// FF followed by anything else is a marker and goes with it.
uint32_t Unstuff(uint8_t* bytes, uint32_t write, uint32_t from, uint32_t to) {
  uint32_t read = from;
  while (read < to) {
    const void* found = std::memchr(bytes + read, 0xFF, to - read);
    const uint32_t span = found ? static_cast<uint32_t>(static_cast<const uint8_t*>(found) - bytes) - read
                                : to - read;
    if (write != read) std::memmove(bytes + write, bytes + read, span);
    write += span;
    read += span;
    if (read == to) break;
    ++read;  // the FF
    if (read == to) {
      bytes[write++] = 0xFF;
      entropy.pendingFF = true;
      break;
    }
    if (bytes[read++] == 0x00) bytes[write++] = 0xFF;
  }
  return write;
}

uint32_t AvailableEnd() { return entropy.dataEnd - (entropy.pendingFF ? 1 : 0); }

// The bit reader's state while a call of DecodeBlocks runs.
struct Reader {
  uint64_t bits;
  int count;
  uint32_t cursor;
  uint32_t available;
};

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, 8);
  return __builtin_bswap64(value);
}

// The careful load: byte by byte up to the end of the clean bytes, refilling
// there; zero bits once nothing is left.
[[gnu::noinline]] Reader SlowFill(Reader r) {
  while (r.count <= 56) {
    if (r.cursor < r.available) {
      r.bits |= static_cast<uint64_t>(jpeg.jpegBuffer[r.cursor++]) << (56 - r.count);
      r.count += 8;
      continue;
    }
    if (entropy.exhausted) {
      r.count += 8;
      continue;
    }
    entropy.cursor = r.cursor;
    JpegRefill();
    r.cursor = entropy.cursor;
    r.available = AvailableEnd();
    if (r.cursor >= r.available && entropy.endOfFile) entropy.exhausted = true;
  }
  return r;
}

// At least 32 bits: a code of up to 16 bits and a value of up to 16.
inline void Ensure(Reader& r) {
  if (r.count >= 32) return;
  if (r.cursor + 8 <= r.available) {
    r.bits |= LoadBigEndian64(jpeg.jpegBuffer + r.cursor) >> r.count;
    const int bytes = (63 - r.count) >> 3;
    r.cursor += static_cast<uint32_t>(bytes);
    r.count += bytes * 8;
  } else {
    r = SlowFill(r);
  }
}

inline void Consume(Reader& r, int n) {
  r.bits <<= n;
  r.count -= n;
}

// One symbol; a pattern that matches no code of 16 bits or less gives 0
// (end of block for an AC table, no difference for a DC table).
inline int DecodeSymbol(Reader& r, const HuffmanTable& table) {
  const uint32_t peek = static_cast<uint32_t>(r.bits >> 54);
  const int length = table.lookaheadLength[peek];
  if (length != 0) {
    Consume(r, length);
    return table.lookaheadSymbol[peek];
  }
  int l = 11;
  uint32_t code = static_cast<uint32_t>(r.bits >> 53);
  while (code > table.maxcode[l]) {
    if (l == 16) {
      Consume(r, 16);
      return 0;
    }
    ++l;
    code = static_cast<uint32_t>(r.bits >> (64 - l));
  }
  Consume(r, l);
  return table.symbols[static_cast<uint8_t>(code - table.mincode[l] + table.valptr[l])];
}

// An s-bit value, 1 <= s <= 16: 0 .. 2^(s-1) - 1 stand for the negatives.
inline int32_t ReceiveExtend(Reader& r, int s) {
  int32_t v = static_cast<int32_t>(r.bits >> (64 - s));
  Consume(r, s);
  if (v < (1 << (s - 1))) v -= (1 << s) - 1;
  return v;
}

inline int16_t Product(int32_t value, uint16_t multiplier) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) * multiplier));
}

}  // namespace

void BuildHuffmanTable(HuffmanTable& table) {
  table.lookaheadLength.fill(0);
  table.lookaheadSymbol.fill(0);
  uint32_t code = 0;
  uint32_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    // Clipped so that the codes stay within their length and the symbols
    // within the list (the table segment refuses such counts already).
    uint32_t n = table.counts[length];
    n = std::min(n, (1u << length) - code);
    n = std::min(n, 256 - index);
    if (n == 0) {
      table.valptr[length] = table.mincode[length] = table.maxcode[length] = 0;
    } else {
      table.valptr[length] = static_cast<uint16_t>(index);
      table.mincode[length] = static_cast<uint16_t>(code);
      table.maxcode[length] = static_cast<uint16_t>(code + n - 1);
      if (length <= 10) {
        const int spread = 10 - length;
        for (uint32_t i = 0; i < n; ++i) {
          const uint32_t first = (code + i) << spread;
          std::memset(table.lookaheadLength.data() + first, length, 1u << spread);
          std::memset(table.lookaheadSymbol.data() + first, table.symbols[index + i], 1u << spread);
        }
      }
    }
    code = (code + n) << 1;
    index += n;
  }
}

void JpegRefill() {
  uint8_t* buffer = jpeg.jpegBuffer;
  const uint32_t shift = entropy.dataEnd - kCarry;
  std::memmove(buffer, buffer + shift, kCarry);
  entropy.cursor -= shift;
  if (entropy.endOfFile) return;
  uint32_t done = 0;
  if (dos::Read(jpeg.jpegFile, buffer + kCarry, jpeg.jpegBufferSize - kCarry, done) != dos::kOk)
    jpeg.jpegError = kJpegReadFailed;
  if (done == 0) {
    // The FF held back for its successor stays in the data.
    entropy.endOfFile = true;
    entropy.pendingFF = false;
    return;
  }
  uint32_t write = kCarry;
  uint32_t from = kCarry;
  if (entropy.pendingFF) {
    entropy.pendingFF = false;
    from = kCarry + 1;
    // FF 00 keeps the FF; a marker removes the FF carried over as well.
    if (buffer[kCarry] != 0x00) write = kCarry - 1;
  }
  entropy.dataEnd = std::max(Unstuff(buffer, write, from, kCarry + done), kCarry);
}

void JpegBuildTables() {
  jpeg.restartInterval = static_cast<uint16_t>(jpeg.restartInterval * jpeg.blocksPerMcu);
  jpeg.restartCountdown = jpeg.restartInterval;

  entropy = EntropyState{};
  uint32_t done = 0;
  if (dos::Read(jpeg.jpegFile, jpeg.jpegBuffer, jpeg.jpegBufferSize, done) != dos::kOk)
    jpeg.jpegError = kJpegReadFailed;
  const uint32_t clean = Unstuff(jpeg.jpegBuffer, 0, 0, done);
  if (clean < kCarry) entropy.pendingFF = false;
  entropy.dataEnd = std::max(clean, kCarry);

  for (HuffmanTable& table : jpeg.huffmanTables) table.used = false;
  for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
    jpeg.huffmanTables[2 * (jpeg.scanComponents[slot].dcTable & 3)].used = true;
    jpeg.huffmanTables[2 * (jpeg.scanComponents[slot].acTable & 3) + 1].used = true;
  }
  for (HuffmanTable& table : jpeg.huffmanTables)
    if (table.used) BuildHuffmanTable(table);
}

void DecodeBlocks(int16_t* destination, uint16_t n, int slot) {
  std::memset(destination, 0, static_cast<size_t>(n) * 64 * sizeof(int16_t));
  JpegComponent& component = jpeg.scanComponents[slot & 3];
  const HuffmanTable& dcTable = jpeg.huffmanTables[2 * (component.dcTable & 3)];
  const HuffmanTable& acTable = jpeg.huffmanTables[2 * (component.acTable & 3) + 1];
  const uint16_t* q = jpeg.quantTables[component.quantTable & 3].data();
  int16_t predictor = component.dcPredictor;
  Reader r{entropy.bits, entropy.bitCount, entropy.cursor, AvailableEnd()};

  for (uint16_t b = 0; b < n; ++b) {
    int16_t* block = destination + 64 * b;
    Ensure(r);
    int s = DecodeSymbol(r, dcTable);
    if (s != 0) {
      predictor = static_cast<int16_t>(predictor + ReceiveExtend(r, std::min(s, 16)));
    }
    block[0] = Product(predictor, q[0]);

    for (int k = 1; k < 64;) {
      Ensure(r);
      const int rs = DecodeSymbol(r, acTable);
      s = rs & 15;
      if (s == 0) {
        if (rs != 0xF0) break;
        k += 16;
        continue;
      }
      k += rs >> 4;
      const int32_t v = ReceiveExtend(r, s);
      // A run past the end stores at the last coefficient with its multiplier.
      block[kZigzagPosition[k]] = Product(v, q[std::min(k, 63)]);
      ++k;
    }

    if (jpeg.restartInterval != 0 && --jpeg.restartCountdown == 0) {
      jpeg.restartCountdown = jpeg.restartInterval;
      for (JpegComponent& each : jpeg.scanComponents) each.dcPredictor = 0;
      predictor = 0;
      // The data of the next interval begins at a byte boundary.
      const int partial = r.count & 7;
      Consume(r, partial);
    }
  }

  component.dcPredictor = predictor;
  entropy.bits = r.bits;
  entropy.bitCount = r.count;
  entropy.cursor = r.cursor;
}

}  // namespace viewer
