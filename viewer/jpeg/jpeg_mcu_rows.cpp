// MCU rows: JpegPrepare picks the routine for (sampling, output class) and
// takes the work buffer and the row buffers from conventional memory (the
// rows of frames wider than kJpegConventionalWidth from large blocks); the
// routine (installed here, called by the viewer's fast path or the chain's row
// loop once per MCU row) leaves rowsPerMcuRow finished rows in jpegRows;
// JpegFinish gives the memory back. The colour classes live in
// jpeg_colour.cpp; here are the luminance-only classes (1, 2) and the two
// previews (0, 6), which decode the chroma blocks without keeping them, to
// stay in step with the entropy data.
//
// Work buffer: coefficient block i at byte 128 + 128 i, its samples written
// at 64 i by the transform.
#include "viewer/jpeg/jpeg_mcu_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/conventional_memory.h"
#include "viewer/jpeg/jpeg_colour.h"
#include "viewer/jpeg/jpeg_huffman.h"
#include "viewer/jpeg/jpeg_idct.h"
#include "viewer/jpeg/jpeg_progressive.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/output/dither_tables.h"
#include "viewer/output/row_memory.h"

namespace viewer {

void NoMcuRow() {}
McuRowRoutine mcuRowRoutine = NoMcuRow;

namespace {

struct McuRowsModule {
  // The eighth-size preview's row parity for the samplings with one preview
  // row per MCU row; JpegPrepare starts every image at 0 (even), as the
  // first row of every other class.
  int eighthRowParity = 0;
  // The row buffers are large blocks (the frame is wider than the
  // conventional rows serve).
  bool largeRows = false;
};
McuRowsModule mcuRows;

constexpr uint32_t kWorkBlocks = (kJpegWorkBufferBytes - 128) / 128;  // 510

// Sampling 0 grey, 1 2x1, 2 2x2, 3 1x1.
constexpr uint32_t LumaBlocks(int sampling) { return sampling == 1 ? 2 : sampling == 2 ? 4 : 1; }

// The luminance blocks of the next n MCUs, lumaBlocks per MCU; the chroma
// blocks (if any) are decoded and dropped.
template <int kSampling>
inline void DecodeLumaMcus(int16_t* place, uint32_t n) {
  DecodeMcus(place, static_cast<uint16_t>(n), LumaBlocks(kSampling), kSampling != 0, McuStore::kLuma);
}

// Horizontal block index of luminance block k of MCU m.
template <int kSampling>
inline uint32_t BlockColumn(uint32_t m, uint32_t k) {
  if constexpr (kSampling == 2) return 2 * m + (k & 1);
  return m * LumaBlocks(kSampling) + k;
}

// ---- Classes 1 and 2 ----

struct PackGrey256 {
  uint8_t* row;
  PackGrey256(uint8_t* r, int) : row(r) {}
  void Put8(uint32_t p, const uint8_t* y) { std::memcpy(row + p, y, 8); }
};

struct PackGrey16 {
  uint8_t* row;
  const uint8_t *even, *odd;
  PackGrey16(uint8_t* r, int rowParity)
      : row(r), even(Dither().grey4[2 * rowParity].data()), odd(Dither().grey4[2 * rowParity + 1].data()) {}
  void Put8(uint32_t p, const uint8_t* y) {
    for (uint32_t x = 0; x < 8; x += 2) row[p + x] = even[y[x]], row[p + x + 1] = odd[y[x + 1]];
  }
};

template <class Pack, int kSampling>
void LumaRow() {
  constexpr uint32_t kLuma = LumaBlocks(kSampling);
  // 125 MCUs for 2x2; the whole row (at most 500 blocks) for the others.
  constexpr uint32_t kChunk = kSampling == 2 ? 125 : kWorkBlocks / kLuma;
  uint8_t* work = jpeg.workBuffer;
  int16_t* coefficients = reinterpret_cast<int16_t*>(work + 128);
  const uint32_t rows = jpeg.rowsPerMcuRow;
  for (uint32_t start = 0; start < jpeg.mcusPerRow; start += kChunk) {
    const uint32_t n = std::min<uint32_t>(kChunk, jpeg.mcusPerRow - start);
    DecodeLumaMcus<kSampling>(coefficients, n);
    Idct8(work, coefficients, n * kLuma);
    for (uint32_t row = 0; row < rows; ++row) {
      const uint32_t r = row & 7, half = row >> 3;
      Pack pack(jpeg.jpegRows[row], static_cast<int>(row & 1));
      const uint32_t first = BlockColumn<kSampling>(start, 0);
      for (uint32_t m = 0; m < n; ++m) {
        const uint8_t* y = work + 64 * (kLuma * m + 2 * half) + 8 * r;
        for (uint32_t k = 0; k < (kSampling == 1 || kSampling == 2 ? 2u : 1u); ++k)
          pack.Put8(8 * (first + BlockColumn<kSampling>(m, k)), y + 64 * k);
      }
    }
  }
}

// ---- Class 0: one dithered grey pixel per block, from the DC alone ----

template <int kSampling>
void EighthRow() {
  constexpr uint32_t kLuma = LumaBlocks(kSampling);
  // The coefficients 0, one per luminance block, of up to kChunk MCUs.
  constexpr uint32_t kChunk = (kJpegWorkBufferBytes / 2) / kLuma;
  int16_t* dcs = reinterpret_cast<int16_t*>(jpeg.workBuffer);
  const DitherGroup& grey = Dither().grey4;
  const int parity = mcuRows.eighthRowParity;
  for (uint32_t start = 0; start < jpeg.mcusPerRow; start += kChunk) {
    const uint32_t n = std::min<uint32_t>(kChunk, jpeg.mcusPerRow - start);
    DecodeMcus(dcs, static_cast<uint16_t>(n), kLuma, kSampling != 0, McuStore::kLumaDc);
    for (uint32_t m = 0; m < n; ++m) {
      for (uint32_t k = 0; k < kLuma; ++k) {
        const uint32_t column = BlockColumn<kSampling>(start + m, k);
        // 2x2: the top blocks make preview row 0, the bottom ones row 1.
        const uint32_t row = kSampling == 2 ? k >> 1 : 0;
        const int rowParity = kSampling == 2 ? static_cast<int>(row) : parity;
        jpeg.jpegRows[row][column] = grey[2 * rowParity + (column & 1)][DcSample(dcs[kLuma * m + k])];
      }
    }
  }
  if constexpr (kSampling != 2) mcuRows.eighthRowParity ^= 1;
}

// ---- Class 6: samples (0,0), (0,3), (3,0), (3,3) of every block ----

template <int kSampling>
void QuarterRow() {
  constexpr uint32_t kLuma = LumaBlocks(kSampling);
  constexpr uint32_t kChunk = kSampling == 2 ? 125 : kWorkBlocks / kLuma;
  uint8_t* work = jpeg.workBuffer;
  int16_t* coefficients = reinterpret_cast<int16_t*>(work + 128);
  const DitherGroup& grey = Dither().grey4;
  for (uint32_t start = 0; start < jpeg.mcusPerRow; start += kChunk) {
    const uint32_t n = std::min<uint32_t>(kChunk, jpeg.mcusPerRow - start);
    DecodeLumaMcus<kSampling>(coefficients, n);
    Idct2(work, coefficients, n * kLuma);
    for (uint32_t m = 0; m < n; ++m) {
      for (uint32_t k = 0; k < kLuma; ++k) {
        const uint8_t* g = work + 4 * (kLuma * m + k);
        const uint32_t column = 2 * BlockColumn<kSampling>(start + m, k);
        const uint32_t b = kSampling == 2 ? k >> 1 : 0;
        uint8_t* top = jpeg.jpegRows[2 * b];
        uint8_t* bottom = jpeg.jpegRows[2 * b + 1];
        top[column] = grey[0][g[0]], top[column + 1] = grey[1][g[2]];
        bottom[column] = grey[2][g[1]], bottom[column + 1] = grey[3][g[3]];
      }
    }
  }
}

template <int kSampling>
McuRowRoutine LumaRoutine(uint16_t outputClass) {
  switch (outputClass) {
    case 0: return EighthRow<kSampling>;
    case 1: return LumaRow<PackGrey16, kSampling>;
    case 2: return LumaRow<PackGrey256, kSampling>;
    case 6: return QuarterRow<kSampling>;
    default: return nullptr;
  }
}

McuRowRoutine ChooseRoutine(uint8_t sampling, uint16_t outputClass) {
  McuRowRoutine routine = nullptr;
  switch (sampling) {
    case 0: routine = LumaRoutine<0>(outputClass); break;
    case 1: routine = LumaRoutine<1>(outputClass); break;
    case 2: routine = LumaRoutine<2>(outputClass); break;
    case 3: routine = LumaRoutine<3>(outputClass); break;
    default: break;
  }
  if (routine == nullptr && sampling != 0) routine = ColourRowRoutine(sampling, outputClass);
  return routine != nullptr ? routine : NoMcuRow;
}

void FreeAll() {
  for (uint8_t*& row : jpeg.jpegRows) {
    FreeRow(row, mcuRows.largeRows);
    row = nullptr;
  }
  if (jpeg.workBuffer != nullptr) platform::dos::FreeBytes(jpeg.workBuffer);
  jpeg.workBuffer = nullptr;
}

}  // namespace

uint16_t JpegPixelBytes(uint16_t jpegOutput) { return jpegOutput == 4 ? 2 : jpegOutput == 5 ? 3 : 1; }

uint32_t JpegRowBytes() { return uint32_t{JpegPixelBytes(jpeg.jpegOutput)} * jpeg.blocksPerRow * 8 + 1; }

void JpegPrepare() {
  mcuRowRoutine = ChooseRoutine(jpeg.jpegSampling, jpeg.jpegOutput);
  mcuRows.eighthRowParity = 0;
  jpeg.jpegRows.fill(nullptr);
  jpeg.workBuffer = nullptr;
  bool ok = false;
  if (platform::dos::LargestFreeBytes() > kJpegWorkBufferBytes - 1) {
    jpeg.workBuffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(kJpegWorkBufferBytes));
    ok = jpeg.workBuffer != nullptr;
    const uint32_t rows = std::min<uint32_t>(jpeg.rowsPerMcuRow, 16);
    const uint32_t bytes = JpegRowBytes();
    mcuRows.largeRows = jpeg.jpegWidth > kJpegConventionalWidth;
    for (uint32_t i = 0; ok && i < rows; ++i) {
      jpeg.jpegRows[i] = AllocateRow(bytes, mcuRows.largeRows);
      ok = jpeg.jpegRows[i] != nullptr;
    }
  }
  if (!ok) {
    FreeAll();
    mcuRowRoutine = NoMcuRow;
    jpeg.jpegError = kJpegNoMemory;
  }
}

void JpegFinish() {
  FreeAll();
  ProgressiveRelease();
  mcuRowRoutine = NoMcuRow;
}

}  // namespace viewer
