// Pixel conversion in place on the group's eight row buffers. A converted
// pixel never needs more room than the buffer holds: BeginOutput sizes every
// buffer for both the source row and the converted row. Conversions that
// grow a pixel run from the end of the row; all others run forward, reading a
// pixel before anything is written over it.
#include "viewer/output/converters.h"

#include <algorithm>

#include "viewer/decoders/image_info.h"
#include "viewer/output/dither_tables.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

struct ConverterModule {
  // Nothing persists between groups; the converters read the pipeline's
  // state and the shared dither tables.
  const DitherTables* tables = nullptr;
};
ConverterModule converters;

const DitherTables& Tables() {
  if (!converters.tables) converters.tables = &Dither();
  return *converters.tables;
}

int Width() { return imageInfo.width; }
int TrueStride() { return imageInfo.colourCode == kColourTruecolor32 ? 4 : 3; }

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void PutWord(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
}

// Component of a 15-bit word (x R5 G5 B5) widened to 8 bits, low bits zero.
uint8_t Red8(uint16_t w) { return static_cast<uint8_t>((w >> 10 & 31) << 3); }
uint8_t Green8(uint16_t w) { return static_cast<uint8_t>((w >> 5 & 31) << 3); }
uint8_t Blue8(uint16_t w) { return static_cast<uint8_t>((w & 31) << 3); }

template <class Row>
void ForEachRow(Row&& convert) {
  for (int i = 0; i < kRowBuffers; ++i)
    if (uint8_t* row = output.rowBuffers[static_cast<size_t>(i)]) convert(row, i);
}

// Average grey of the palette pixels [first, first + count) of a row, cut at
// the row's end so that a narrow last group reads only pixels that exist.
uint8_t AverageGrey(const uint8_t* row, int first, int count) {
  const int end = std::min(first + count, Width());
  if (end <= first) return 0;
  int sum = 0;
  for (int x = first; x < end; ++x) sum += greyOfIndex[row[x]];
  return static_cast<uint8_t>(sum / (end - first));
}

using GreyAt = uint8_t (*)(const uint8_t* row, int x);
uint8_t PaletteGreyAverage8(const uint8_t* row, int k) { return AverageGrey(row, 8 * k, 8); }
uint8_t PaletteGreyAverage4(const uint8_t* row, int k) { return AverageGrey(row, 4 * k, 4); }
uint8_t HicolorGreyAt(const uint8_t* row, int x) { return GreyOfHicolor(Word(row + 2 * x)); }
uint8_t TrueGreyAt(const uint8_t* row, int x) {
  const uint8_t* p = row + x * TrueStride();
  return GreyOfTrue(p[0], p[1], p[2]);
}

// One preview row: pixel k from the source row's grey at column k * factor
// (or the average of its group), dithered with table t(2 (k mod 2) + parity).
void PreviewRow(uint8_t* destination, const uint8_t* source, int factor, GreyAt greyOf, bool average,
                int parity) {
  const auto& grey4 = Tables().grey4;
  const int count = std::min<int>(output.shownWidth, (Width() + factor - 1) / factor);
  for (int k = 0; k < count; ++k) {
    const uint8_t g = average ? greyOf(source, k) : greyOf(source, k * factor);
    destination[k] = grey4[static_cast<size_t>(2 * (k & 1) + parity)][g];
  }
}

void Preview8(GreyAt greyOf, bool average) {
  if (uint8_t* row = output.rowBuffers[0]) PreviewRow(row, row, 8, greyOf, average, output.nextRowNumber & 1);
}

void Preview4(GreyAt greyOf, bool average) {
  if (uint8_t* row = output.rowBuffers[0]) PreviewRow(row, row, 4, greyOf, average, 0);
  if (output.rowBuffers[1] && output.rowBuffers[4])
    PreviewRow(output.rowBuffers[1], output.rowBuffers[4], 4, greyOf, average, 1);
}

template <bool kBgr>
void PaletteToTrue() {
  const uint8_t* palette = imageInfo.palette.data();
  ForEachRow([&](uint8_t* row, int) {
    for (int x = Width() - 1; x >= 0; --x) {
      const uint8_t* entry = palette + row[x] * 3;
      uint8_t* p = row + 3 * x;
      const uint8_t r = entry[0], g = entry[1], b = entry[2];
      p[0] = kBgr ? b : r;
      p[1] = g;
      p[2] = kBgr ? r : b;
    }
  });
}

template <bool kBgr>
void HicolorToTrue() {
  ForEachRow([&](uint8_t* row, int) {
    for (int x = Width() - 1; x >= 0; --x) {
      const uint16_t w = Word(row + 2 * x);
      uint8_t* p = row + 3 * x;
      p[0] = kBgr ? Blue8(w) : Red8(w);
      p[1] = Green8(w);
      p[2] = kBgr ? Red8(w) : Blue8(w);
    }
  });
}

template <bool kBgr>
void TrueToTrue() {
  const int stride = TrueStride();
  if (kBgr && stride == 3) return;
  ForEachRow([&](uint8_t* row, int) {
    for (int x = 0; x < Width(); ++x) {
      const uint8_t* s = row + x * stride;
      const uint8_t b = s[0], g = s[1], r = s[2];
      uint8_t* d = row + 3 * x;
      d[0] = kBgr ? b : r;
      d[1] = g;
      d[2] = kBgr ? r : b;
    }
  });
}

// 24-bit or 32-bit source pixels to one 16-bit word each.
template <class Pack>
void TrueToWords(Pack&& pack) {
  const int stride = TrueStride();
  ForEachRow([&](uint8_t* row, int i) {
    for (int x = 0; x < Width(); ++x) {
      const uint8_t* s = row + x * stride;
      PutWord(row + 2 * x, pack(s[0], s[1], s[2], 2 * (i & 1) + (x & 1)));
    }
  });
}

// 24-bit or 32-bit source pixels to one byte each.
template <class Pack>
void TrueToBytes(Pack&& pack) {
  const int stride = TrueStride();
  ForEachRow([&](uint8_t* row, int i) {
    for (int x = 0; x < Width(); ++x) {
      const uint8_t* s = row + x * stride;
      row[x] = pack(s[0], s[1], s[2], i, x);
    }
  });
}

template <class Pack>
void HicolorToBytes(Pack&& pack) {
  ForEachRow([&](uint8_t* row, int i) {
    for (int x = 0; x < Width(); ++x) row[x] = pack(Word(row + 2 * x), i, x);
  });
}

}  // namespace

uint8_t GreyOfTrue(uint8_t blue, uint8_t green, uint8_t red) {
  return static_cast<uint8_t>((16 * blue + 72 * green + 40 * red) >> 7);
}

uint8_t GreyOfHicolor(uint16_t word) {
  return static_cast<uint8_t>((128 * (word & 31) + 576 * (word >> 5 & 31) + 320 * (word >> 10 & 31)) >> 7);
}

void KeepPixels() {}

void PaletteToBgr() { PaletteToTrue<true>(); }
void PaletteToRgb() { PaletteToTrue<false>(); }
void HicolorToBgr() { HicolorToTrue<true>(); }
void HicolorToRgb() { HicolorToTrue<false>(); }
void TrueToBgr() { TrueToTrue<true>(); }
void TrueToRgb() { TrueToTrue<false>(); }

void Hicolor15To16() {
  ForEachRow([&](uint8_t* row, int) {
    for (int x = 0; x < Width(); ++x) {
      const uint16_t w = Word(row + 2 * x) & 0x7FFF;
      PutWord(row + 2 * x, static_cast<uint16_t>((w >> 5) << 6 | (w & 31)));
    }
  });
}

void TrueToHicolor15() {
  TrueToWords([](uint8_t b, uint8_t g, uint8_t r, int) {
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
  });
}

void TrueToHicolor16() {
  TrueToWords([](uint8_t b, uint8_t g, uint8_t r, int) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
  });
}

void TrueToHicolor15Dither() {
  const DitherTables& t = Tables();
  TrueToWords([&t](uint8_t b, uint8_t g, uint8_t r, int k) {
    const auto table = static_cast<size_t>(k);
    return static_cast<uint16_t>(t.red5[table][r] << 10 | t.green5[table][g] << 5 | t.blue5[table][b]);
  });
}

void TrueToHicolor16Dither() {
  const DitherTables& t = Tables();
  TrueToWords([&t](uint8_t b, uint8_t g, uint8_t r, int k) {
    const auto table = static_cast<size_t>(k);
    return static_cast<uint16_t>(t.red5[table][r] << 11 | t.green5[table][g] << 6 | t.blue5[table][b]);
  });
}

void HicolorToGrey256() {
  HicolorToBytes([](uint16_t w, int, int) { return GreyOfHicolor(w); });
}

void TrueToGrey256() {
  TrueToBytes([](uint8_t b, uint8_t g, uint8_t r, int, int) { return GreyOfTrue(b, g, r); });
}

void HicolorToGrey16() {
  const auto& grey4 = Tables().grey4;
  HicolorToBytes([&grey4](uint16_t w, int i, int x) {
    return grey4[static_cast<size_t>(2 * (x & 1) + (i & 1))][GreyOfHicolor(w)];
  });
}

void TrueToGrey16() {
  const auto& grey4 = Tables().grey4;
  TrueToBytes([&grey4](uint8_t b, uint8_t g, uint8_t r, int i, int x) {
    return grey4[static_cast<size_t>(2 * (x & 1) + (i & 1))][GreyOfTrue(b, g, r)];
  });
}

void PaletteToGrey16() {
  const auto& grey4 = Tables().grey4;
  ForEachRow([&](uint8_t* row, int i) {
    // The row parity comes from the destination row of the mirrored entry.
    const int p = output.rowNumbers[static_cast<size_t>(7 - i)] & 1;
    for (int x = 0; x < Width(); ++x) row[x] = grey4[static_cast<size_t>(2 * (x & 1) + p)][greyOfIndex[row[x]]];
  });
}

void PaletteToPreview8() { Preview8(PaletteGreyAverage8, true); }
void HicolorToPreview8() { Preview8(HicolorGreyAt, false); }
void TrueToPreview8() { Preview8(TrueGreyAt, false); }
void PaletteToPreview4() { Preview4(PaletteGreyAverage4, true); }
void HicolorToPreview4() { Preview4(HicolorGreyAt, false); }
void TrueToPreview4() { Preview4(TrueGreyAt, false); }

void PaletteToPlacedPreview8() {
  ForEachRow([](uint8_t* row, int i) { PreviewRow(row, row, 8, PaletteGreyAverage8, true, i & 1); });
}

void PaletteToPlacedPreview4() {
  const int p = output.nextRowNumber & 1;
  ForEachRow([p](uint8_t* row, int) { PreviewRow(row, row, 4, PaletteGreyAverage4, true, p); });
}

}  // namespace viewer
