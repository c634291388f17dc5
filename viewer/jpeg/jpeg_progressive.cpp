// Progressive JPEG. The first MCU-row call decodes every scan into the
// coefficient image (int16 per coefficient in zigzag order, each component's
// blocks padded to whole MCUs, the DC coefficients apart, taken from the
// large blocks); then each call
// hands out dequantised blocks in natural order exactly as the baseline
// block decoder stores them, so the routines, classes and previews after it
// are the baseline's. Zigzag order keeps a band contiguous: a refinement
// finds the nonzero coefficients it must refine from one 64-bit mask.
//
// The entropy data is read raw through the entropy-data buffer: the bit
// reader removes stuffing itself and stops at a marker (zero bits from
// there), so a scan ends at its next marker and the marker loop goes on
// from that byte. A scan whose data runs out leaves the rest of its blocks
// as they are; a scan whose header or band is invalid is skipped whole.
#include "viewer/jpeg/jpeg_progressive.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dos/files.h"
#include "platform/memory/large_blocks.h"
#include "viewer/jpeg/jpeg_bits.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace viewer {
namespace {

namespace dos = platform::dos;

// The highest point transform: a coefficient of 8-bit samples has 11 bits
// (DC) or 10 (AC) plus sign, so an Al above 13 leaves nothing to code.
constexpr int kMaxApproximation = 13;

struct ComponentImage {
  int16_t* blocks = nullptr;       // block (row, column) at 64 * (row * stride + column)
  int16_t* dc = nullptr;           // its DC coefficient apart, at row * stride + column
  uint32_t stride = 0, rows = 0;   // the padded grid: mcusPerRow * h by mcuRows * v
  uint32_t width = 0, height = 0;  // the blocks a scan of this component alone covers
  std::array<uint16_t, 64> quant{};  // zigzag order, from the table current at its first scan
  bool quantLatched = false;
  std::array<int8_t, 64> stage{};  // per coefficient: Al of its last scan, -1 before the first
};

struct ProgressiveState {
  int16_t* image = nullptr;  // the first component's blocks: null while nothing is decoded
  std::array<ComponentImage, 3> components{};
  uint32_t mcuRows = 0;
  bool decoded = false;
  // The scans stopped before the end-of-image marker: the file was cut
  // short (kept past the release, for whoever reports the decoding).
  bool endedEarly = false;
  uint32_t nextMcu = 0;
  // The tables as they stood at the first scan: a decoding after a release
  // starts from them again (later DHT, DQT and DRI segments change them).
  uint32_t scanStart = 0;
  std::array<HuffmanTable, 8> huffman{};
  std::array<std::array<uint16_t, 64>, 4> quant{};
  uint16_t restartInterval = 0;
};
ProgressiveState progressive;

// The raw entropy bytes of the scan being decoded: jpeg.jpegBuffer holds the
// file from offset base on.
struct InputState {
  uint32_t base = 0;
  bool endOfFile = false;
};
InputState input;

// The bit reader, kept in locals while a scan runs.
struct Reader {
  uint64_t bits = 0;  // next bit at bit 63
  int count = 0;      // valid bits, padBits zero bits of them behind the data
  int padBits = 0;
  uint32_t pos = 0, end = 0;  // in jpeg.jpegBuffer
  bool atMarker = false;      // pos is at a marker or the end of the file
};

void Refill(Reader& r) {
  uint8_t* buffer = jpeg.jpegBuffer;
  const uint32_t keep = r.end - r.pos;
  std::memmove(buffer, buffer + r.pos, keep);
  input.base += r.pos;
  r.pos = 0;
  r.end = keep;
  uint32_t done = 0;
  if (keep >= jpeg.jpegBufferSize ||
      dos::Read(jpeg.jpegFile, buffer + keep, jpeg.jpegBufferSize - keep, done) != dos::kOk)
    done = 0;
  if (done == 0) input.endOfFile = true;
  r.end += done;
}

// Byte by byte: FF 00 is an FF, FF FF a fill byte, FF and anything else a
// marker where the data ends; zero bits from there.
[[gnu::noinline]] void SlowFill(Reader& r) {
  const uint8_t* data = jpeg.jpegBuffer;
  while (r.count <= 56) {
    if (r.atMarker) {
      r.count += 8;
      r.padBits += 8;
      continue;
    }
    if (r.pos + 1 >= r.end && !input.endOfFile) {
      Refill(r);
      continue;
    }
    if (r.pos >= r.end) {
      r.atMarker = true;
      continue;
    }
    const uint8_t b = data[r.pos];
    if (b != 0xFF) {
      r.bits |= static_cast<uint64_t>(b) << (56 - r.count);
      r.count += 8;
      ++r.pos;
      continue;
    }
    if (r.pos + 1 >= r.end) {
      r.atMarker = true;
      continue;
    }
    const uint8_t next = data[r.pos + 1];
    if (next == 0x00) {
      r.bits |= uint64_t{0xFF} << (56 - r.count);
      r.count += 8;
      r.pos += 2;
    } else if (next == 0xFF) {
      ++r.pos;
    } else {
      r.atMarker = true;
    }
  }
}

inline bool HasFF(uint64_t x) {
  const uint64_t v = ~x;
  return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// At least 32 bits: a code of up to 16 bits and a value of up to 16.
[[gnu::always_inline]] inline void Ensure(Reader& r) {
  if (r.count >= 32) return;
  if (!r.atMarker && r.pos + 8 <= r.end) {
    uint64_t raw;
    std::memcpy(&raw, jpeg.jpegBuffer + r.pos, 8);
    if (!HasFF(raw)) {
      r.bits |= __builtin_bswap64(raw) >> r.count;
      const int bytes = (63 - r.count) >> 3;
      r.pos += static_cast<uint32_t>(bytes);
      r.count += bytes * 8;
      return;
    }
  }
  SlowFill(r);
}

// Moves pos to the FF of the next marker (restarts passed over when
// skipRestarts); false at the end of the file.
bool SeekMarker(Reader& r, bool skipRestarts) {
  const uint8_t* data = jpeg.jpegBuffer;
  for (;;) {
    if (r.pos + 1 >= r.end) {
      if (input.endOfFile) {
        r.pos = r.end;
        return false;
      }
      Refill(r);
      continue;
    }
    const void* found = std::memchr(data + r.pos, 0xFF, r.end - r.pos);
    if (found == nullptr) {
      r.pos = r.end;
      continue;
    }
    r.pos = static_cast<uint32_t>(static_cast<const uint8_t*>(found) - data);
    if (r.pos + 1 >= r.end) continue;
    const uint8_t next = data[r.pos + 1];
    if (next == 0x00 || next == 0xFF) {
      ++r.pos;
    } else if (skipRestarts && next >= 0xD0 && next <= 0xD7) {
      r.pos += 2;
    } else {
      return true;
    }
  }
}

// What a scan decodes with, and its running state.
struct Scan {
  uint8_t start = 0, end = 0, low = 0;
  std::array<const HuffmanTable*, 4> dc{};
  const HuffmanTable* ac = nullptr;
  std::array<int16_t, 4> predictor{};
  int32_t endOfBandRun = 0;
};

// A restart: the bits left are padding, the data goes on behind an RST
// marker. False when another marker (or the end) comes first: the scan
// stops there.
bool Restart(Reader& r, Scan& scan) {
  r.bits = 0;
  r.count = r.padBits = 0;
  r.atMarker = false;
  scan.predictor.fill(0);
  scan.endOfBandRun = 0;
  if (!SeekMarker(r, false)) {
    r.atMarker = true;
    return false;
  }
  const uint8_t next = jpeg.jpegBuffer[r.pos + 1];
  if (next < 0xD0 || next > 0xD7) {
    r.atMarker = true;
    return false;
  }
  r.pos += 2;
  return true;
}

[[gnu::always_inline]] inline void DcFirst(Reader& r, Scan& scan, int slot, int16_t* block) {
  Ensure(r);
  const int s = DecodeHuffmanSymbol(r, *scan.dc[slot]);
  const int32_t difference = s == 0 ? 0 : ReceiveExtendBits(r, std::min(s, 16));
  const uint16_t value = static_cast<uint16_t>(scan.predictor[slot] + difference);
  scan.predictor[slot] = static_cast<int16_t>(value);
  block[0] = static_cast<int16_t>(static_cast<uint16_t>(value << scan.low));
}

[[gnu::always_inline]] inline void DcRefine(Reader& r, Scan& scan, int, int16_t* block) {
  Ensure(r);
  if (ReceiveBits(r, 1) != 0) block[0] = static_cast<int16_t>(block[0] | (1 << scan.low));
}

[[gnu::always_inline]] inline void AcFirst(Reader& r, Scan& scan, int, int16_t* block) {
  if (scan.endOfBandRun > 0) {
    --scan.endOfBandRun;
    return;
  }
  const HuffmanTable& table = *scan.ac;
  for (int k = scan.start; k <= scan.end; ++k) {
    Ensure(r);
    const int rs = DecodeHuffmanSymbol(r, table);
    const int run = rs >> 4, s = rs & 15;
    if (s != 0) {
      k += run;
      const int32_t v = ReceiveExtendBits(r, s);
      // A run past the end stores at the last coefficient, as in a baseline block.
      block[std::min(k, 63)] = static_cast<int16_t>(static_cast<uint32_t>(v) << scan.low);
    } else if (run == 15) {
      k += 15;
    } else {
      scan.endOfBandRun = static_cast<int32_t>((1u << run) + ReceiveBits(r, run)) - 1;
      return;
    }
  }
}

// Bit i set: coefficient i (zigzag) of the block is not zero.
inline uint64_t NonzeroMask(const int16_t* block) {
#if defined(__SSE2__)
  uint64_t zeros = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
    const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(packed))} << (16 * i);
  }
  return ~zeros;
#else
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= uint64_t{block[i] != 0} << i;
  return mask;
#endif
}

// Coefficients from..to (to < 64) as a mask; empty when from > to.
inline uint64_t Band(int from, int to) {
  if (from > to) return 0;
  const uint64_t upTo = to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1;
  return upTo & (~uint64_t{0} << from);
}

// One more bit for each nonzero coefficient of the mask, in order: a 1 moves
// a coefficient whose bit is still clear away from zero.
[[gnu::always_inline]] inline void RefineNonzero(Reader& r, int16_t* block, uint64_t mask, int16_t plus, int16_t minus) {
  while (mask != 0) {
    // Up to 32 coefficients per fill of the bit buffer.
    Ensure(r);
    for (int n = 0; n < 32 && mask != 0; ++n) {
      const int i = __builtin_ctzll(mask);
      mask &= mask - 1;
      const int one = static_cast<int>(r.bits >> 63);
      ConsumeBits(r, 1);
      const int coefficient = block[i];
      const int apply = one & static_cast<int>((coefficient & plus) == 0);
      const int step = coefficient >= 0 ? plus : minus;
      block[i] = static_cast<int16_t>(coefficient + (step & -apply));
    }
  }
}

[[gnu::always_inline]] inline void AcRefine(Reader& r, Scan& scan, int, int16_t* block) {
  const int16_t plus = static_cast<int16_t>(1 << scan.low);
  const int16_t minus = static_cast<int16_t>(-plus);
  const uint64_t nonzero = NonzeroMask(block);
  int k = scan.start;
  if (scan.endOfBandRun == 0) {
    const HuffmanTable& table = *scan.ac;
    while (k <= scan.end) {
      Ensure(r);
      const int rs = DecodeHuffmanSymbol(r, table);
      const int run = rs >> 4;
      int16_t value = 0;
      if ((rs & 15) != 0) {
        // The size is 1: a new coefficient of +-1 << Al.
        value = ReceiveBits(r, 1) != 0 ? plus : minus;
      } else if (run != 15) {
        scan.endOfBandRun = static_cast<int32_t>((1u << run) + ReceiveBits(r, run));
        break;
      }
      // The new coefficient (or the end of a run of sixteen) is the zero
      // coefficient run + 1 from here; the nonzero ones passed are refined.
      uint64_t zeros = ~nonzero & Band(k, scan.end);
      for (int i = 0; i < run && zeros != 0; ++i) zeros &= zeros - 1;
      const int target = zeros != 0 ? __builtin_ctzll(zeros) : scan.end + 1;
      RefineNonzero(r, block, nonzero & Band(k, target - 1), plus, minus);
      if (value != 0 && target <= scan.end) block[target] = value;
      k = target + 1;
    }
  }
  if (scan.endOfBandRun > 0) {
    RefineNonzero(r, block, nonzero & Band(k, scan.end), plus, minus);
    --scan.endOfBandRun;
  }
}

using BlockDecoder = void (*)(Reader&, Scan&, int, int16_t*);

// Every block of the scan in its order: a component alone block by block
// over its own blocks, several interleaved MCU by MCU; restarts between the
// intervals. Stops when the data ran out (bits taken from the padding).
// A DC scan works on the DC coefficients kept apart (kDc), which keeps its
// memory traffic to two bytes a block.
template <BlockDecoder kDecode, bool kDc>
[[gnu::noinline]] void RunScan(Reader& caller, Scan& scan) {
  // The reader in locals for the whole scan.
  Reader r = caller;
  struct Back {
    Reader& to;
    const Reader& from;
    ~Back() { to = from; }
  } back{caller, r};
  const uint32_t interval = jpeg.restartInterval;
  uint32_t countdown = interval;
  auto next = [&]() {
    if (interval == 0) return true;
    if (countdown == 0) {
      if (!Restart(r, scan)) return false;
      countdown = interval;
    }
    --countdown;
    return true;
  };
  if (jpeg.scanComponentCount == 1) {
    ComponentImage& c = progressive.components[jpeg.scanFrameIndex[0]];
    for (uint32_t row = 0; row < c.height; ++row) {
      int16_t* line = c.blocks + static_cast<size_t>(row) * c.stride * 64;
      for (uint32_t column = 0; column < c.width; ++column) {
        if (!next()) return;
        kDecode(r, scan, 0, kDc ? c.dc + static_cast<size_t>(row) * c.stride + column : line + 64 * column);
        if (r.count < r.padBits) return;
      }
    }
    return;
  }
  for (uint32_t mcuRow = 0; mcuRow < progressive.mcuRows; ++mcuRow) {
    for (uint32_t mcu = 0; mcu < jpeg.mcusPerRow; ++mcu) {
      if (!next()) return;
      for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
        const int index = jpeg.scanFrameIndex[slot];
        const ComponentImage& c = progressive.components[index];
        const uint32_t h = jpeg.frameComponents[index].h, v = jpeg.frameComponents[index].v;
        for (uint32_t y = 0; y < v; ++y) {
          for (uint32_t x = 0; x < h; ++x) {
            const size_t block = (static_cast<size_t>(mcuRow) * v + y) * c.stride + mcu * h + x;
            kDecode(r, scan, slot, kDc ? c.dc + block : c.blocks + 64 * block);
          }
        }
      }
      if (r.count < r.padBits) return;
    }
  }
}

// Checks the scan just read against what came before; false: it is skipped.
// Ss = 0 goes with Se = 0 (DC), an AC band with one component; a first scan
// needs coefficients never scanned, a refinement Ah equal to their last Al
// and Al = Ah - 1.
bool ScanIsValid() {
  const int ss = jpeg.spectralStart, se = jpeg.spectralEnd, ah = jpeg.approxHigh, al = jpeg.approxLow;
  if (ss > se || se > 63 || (ss == 0 && se != 0) || (ss > 0 && jpeg.scanComponentCount != 1)) return false;
  if (al > kMaxApproximation || (ah != 0 && al != ah - 1)) return false;
  for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
    for (int other = 0; other < slot; ++other)
      if (jpeg.scanFrameIndex[other] == jpeg.scanFrameIndex[slot]) return false;
    const ComponentImage& c = progressive.components[jpeg.scanFrameIndex[slot]];
    for (int k = ss; k <= se; ++k)
      if (c.stage[k] != (ah == 0 ? -1 : ah)) return false;
  }
  return true;
}

// The component's quantisation table (zigzag order, scaled as the block
// decoder's), once: the one current when it first takes part in a scan.
void LatchQuant(int index) {
  ComponentImage& c = progressive.components[index];
  if (c.quantLatched) return;
  const std::array<uint16_t, 64>& table = jpeg.quantTables[jpeg.frameComponents[index].quantTable & 3];
  c.quant = table;
  c.quantLatched = true;
}

// The scan whose header was just read, from the file's position; false when
// the file ended. Leaves the file at the marker behind the scan.
bool DecodeScan(bool lumaOnly, bool dcOnly) {
  uint32_t position = 0;
  if (dos::Seek(jpeg.jpegFile, 0, dos::SeekOrigin::kCurrent, position) != dos::kOk) return false;
  input = InputState{position, false};
  Reader r;
  const bool valid = jpeg.jpegError == kJpegOk && ScanIsValid();
  jpeg.jpegError = kJpegOk;
  bool wanted = valid;
  if (valid) {
    bool hasLuma = false;
    for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
      const int index = jpeg.scanFrameIndex[slot];
      LatchQuant(index);
      hasLuma = hasLuma || index == 0;
      for (int k = jpeg.spectralStart; k <= jpeg.spectralEnd; ++k)
        progressive.components[index].stage[k] = static_cast<int8_t>(jpeg.approxLow);
    }
    // The luminance-only outputs never look at chroma, the eighth preview
    // at nothing but the DC: what they skip cannot change their bytes.
    if ((lumaOnly && !hasLuma) || (dcOnly && jpeg.spectralStart != 0)) wanted = false;
  }
  if (wanted) {
    Scan scan;
    scan.start = jpeg.spectralStart;
    scan.end = jpeg.spectralEnd;
    scan.low = jpeg.approxLow;
    const bool dc = scan.start == 0, first = jpeg.approxHigh == 0;
    for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
      const JpegComponent& component = jpeg.scanComponents[slot];
      HuffmanTable& table = jpeg.huffmanTables[dc ? 2 * (component.dcTable & 3) : 2 * (component.acTable & 3) + 1];
      if (dc && !first) continue;
      BuildHuffmanTable(table);
      if (dc) scan.dc[slot] = &table;
      else scan.ac = &table;
    }
    if (dc) first ? RunScan<DcFirst, true>(r, scan) : RunScan<DcRefine, true>(r, scan);
    else first ? RunScan<AcFirst, false>(r, scan) : RunScan<AcRefine, false>(r, scan);
  }
  if (!SeekMarker(r, true)) return false;
  return dos::Seek(jpeg.jpegFile, static_cast<int32_t>(input.base + r.pos), dos::SeekOrigin::kStart, position) ==
         dos::kOk;
}

// The scan slots as the frame's components, for everything that looks at
// them outside the decoding.
void FrameSlots() {
  jpeg.scanComponentCount = jpeg.jpegComponents;
  uint16_t blocks = 0;
  for (int i = 0; i < jpeg.jpegComponents; ++i) {
    jpeg.scanComponents[i] = jpeg.frameComponents[i];
    jpeg.scanFrameIndex[i] = static_cast<uint8_t>(i);
    blocks = static_cast<uint16_t>(blocks + jpeg.frameComponents[i].h * jpeg.frameComponents[i].v);
  }
  jpeg.blocksPerMcu = blocks;
}

void Layout() {
  int hMax = 1, vMax = 1;
  for (int i = 0; i < jpeg.jpegComponents; ++i) {
    hMax = std::max<int>(hMax, jpeg.frameComponents[i].h);
    vMax = std::max<int>(vMax, jpeg.frameComponents[i].v);
  }
  progressive.mcuRows = (uint32_t{jpeg.jpegHeight} + jpeg.rowsPerMcuRow - 1) / jpeg.rowsPerMcuRow;
  for (int i = 0; i < jpeg.jpegComponents; ++i) {
    ComponentImage& c = progressive.components[i];
    const uint32_t h = jpeg.frameComponents[i].h, v = jpeg.frameComponents[i].v;
    c.stride = jpeg.mcusPerRow * h;
    c.rows = progressive.mcuRows * v;
    const uint32_t samplesAcross = (uint32_t{jpeg.jpegWidth} * h + hMax - 1) / hMax;
    const uint32_t samplesDown = (uint32_t{jpeg.jpegHeight} * v + vMax - 1) / vMax;
    c.width = std::min((samplesAcross + 7) / 8, c.stride);
    c.height = std::min((samplesDown + 7) / 8, c.rows);
  }
}

[[gnu::noinline]] void DecodeAll(bool lumaOnly, bool dcOnly) {
  Layout();
  // One large block per component: blocks of a photo's size are then taken
  // again from what the last image gave back.
  for (int i = 0; i < jpeg.jpegComponents; ++i) {
    ComponentImage& c = progressive.components[i];
    const size_t count = static_cast<size_t>(c.stride) * c.rows;
    c.blocks = static_cast<int16_t*>(platform::memory::AllocateLarge(uint64_t{count} * (128 + 2)));
    c.dc = c.blocks != nullptr ? c.blocks + 64 * count : nullptr;
    c.stage.fill(-1);
    c.quantLatched = false;
    if (c.blocks == nullptr) {
      // The rows come out blank; the decoding is not tried again.
      ProgressiveRelease();
      progressive.decoded = true;
      jpeg.jpegError = kJpegNoMemory;
      return;
    }
  }
  progressive.image = progressive.components[0].blocks;
  jpeg.huffmanTables = progressive.huffman;
  jpeg.quantTables = progressive.quant;
  jpeg.restartInterval = progressive.restartInterval;
  uint32_t position = 0;
  bool more = dos::Seek(jpeg.jpegFile, static_cast<int32_t>(progressive.scanStart), dos::SeekOrigin::kStart,
                        position) == dos::kOk;
  bool endOfImage = false;
  while (more) {
    JpegReadScanHeader(false);
    if (jpeg.jpegError == kJpegReadFailed) break;
    more = DecodeScan(lumaOnly, dcOnly) && JpegNextScan(endOfImage);
  }
  progressive.endedEarly = !endOfImage;
  // What was decoded is shown, whatever ended the scans.
  jpeg.jpegError = kJpegOk;
  for (int i = 0; i < jpeg.jpegComponents; ++i) LatchQuant(i);
  FrameSlots();
}

// A block as the baseline decoder stores it: natural order, each nonzero
// coefficient times its multiplier.
inline void Dequantise(int16_t* out, const int16_t* coefficients, int16_t dc, const uint16_t* quant) {
  std::memset(out, 0, 64 * sizeof(int16_t));
  out[0] = Dequantised(dc, quant[0]);
  for (uint64_t mask = NonzeroMask(coefficients) & ~uint64_t{1}; mask != 0; mask &= mask - 1) {
    const int k = __builtin_ctzll(mask);
    out[kZigzagPosition[k]] = Dequantised(coefficients[k], quant[k]);
  }
}

}  // namespace

uint64_t ProgressiveImageBytes() {
  uint64_t bytes = 0;
  const uint64_t mcuRows = (uint64_t{jpeg.jpegHeight} + jpeg.rowsPerMcuRow - 1) / jpeg.rowsPerMcuRow;
  for (int i = 0; i < jpeg.jpegComponents; ++i)
    bytes += uint64_t{jpeg.mcusPerRow} * jpeg.frameComponents[i].h * mcuRows * jpeg.frameComponents[i].v * (128 + 2);
  return bytes;
}

bool ProgressiveEndedEarly() { return progressive.endedEarly; }

void ProgressiveBegin(uint32_t scanStart) {
  ProgressiveRelease();
  progressive.endedEarly = false;
  progressive.scanStart = scanStart;
  progressive.huffman = jpeg.huffmanTables;
  progressive.quant = jpeg.quantTables;
  progressive.restartInterval = jpeg.restartInterval;
  FrameSlots();
  if (ProgressiveImageBytes() > platform::memory::kLargeBlockLimit) jpeg.jpegError = kJpegNoMemory;
}

void ProgressiveRelease() {
  for (ComponentImage& c : progressive.components) {
    platform::memory::FreeLarge(c.blocks);
    c.blocks = c.dc = nullptr;
  }
  progressive.image = nullptr;
  progressive.decoded = false;
  progressive.nextMcu = 0;
}

void ProgressiveMcus(int16_t* destination, uint16_t mcus, uint32_t lumaBlocks, bool chroma, McuStore store) {
  if (!progressive.decoded) {
    progressive.decoded = true;
    progressive.nextMcu = 0;
    DecodeAll(store != McuStore::kAll, store == McuStore::kLumaDc);
  }
  const uint32_t stored = store == McuStore::kAll && chroma ? lumaBlocks + 2 : lumaBlocks;
  const uint32_t lumaWidth = jpeg.frameComponents[0].h;
  for (uint32_t m = 0; m < mcus; ++m) {
    const uint32_t index = progressive.nextMcu++;
    const uint32_t mcuRow = index / std::max<uint32_t>(jpeg.mcusPerRow, 1);
    const uint32_t mcu = index - mcuRow * jpeg.mcusPerRow;
    const bool inside = progressive.image != nullptr && mcuRow < progressive.mcuRows;
    const ComponentImage& luma = progressive.components[0];
    // Luminance block k of the MCU, row by row within it.
    auto lumaBlock = [&](uint32_t k) {
      return (static_cast<size_t>(mcuRow) * jpeg.frameComponents[0].v + k / lumaWidth) * luma.stride +
             mcu * lumaWidth + k % lumaWidth;
    };
    if (store == McuStore::kLumaDc) {
      for (uint32_t k = 0; k < lumaBlocks; ++k) {
        const size_t block = lumaBlock(k);
        destination[lumaBlocks * m + k] = inside ? Dequantised(luma.dc[block], luma.quant[0]) : 0;
      }
      continue;
    }
    int16_t* out = destination + 64 * stored * m;
    if (!inside) {
      std::memset(out, 0, 64 * stored * sizeof(int16_t));
      continue;
    }
    for (uint32_t k = 0; k < lumaBlocks; ++k) {
      const size_t block = lumaBlock(k);
      Dequantise(out + 64 * k, luma.blocks + 64 * block, luma.dc[block], luma.quant.data());
    }
    if (stored == lumaBlocks) continue;
    for (uint32_t i = 1; i <= 2; ++i) {
      int16_t* place = out + 64 * (lumaBlocks + i - 1);
      if (i >= jpeg.jpegComponents) {
        std::memset(place, 0, 64 * sizeof(int16_t));
        continue;
      }
      const ComponentImage& c = progressive.components[i];
      const size_t block = static_cast<size_t>(mcuRow) * c.stride + mcu;
      Dequantise(place, c.blocks + 64 * block, c.dc[block], c.quant.data());
    }
  }
}

}  // namespace viewer
