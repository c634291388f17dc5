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
//
// Besides the lookahead of the decoding tables, every table the scan uses
// gets a combined table indexed by the next 10 bits: for the common short
// code with a short value it gives the bits both take, the run and the
// already extended value in one lookup; longer codes take the long way of the
// maxcode comparison. The MCU-row routines either decode slot by slot
// (DecodeBlocks) or whole runs of MCUs in one call (DecodeMcus), which keeps
// the bit buffer in registers and stores only what the output needs.
#include "viewer/jpeg/jpeg_huffman.h"

#include <algorithm>
#include <cstring>

#include "viewer/jpeg/jpeg_bits.h"
#include "viewer/jpeg/jpeg_progressive.h"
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
  bool endOfImage = false; // the EOI marker went by among the markers removed
  uint64_t bits = 0;       // bit buffer, next bit at bit 63
  int bitCount = 0;
};
EntropyState entropy;

// The combined tables: indexed by the next kFastBits bits of the stream, an
// entry holds in bits 0..7 the bits it consumes (0: the code is longer than
// kFastBits, decode the long way), in bits 8..11 the run (AC), in bit 12 a
// flag "the value follows", in bit 13 a flag "end of block", and in bits
// 16..31 either the extended value (code and value both within kFastBits,
// consumed together) or the size of the value that follows the code.
constexpr int kFastBits = 10;
constexpr uint32_t kFastFollows = 1u << 12;
constexpr uint32_t kFastEnd = 1u << 13;
struct FastTables {
  std::array<std::array<uint32_t, 1u << kFastBits>, 8> entries{};
};
FastTables fast;

constexpr uint32_t FastEntry(uint32_t length, uint32_t run, int32_t value) {
  return length | (run << 8) | (static_cast<uint32_t>(value) << 16);
}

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
    const uint8_t marker = bytes[read++];
    if (marker == 0x00) bytes[write++] = 0xFF;
    if (marker == 0xD9) entropy.endOfImage = true;
  }
  return write;
}

uint32_t AvailableEnd() { return entropy.dataEnd - (entropy.pendingFF ? 1 : 0); }

// The bit reader's state while a call of the block decoder runs.
struct Reader {
  uint64_t bits;
  int count;
  uint32_t cursor;
  uint32_t available;
  const uint8_t* data;  // jpeg.jpegBuffer, which refills keep in place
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
    r.bits |= LoadBigEndian64(r.data + r.cursor) >> r.count;
    const int bytes = (63 - r.count) >> 3;
    r.cursor += static_cast<uint32_t>(bytes);
    r.count += bytes * 8;
  } else {
    r = SlowFill(r);
  }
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

namespace {

// The combined entries of one table from its lookahead (codes of up to 10
// bits). A DC symbol is the size of the difference (at most 16 bits are
// read); an AC symbol is run and size, size 0 being an end of block except
// for F0, sixteen zeros, which becomes a run of 15 before a zero value.
void BuildFastTable(const HuffmanTable& table, bool ac, std::array<uint32_t, 1u << kFastBits>& out) {
  for (uint32_t i = 0; i < out.size(); ++i) {
    const uint32_t peek = kFastBits >= 10 ? i >> (kFastBits - 10) : i << (10 - kFastBits);
    const uint32_t length = table.lookaheadLength[peek];
    uint32_t entry = 0;
    if (length != 0 && length <= kFastBits) {
      const uint32_t symbol = table.lookaheadSymbol[peek];
      const uint32_t s = ac ? (symbol & 15) : std::min<uint32_t>(symbol, 16);
      const uint32_t run = ac ? symbol >> 4 : 0;
      if (ac && s == 0) {
        entry = symbol == 0xF0 ? FastEntry(length, 15, 0) : (length | kFastEnd);
      } else if (length + s <= kFastBits) {
        int32_t v = 0;
        if (s != 0) {
          v = static_cast<int32_t>((i >> (kFastBits - length - s)) & ((1u << s) - 1));
          if (v < (1 << (s - 1))) v -= (1 << s) - 1;
        }
        entry = FastEntry(length + s, run, v);
      } else {
        entry = FastEntry(length, run, static_cast<int32_t>(s)) | kFastFollows;
      }
    }
    out[i] = entry;
  }
}

enum class Store { kAll, kDc, kNone };

// What one scan slot decodes with.
struct SlotCode {
  const HuffmanTable* dcTable;
  const HuffmanTable* acTable;
  const uint32_t* dcFast;
  const uint32_t* acFast;
  const uint16_t* q;
};

inline SlotCode CodeOf(int slot) {
  const JpegComponent& component = jpeg.scanComponents[slot & 3];
  const int dc = 2 * (component.dcTable & 3), ac = 2 * (component.acTable & 3) + 1;
  return {&jpeg.huffmanTables[dc], &jpeg.huffmanTables[ac], fast.entries[dc].data(), fast.entries[ac].data(),
          jpeg.quantTables[component.quantTable & 3].data()};
}

// One block: kAll stores the dequantised coefficients into the block (which
// the caller has cleared), kDc only coefficient 0, kNone nothing.
template <Store kStore>
[[gnu::always_inline]] inline void DecodeOne(Reader& r, const SlotCode& c, int16_t& predictor, int16_t* block) {
  Ensure(r);
  uint32_t e = c.dcFast[r.bits >> (64 - kFastBits)];
  if (__builtin_expect((e & 0xFF) != 0, 1)) {
    ConsumeBits(r, static_cast<int>(e & 0xFF));
    if (__builtin_expect((e & kFastFollows) == 0, 1)) {
      predictor = static_cast<int16_t>(predictor + static_cast<int16_t>(e >> 16));
    } else {
      predictor = static_cast<int16_t>(predictor + ReceiveExtendBits(r, static_cast<int>(e >> 16)));
    }
  } else {
    const int s = DecodeHuffmanSymbol(r, *c.dcTable);
    if (s != 0) predictor = static_cast<int16_t>(predictor + ReceiveExtendBits(r, std::min(s, 16)));
  }
  if constexpr (kStore != Store::kNone) block[0] = Dequantised(predictor, c.q[0]);

  for (int k = 1; k < 64;) {
    Ensure(r);
    e = c.acFast[r.bits >> (64 - kFastBits)];
    int32_t v;
    if (__builtin_expect((e & 0xFF) != 0, 1)) {
      ConsumeBits(r, static_cast<int>(e & 0xFF));
      k += static_cast<int>((e >> 8) & 15);
      if (__builtin_expect((e & (kFastFollows | kFastEnd)) == 0, 1)) {
        v = static_cast<int16_t>(e >> 16);
      } else {
        if (e & kFastEnd) break;
        v = ReceiveExtendBits(r, static_cast<int>(e >> 16));
      }
    } else {
      const int rs = DecodeHuffmanSymbol(r, *c.acTable);
      const int s = rs & 15;
      if (s == 0) {
        if (rs != 0xF0) break;
        k += 16;
        continue;
      }
      k += rs >> 4;
      v = ReceiveExtendBits(r, s);
    }
    // A run past the end stores at the last coefficient with its multiplier.
    if constexpr (kStore == Store::kAll) block[kZigzagPosition[k]] = Dequantised(v, c.q[std::min(k, 63)]);
    ++k;
  }
}

// Counts a block against the restart interval; at a restart the DC
// predictors of all slots start again from 0 (the caller's copies too: the
// result is true) and the data of the next interval begins at a byte
// boundary.
inline bool CountRestart(Reader& r) {
  if (__builtin_expect(jpeg.restartInterval == 0, 1) || --jpeg.restartCountdown != 0) return false;
  jpeg.restartCountdown = jpeg.restartInterval;
  for (JpegComponent& each : jpeg.scanComponents) each.dcPredictor = 0;
  ConsumeBits(r, r.count & 7);
  return true;
}

inline Reader OpenReader() {
  return Reader{entropy.bits, entropy.bitCount, entropy.cursor, AvailableEnd(), jpeg.jpegBuffer};
}

inline void CloseReader(const Reader& r) {
  entropy.bits = r.bits;
  entropy.bitCount = r.count;
  entropy.cursor = r.cursor;
}

// n blocks of a slot; kAll clears and fills the blocks, kDc stores only each
// block's coefficient 0, kNone stores nothing (destination unused).
template <Store kStore>
inline void Decode(int16_t* destination, uint16_t n, int slot) {
  if constexpr (kStore == Store::kAll) std::memset(destination, 0, static_cast<size_t>(n) * 64 * sizeof(int16_t));
  const SlotCode c = CodeOf(slot);
  int16_t predictor = jpeg.scanComponents[slot & 3].dcPredictor;
  Reader r = OpenReader();
  for (uint32_t b = 0; b < n; ++b) {
    DecodeOne<kStore>(r, c, predictor, kStore == Store::kNone ? nullptr : destination + 64 * b);
    if (CountRestart(r)) predictor = 0;
  }
  jpeg.scanComponents[slot & 3].dcPredictor = predictor;
  CloseReader(r);
}

// mcus MCUs of lumaBlocks blocks of slot 0 and, with chroma, one block each
// of slots 1 and 2.
template <McuStore kStore>
void DecodeMcusOf(int16_t* destination, uint16_t mcus, uint32_t lumaBlocks, bool chroma) {
  constexpr Store kLumaStore = kStore == McuStore::kLumaDc ? Store::kDc : Store::kAll;
  constexpr Store kChromaStore = kStore == McuStore::kAll ? Store::kAll : Store::kNone;
  const uint32_t stored = kStore == McuStore::kAll && chroma ? lumaBlocks + 2 : lumaBlocks;
  const SlotCode luma = CodeOf(0);
  const SlotCode cb = chroma ? CodeOf(1) : luma;
  const SlotCode cr = chroma ? CodeOf(2) : luma;
  int16_t p0 = jpeg.scanComponents[0].dcPredictor;
  int16_t p1 = jpeg.scanComponents[1].dcPredictor;
  int16_t p2 = jpeg.scanComponents[2].dcPredictor;
  if constexpr (kStore != McuStore::kLumaDc) std::memset(destination, 0, 64 * stored * mcus * sizeof(int16_t));
  Reader r = OpenReader();
  for (uint32_t m = 0; m < mcus; ++m) {
    int16_t* mcu = destination + (kStore == McuStore::kLumaDc ? lumaBlocks * m : 64 * stored * m);
    for (uint32_t b = 0; b < lumaBlocks; ++b) {
      DecodeOne<kLumaStore>(r, luma, p0, kStore == McuStore::kLumaDc ? mcu + b : mcu + 64 * b);
      if (CountRestart(r)) p0 = p1 = p2 = 0;
    }
    if (!chroma) continue;
    DecodeOne<kChromaStore>(r, cb, p1, kChromaStore == Store::kNone ? nullptr : mcu + 64 * lumaBlocks);
    if (CountRestart(r)) p0 = p1 = p2 = 0;
    DecodeOne<kChromaStore>(r, cr, p2, kChromaStore == Store::kNone ? nullptr : mcu + 64 * (lumaBlocks + 1));
    if (CountRestart(r)) p0 = p1 = p2 = 0;
  }
  jpeg.scanComponents[0].dcPredictor = p0;
  if (chroma) {
    jpeg.scanComponents[1].dcPredictor = p1;
    jpeg.scanComponents[2].dcPredictor = p2;
  }
  CloseReader(r);
}

}  // namespace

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
    if (buffer[kCarry] == 0xD9) entropy.endOfImage = true;
  }
  entropy.dataEnd = std::max(Unstuff(buffer, write, from, kCarry + done), kCarry);
}

bool JpegDataEndedEarly() {
  return jpeg.progressive ? ProgressiveEndedEarly() : entropy.endOfFile && !entropy.endOfImage;
}

void JpegBuildTables() {
  jpeg.restartInterval *= jpeg.blocksPerMcu;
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
  for (int t = 0; t < 8; ++t) {
    HuffmanTable& table = jpeg.huffmanTables[t];
    if (!table.used) continue;
    BuildHuffmanTable(table);
    BuildFastTable(table, (t & 1) != 0, fast.entries[t]);
  }
}

void DecodeBlocks(int16_t* destination, uint16_t n, int slot) { Decode<Store::kAll>(destination, n, slot); }

void DecodeDcOnly(int16_t* destination, uint16_t n, int slot) { Decode<Store::kDc>(destination, n, slot); }

void SkipBlocks(uint16_t n, int slot) { Decode<Store::kNone>(nullptr, n, slot); }

void DecodeMcus(int16_t* destination, uint16_t mcus, uint32_t lumaBlocks, bool chroma, McuStore store) {
  lumaBlocks = std::clamp<uint32_t>(lumaBlocks, 1, 4);
  if (jpeg.progressive) return ProgressiveMcus(destination, mcus, lumaBlocks, chroma, store);
  switch (store) {
    case McuStore::kAll: return DecodeMcusOf<McuStore::kAll>(destination, mcus, lumaBlocks, chroma);
    case McuStore::kLuma: return DecodeMcusOf<McuStore::kLuma>(destination, mcus, lumaBlocks, chroma);
    case McuStore::kLumaDc: return DecodeMcusOf<McuStore::kLumaDc>(destination, mcus, lumaBlocks, chroma);
  }
}

}  // namespace viewer
