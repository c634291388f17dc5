// The colour MCU-row routines. Per chunk of MCUs the blocks are decoded into
// the work buffer and transformed in place; then every pixel is converted
// (chroma replicated, not interpolated), clamped and packed in one pass per
// row. The scalar converter looks each chroma sample's three contributions
// up once for the two pixels beside each other; the vector converters
// (SSSE3, 16 pixels a step, and AVX2, 32) compute the same contributions in
// 16-bit lanes and give the same bytes; for 2x2 each chroma row's terms serve
// its two output rows.
#include "viewer/jpeg/jpeg_colour.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "viewer/jpeg/jpeg_huffman.h"
#include "viewer/jpeg/jpeg_idct.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/output/dither_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LYV_COLOUR_X86 1
#define LYV_SSSE3 __attribute__((target("ssse3")))
// The per-step helpers go inline into their loops (the target attribute
// otherwise keeps them out of line).
#define LYV_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline
#endif

namespace viewer {
namespace {

struct ColourModule {
  JpegColourTables tables{};
  // clamp[v + kClampBias] = v limited to 0..255, for every sum Y + chroma.
  std::array<uint8_t, 1024> clamp{};
  bool built = false;
};
ColourModule colour;
constexpr int kClampBias = 384;

void BuildTables() {
  // factor = numerator / 100000, rounded exactly (a tie, 1.772 x 125, goes up).
  auto rounded = [](int64_t numerator, int c) {
    const int64_t twice = 2 * numerator * (c - 128) + 100000;
    const int64_t d = 200000;
    return static_cast<int16_t>(twice >= 0 ? twice / d : -((-twice + d - 1) / d));
  };
  for (int c = 0; c < 256; ++c) {
    colour.tables.crToR[c] = rounded(140200, c);
    colour.tables.cbToG[c] = rounded(34414, c);
    colour.tables.crToG[c] = rounded(71414, c);
    colour.tables.cbToB[c] = rounded(177200, c);
  }
  for (int v = 0; v < 1024; ++v) colour.clamp[v] = static_cast<uint8_t>(std::clamp(v - kClampBias, 0, 255));
  colour.built = true;
}

// ---- Packers: constructed per output row (its row parity), Put<odd> per pixel ----

template <bool kBlueFirst>
struct PackTrue {
  uint8_t* row;
  PackTrue(uint8_t* r, int) : row(r) {}
  template <int kOdd>
  void Put(uint32_t p, uint32_t red, uint32_t green, uint32_t blue) {
    const uint32_t first = kBlueFirst ? blue : red, last = kBlueFirst ? red : blue;
    if constexpr (std::endian::native == std::endian::little) {
      // A 4-byte unit; the next pixel overwrites its fourth byte (the row
      // buffer's extra byte takes the last one).
      const uint32_t v = first | green << 8 | last << 16;
      std::memcpy(row + 3 * p, &v, 4);
    } else {
      row[3 * p] = static_cast<uint8_t>(first), row[3 * p + 1] = static_cast<uint8_t>(green);
      row[3 * p + 2] = static_cast<uint8_t>(last), row[3 * p + 3] = 0;
    }
  }
};

inline void PutWord(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v), at[1] = static_cast<uint8_t>(v >> 8);
}

template <bool k16>
struct PackHicolor {
  uint8_t* row;
  PackHicolor(uint8_t* r, int) : row(r) {}
  template <int kOdd>
  void Put(uint32_t p, uint32_t red, uint32_t green, uint32_t blue) {
    const uint32_t v = k16 ? (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3
                           : (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    PutWord(row + 2 * p, v);
  }
};

// Dithered: every component through its 5-bit table; in 16-bit words the
// green keeps 5 bits in the upper part of its 6-bit field.
template <bool k16>
struct PackHicolorDither {
  uint8_t* row;
  const uint8_t *red[2], *green[2], *blue[2];
  PackHicolorDither(uint8_t* r, int rowParity) : row(r) {
    const DitherTables& d = Dither();
    for (int i = 0; i < 2; ++i) {
      red[i] = d.red5[2 * rowParity + i].data();
      green[i] = d.green5[2 * rowParity + i].data();
      blue[i] = d.blue5[2 * rowParity + i].data();
    }
  }
  template <int kOdd>
  void Put(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t v = k16 ? uint32_t{red[kOdd][r]} << 11 | uint32_t{green[kOdd][g]} << 6 | blue[kOdd][b]
                           : uint32_t{red[kOdd][r]} << 10 | uint32_t{green[kOdd][g]} << 5 | blue[kOdd][b];
    PutWord(row + 2 * p, v);
  }
};

struct Pack332 {
  uint8_t* row;
  const uint8_t *red[2], *green[2], *blue[2];
  Pack332(uint8_t* r, int rowParity) : row(r) {
    const DitherTables& d = Dither();
    for (int i = 0; i < 2; ++i) {
      red[i] = d.red3[2 * rowParity + i].data();
      green[i] = d.green3[2 * rowParity + i].data();
      blue[i] = d.blue2[2 * rowParity + i].data();
    }
  }
  template <int kOdd>
  void Put(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    row[p] = static_cast<uint8_t>(red[kOdd][r] << 5 | green[kOdd][g] << 2 | blue[kOdd][b]);
  }
};

// The plain 15-bit value indexes the high-quality colour map.
struct PackHq {
  uint8_t* row;
  const uint8_t* map;
  PackHq(uint8_t* r, int) : row(r), map(jpeg.hqMap) {}
  template <int kOdd>
  void Put(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    row[p] = map[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3];
  }
};

// ---- The routine ----

template <class Pack, int kOdd>
inline void Pixel(Pack& pack, const uint8_t* clamp, uint32_t p, int y, int rAdd, int gSub, int bAdd) {
  pack.template Put<kOdd>(p, clamp[y + rAdd], clamp[y - gSub], clamp[y + bAdd]);
}

constexpr uint32_t LumaBlocks(int sampling) { return sampling == 1 ? 2 : sampling == 2 ? 4 : 1; }
constexpr uint32_t McuWidth(int sampling) { return sampling == 3 ? 8 : 16; }

// Where output row `row` of MCU m finds its samples in the work buffer.
template <int kSampling>
struct RowSamples {
  const uint8_t *y, *cb, *cr;
  RowSamples(const uint8_t* work, uint32_t m, uint32_t row) {
    constexpr uint32_t kLuma = LumaBlocks(kSampling);
    const uint32_t r = row & 7, half = row >> 3;
    const uint8_t* mcu = work + 64 * (kLuma + 2) * m;
    cb = mcu + 64 * kLuma + 8 * (kSampling == 2 ? 4 * half + (r >> 1) : r);
    cr = cb + 64;
    y = mcu + (kSampling == 3 ? 0 : 64 * 2 * half) + 8 * r;
  }
};

// One output row of one MCU, pixel by pixel through the tables.
template <class Pack, int kSampling>
inline void ScalarMcu(Pack& pack, const uint8_t* work, uint32_t m, uint32_t row, uint32_t p) {
  const JpegColourTables& t = colour.tables;
  const uint8_t* clamp = colour.clamp.data() + kClampBias;
  const RowSamples<kSampling> s(work, m, row);
  const uint8_t *cb = s.cb, *cr = s.cr;
  if constexpr (kSampling == 3) {
    const uint8_t* y = s.y;
    for (uint32_t x = 0; x < 8; x += 2) {
      Pixel<Pack, 0>(pack, clamp, p + x, y[x], t.crToR[cr[x]], t.cbToG[cb[x]] + t.crToG[cr[x]], t.cbToB[cb[x]]);
      Pixel<Pack, 1>(pack, clamp, p + x + 1, y[x + 1], t.crToR[cr[x + 1]], t.cbToG[cb[x + 1]] + t.crToG[cr[x + 1]],
                     t.cbToB[cb[x + 1]]);
    }
  } else {
    for (uint32_t c = 0; c < 8; ++c) {
      // Chroma column c covers pixels 2c and 2c + 1: block 0 for c < 4.
      const uint8_t* ys = c < 4 ? s.y + 2 * c : s.y + 64 + 2 * (c - 4);
      const int rAdd = t.crToR[cr[c]], gSub = t.cbToG[cb[c]] + t.crToG[cr[c]], bAdd = t.cbToB[cb[c]];
      Pixel<Pack, 0>(pack, clamp, p + 2 * c, ys[0], rAdd, gSub, bAdd);
      Pixel<Pack, 1>(pack, clamp, p + 2 * c + 1, ys[1], rAdd, gSub, bAdd);
    }
  }
}

// The samples of MCUs start .. start + n - 1 (in the work buffer) to the rows.
template <class Pack, int kSampling>
void ConvertScalar(const uint8_t* work, uint32_t start, uint32_t n) {
  for (uint32_t row = 0; row < jpeg.rowsPerMcuRow; ++row) {
    Pack pack(jpeg.jpegRows[row], static_cast<int>(row & 1));
    for (uint32_t m = 0; m < n; ++m) ScalarMcu<Pack, kSampling>(pack, work, m, row, (start + m) * McuWidth(kSampling));
  }
}

using ConvertRoutine = void (*)(const uint8_t*, uint32_t, uint32_t);

#if LYV_COLOUR_X86

// ---- SSSE3: 16 pixels at a time ----
//
// The table values are recomputed in 16-bit lanes as (d * k + bias) >> 14,
// d = c - 128, with k and bias chosen so that every one of the 256 chroma
// values gives its table's entry (the tests compare with the table-driven
// conversion over every chroma value); the unsigned saturating pack is the
// clamp.

struct Factor {
  int16_t k, bias;
};
constexpr Factor kCrToR{22971, 8192}, kCbToG{5638, 8192}, kCrToG{11700, 8192}, kCbToB{29032, 8270};

// k in the low half of each 32-bit lane, bias in the high half.
constexpr int32_t PairOf(Factor f) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(f.k)) |
                              static_cast<uint32_t>(static_cast<uint16_t>(f.bias)) << 16);
}

LYV_SSSE3_INLINE __m128i Times(__m128i dLow, __m128i dHigh, Factor f) {
  const __m128i pair = _mm_set1_epi32(PairOf(f));
  const __m128i low = _mm_srai_epi32(_mm_madd_epi16(dLow, pair), 14);
  const __m128i high = _mm_srai_epi32(_mm_madd_epi16(dHigh, pair), 14);
  return _mm_packs_epi32(low, high);
}

// The three chroma terms of 8 samples (bytes 0..7 of cb and cr), in 16 bits.
struct Terms {
  __m128i rAdd, gSub, bAdd;
};

LYV_SSSE3_INLINE Terms ChromaTerms(__m128i cb8, __m128i cr8) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i centre = _mm_set1_epi16(128), one = _mm_set1_epi16(1);
  const __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(cb8, zero), centre);
  const __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(cr8, zero), centre);
  // Lanes (d, 1) so that one multiply-add gives d * k + bias.
  const __m128i cbLow = _mm_unpacklo_epi16(cb, one), cbHigh = _mm_unpackhi_epi16(cb, one);
  const __m128i crLow = _mm_unpacklo_epi16(cr, one), crHigh = _mm_unpackhi_epi16(cr, one);
  Terms t;
  t.rAdd = Times(crLow, crHigh, kCrToR);
  t.gSub = _mm_add_epi16(Times(cbLow, cbHigh, kCbToG), Times(crLow, crHigh, kCrToG));
  t.bAdd = Times(cbLow, cbHigh, kCbToB);
  return t;
}

struct Rgb16 {
  __m128i red, green, blue;  // 16 clamped bytes each
};

// 16 luminance bytes with the terms of pixels 0..7 (low) and 8..15 (high).
LYV_SSSE3_INLINE Rgb16 Combine(__m128i y16, const Terms& low, const Terms& high) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i yLow = _mm_unpacklo_epi8(y16, zero), yHigh = _mm_unpackhi_epi8(y16, zero);
  Rgb16 c;
  c.red = _mm_packus_epi16(_mm_add_epi16(yLow, low.rAdd), _mm_add_epi16(yHigh, high.rAdd));
  c.green = _mm_packus_epi16(_mm_sub_epi16(yLow, low.gSub), _mm_sub_epi16(yHigh, high.gSub));
  c.blue = _mm_packus_epi16(_mm_add_epi16(yLow, low.bAdd), _mm_add_epi16(yHigh, high.bAdd));
  return c;
}

LYV_SSSE3_INLINE __m128i Load8(const uint8_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); }

// Each of 8 terms twice over: pixels 2c and 2c + 1 share chroma sample c.
LYV_SSSE3_INLINE void Widen(const Terms& t, Terms& low, Terms& high) {
  low.rAdd = _mm_unpacklo_epi16(t.rAdd, t.rAdd), high.rAdd = _mm_unpackhi_epi16(t.rAdd, t.rAdd);
  low.gSub = _mm_unpacklo_epi16(t.gSub, t.gSub), high.gSub = _mm_unpackhi_epi16(t.gSub, t.gSub);
  low.bAdd = _mm_unpacklo_epi16(t.bAdd, t.bAdd), high.bAdd = _mm_unpackhi_epi16(t.bAdd, t.bAdd);
}

// The shuffles that interleave three 16-byte planes into 48 bytes of
// 3-byte pixels: for output vector v and plane k, the source byte of each
// place (or -1, none).
struct Interleave {
  alignas(16) int8_t index[3][3][16];
};
constexpr Interleave MakeInterleave() {
  Interleave s{};
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 16; ++i) {
        const int at = 16 * v + i;
        s.index[v][k][i] = at % 3 == k ? static_cast<int8_t>(at / 3) : int8_t{-1};
      }
  return s;
}
constexpr Interleave kInterleave = MakeInterleave();

// The generic packer: the 16 pixels one by one through Put.
template <class Pack>
struct Put16 {
  LYV_SSSE3_INLINE static void Run(Pack& pack, uint32_t p, const Rgb16& c) {
    alignas(16) uint8_t red[16], green[16], blue[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(red), c.red);
    _mm_store_si128(reinterpret_cast<__m128i*>(green), c.green);
    _mm_store_si128(reinterpret_cast<__m128i*>(blue), c.blue);
    for (uint32_t x = 0; x < 16; x += 2) {
      pack.template Put<0>(p + x, red[x], green[x], blue[x]);
      pack.template Put<1>(p + x + 1, red[x + 1], green[x + 1], blue[x + 1]);
    }
  }
};

template <bool kBlueFirst>
struct Put16<PackTrue<kBlueFirst>> {
  LYV_SSSE3_INLINE static void Run(PackTrue<kBlueFirst>& pack, uint32_t p, const Rgb16& c) {
    const __m128i first = kBlueFirst ? c.blue : c.red, last = kBlueFirst ? c.red : c.blue;
    const __m128i planes[3] = {first, c.green, last};
    __m128i* out = reinterpret_cast<__m128i*>(pack.row + 3 * p);
    for (int v = 0; v < 3; ++v) {
      __m128i bytes = _mm_setzero_si128();
      for (int k = 0; k < 3; ++k)
        bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(planes[k], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                                    kInterleave.index[v][k]))));
      _mm_storeu_si128(out + v, bytes);
    }
  }
};

template <bool k16>
struct Put16<PackHicolor<k16>> {
  LYV_SSSE3_INLINE static void Run(PackHicolor<k16>& pack, uint32_t p, const Rgb16& c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i five = _mm_set1_epi16(0xF8);
    const __m128i greenMask = _mm_set1_epi16(k16 ? 0xFC : 0xF8);
    __m128i* out = reinterpret_cast<__m128i*>(pack.row + 2 * p);
    for (int half = 0; half < 2; ++half) {
      const __m128i r = half ? _mm_unpackhi_epi8(c.red, zero) : _mm_unpacklo_epi8(c.red, zero);
      const __m128i g = half ? _mm_unpackhi_epi8(c.green, zero) : _mm_unpacklo_epi8(c.green, zero);
      const __m128i b = half ? _mm_unpackhi_epi8(c.blue, zero) : _mm_unpacklo_epi8(c.blue, zero);
      // (r >> 3) << 11 is (r & 0xF8) << 8; likewise green.
      const __m128i v = _mm_or_si128(
          _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, five), k16 ? 8 : 7),
                       _mm_slli_epi16(_mm_and_si128(g, greenMask), k16 ? 3 : 2)),
          _mm_srli_epi16(b, 3));
      _mm_storeu_si128(out + half, v);
    }
  }
};

// The row buffer's extra byte: the scalar truecolor packer leaves a zero there.
template <class Pack>
inline void EndRow(Pack&, uint32_t) {}
template <bool kBlueFirst>
inline void EndRow(PackTrue<kBlueFirst>& pack, uint32_t pixels) {
  pack.row[3 * pixels] = 0;
}

// One step of a row: the 16 pixels of one MCU (two for 1x1) in `pack`, and
// for 2x2 the next row's 16 in `next` (rows 2k and 2k + 1 share their chroma
// row, so its terms serve both).
template <class Pack, int kSampling>
LYV_SSSE3_INLINE void StepSsse3(Pack& pack, Pack* next, const uint8_t* work, uint32_t m, uint32_t row, uint32_t p) {
  if constexpr (kSampling == 3) {
    const RowSamples<3> a(work, m, row), b(work, m + 1, row);
    const Terms low = ChromaTerms(Load8(a.cb), Load8(a.cr)), high = ChromaTerms(Load8(b.cb), Load8(b.cr));
    Put16<Pack>::Run(pack, p, Combine(_mm_unpacklo_epi64(Load8(a.y), Load8(b.y)), low, high));
  } else {
    const RowSamples<kSampling> s(work, m, row);
    Terms low, high;
    Widen(ChromaTerms(Load8(s.cb), Load8(s.cr)), low, high);
    Put16<Pack>::Run(pack, p, Combine(_mm_unpacklo_epi64(Load8(s.y), Load8(s.y + 64)), low, high));
    if (next != nullptr)
      Put16<Pack>::Run(*next, p, Combine(_mm_unpacklo_epi64(Load8(s.y + 8), Load8(s.y + 72)), low, high));
  }
}

constexpr uint32_t StepMcus(int sampling) { return sampling == 3 ? 2 : 1; }

template <class Pack, int kSampling>
LYV_SSSE3 void ConvertSsse3(const uint8_t* work, uint32_t start, uint32_t n) {
  constexpr uint32_t kWidth = McuWidth(kSampling), kStep = StepMcus(kSampling);
  const bool lastChunk = start + n == jpeg.mcusPerRow;
  const uint32_t rows = jpeg.rowsPerMcuRow;
  for (uint32_t row = 0; row < rows; ++row) {
    Pack pack(jpeg.jpegRows[row], static_cast<int>(row & 1));
    const bool paired = kSampling == 2 && row + 1 < rows;
    Pack next(jpeg.jpegRows[paired ? row + 1 : row], static_cast<int>((row + 1) & 1));
    uint32_t m = 0;
    for (; m + kStep <= n; m += kStep)
      StepSsse3<Pack, kSampling>(pack, paired ? &next : nullptr, work, m, row, (start + m) * kWidth);
    // 1x1: an odd last MCU goes the scalar way.
    if (m < n) ScalarMcu<Pack, kSampling>(pack, work, m, row, (start + m) * kWidth);
    if (lastChunk) EndRow(pack, jpeg.mcusPerRow * kWidth);
    if (paired) {
      if (lastChunk) EndRow(next, jpeg.mcusPerRow * kWidth);
      ++row;
    }
  }
}

// ---- AVX2: 32 pixels at a time, the 128-bit lanes as two SSSE3 steps ----

#define LYV_AVX2 __attribute__((target("avx2")))
#define LYV_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

struct Terms32 {
  __m256i rAdd, gSub, bAdd;
};

LYV_AVX2_INLINE __m256i Times32(__m256i dLow, __m256i dHigh, Factor f) {
  const __m256i pair = _mm256_set1_epi32(PairOf(f));
  const __m256i low = _mm256_srai_epi32(_mm256_madd_epi16(dLow, pair), 14);
  const __m256i high = _mm256_srai_epi32(_mm256_madd_epi16(dHigh, pair), 14);
  return _mm256_packs_epi32(low, high);
}

// Bytes 0..7 of each lane of cb and cr to their terms, per lane.
LYV_AVX2_INLINE Terms32 ChromaTerms32(__m256i cb8, __m256i cr8) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i centre = _mm256_set1_epi16(128), one = _mm256_set1_epi16(1);
  const __m256i cb = _mm256_sub_epi16(_mm256_unpacklo_epi8(cb8, zero), centre);
  const __m256i cr = _mm256_sub_epi16(_mm256_unpacklo_epi8(cr8, zero), centre);
  const __m256i cbLow = _mm256_unpacklo_epi16(cb, one), cbHigh = _mm256_unpackhi_epi16(cb, one);
  const __m256i crLow = _mm256_unpacklo_epi16(cr, one), crHigh = _mm256_unpackhi_epi16(cr, one);
  Terms32 t;
  t.rAdd = Times32(crLow, crHigh, kCrToR);
  t.gSub = _mm256_add_epi16(Times32(cbLow, cbHigh, kCbToG), Times32(crLow, crHigh, kCrToG));
  t.bAdd = Times32(cbLow, cbHigh, kCbToB);
  return t;
}

struct Rgb32 {
  __m256i red, green, blue;  // lane 0 pixels 0..15, lane 1 pixels 16..31
};

LYV_AVX2_INLINE Rgb32 Combine32(__m256i y, const Terms32& low, const Terms32& high) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i yLow = _mm256_unpacklo_epi8(y, zero), yHigh = _mm256_unpackhi_epi8(y, zero);
  Rgb32 c;
  c.red = _mm256_packus_epi16(_mm256_add_epi16(yLow, low.rAdd), _mm256_add_epi16(yHigh, high.rAdd));
  c.green = _mm256_packus_epi16(_mm256_sub_epi16(yLow, low.gSub), _mm256_sub_epi16(yHigh, high.gSub));
  c.blue = _mm256_packus_epi16(_mm256_add_epi16(yLow, low.bAdd), _mm256_add_epi16(yHigh, high.bAdd));
  return c;
}

LYV_AVX2_INLINE void Widen32(const Terms32& t, Terms32& low, Terms32& high) {
  low.rAdd = _mm256_unpacklo_epi16(t.rAdd, t.rAdd), high.rAdd = _mm256_unpackhi_epi16(t.rAdd, t.rAdd);
  low.gSub = _mm256_unpacklo_epi16(t.gSub, t.gSub), high.gSub = _mm256_unpackhi_epi16(t.gSub, t.gSub);
  low.bAdd = _mm256_unpacklo_epi16(t.bAdd, t.bAdd), high.bAdd = _mm256_unpackhi_epi16(t.bAdd, t.bAdd);
}

LYV_AVX2_INLINE __m256i Lanes(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
LYV_AVX2_INLINE __m256i Load8x2(const uint8_t* low, const uint8_t* high) { return Lanes(Load8(low), Load8(high)); }

// The generic packer: each lane as 16 pixels.
template <class Pack>
struct Put32 {
  LYV_AVX2_INLINE static void Run(Pack& pack, uint32_t p, const Rgb32& c) {
    Put16<Pack>::Run(pack, p, Rgb16{_mm256_castsi256_si128(c.red), _mm256_castsi256_si128(c.green),
                                    _mm256_castsi256_si128(c.blue)});
    Put16<Pack>::Run(pack, p + 16, Rgb16{_mm256_extracti128_si256(c.red, 1), _mm256_extracti128_si256(c.green, 1),
                                         _mm256_extracti128_si256(c.blue, 1)});
  }
};

template <bool kBlueFirst>
struct Put32<PackTrue<kBlueFirst>> {
  LYV_AVX2_INLINE static void Run(PackTrue<kBlueFirst>& pack, uint32_t p, const Rgb32& c) {
    const __m256i planes[3] = {kBlueFirst ? c.blue : c.red, c.green, kBlueFirst ? c.red : c.blue};
    __m256i v[3];
    for (int k = 0; k < 3; ++k) {
      const __m256i index = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.index[k][0])));
      v[k] = _mm256_shuffle_epi8(planes[0], index);
    }
    for (int k = 0; k < 3; ++k)
      for (int plane = 1; plane < 3; ++plane)
        v[k] = _mm256_or_si256(v[k], _mm256_shuffle_epi8(planes[plane], _mm256_broadcastsi128_si256(_mm_load_si128(
                                                                     reinterpret_cast<const __m128i*>(
                                                                         kInterleave.index[k][plane])))));
    // v[k] holds output vector k of both lanes' 48 bytes.
    __m256i* out = reinterpret_cast<__m256i*>(pack.row + 3 * p);
    _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(v[0], v[1], 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(v[2], v[0], 0x30));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(v[1], v[2], 0x31));
  }
};

// A row's 16 luminance bytes of two MCUs of two blocks' width, one per lane.
LYV_AVX2_INLINE __m256i LumaPair(const uint8_t* a, const uint8_t* b) {
  return Lanes(_mm_unpacklo_epi64(Load8(a), Load8(a + 64)), _mm_unpacklo_epi64(Load8(b), Load8(b + 64)));
}

template <class Pack, int kSampling>
LYV_AVX2_INLINE void StepAvx2(Pack& pack, Pack* next, const uint8_t* work, uint32_t m, uint32_t row, uint32_t p) {
  if constexpr (kSampling == 3) {
    // Lane 0 MCUs m, m + 1; lane 1 MCUs m + 2, m + 3.
    const RowSamples<3> a(work, m, row), b(work, m + 1, row), c(work, m + 2, row), d(work, m + 3, row);
    const Terms32 low = ChromaTerms32(Load8x2(a.cb, c.cb), Load8x2(a.cr, c.cr));
    const Terms32 high = ChromaTerms32(Load8x2(b.cb, d.cb), Load8x2(b.cr, d.cr));
    const __m256i y = Lanes(_mm_unpacklo_epi64(Load8(a.y), Load8(b.y)), _mm_unpacklo_epi64(Load8(c.y), Load8(d.y)));
    Put32<Pack>::Run(pack, p, Combine32(y, low, high));
  } else {
    // Lane 0 MCU m, lane 1 MCU m + 1.
    const RowSamples<kSampling> a(work, m, row), b(work, m + 1, row);
    Terms32 low, high;
    Widen32(ChromaTerms32(Load8x2(a.cb, b.cb), Load8x2(a.cr, b.cr)), low, high);
    Put32<Pack>::Run(pack, p, Combine32(LumaPair(a.y, b.y), low, high));
    if (next != nullptr) Put32<Pack>::Run(*next, p, Combine32(LumaPair(a.y + 8, b.y + 8), low, high));
  }
}

template <class Pack, int kSampling>
LYV_AVX2 void ConvertAvx2(const uint8_t* work, uint32_t start, uint32_t n) {
  constexpr uint32_t kWidth = McuWidth(kSampling), kStep = StepMcus(kSampling);
  const bool lastChunk = start + n == jpeg.mcusPerRow;
  const uint32_t rows = jpeg.rowsPerMcuRow;
  for (uint32_t row = 0; row < rows; ++row) {
    Pack pack(jpeg.jpegRows[row], static_cast<int>(row & 1));
    const bool paired = kSampling == 2 && row + 1 < rows;
    Pack next(jpeg.jpegRows[paired ? row + 1 : row], static_cast<int>((row + 1) & 1));
    Pack* second = paired ? &next : nullptr;
    uint32_t m = 0;
    for (; m + 2 * kStep <= n; m += 2 * kStep)
      StepAvx2<Pack, kSampling>(pack, second, work, m, row, (start + m) * kWidth);
    for (; m + kStep <= n; m += kStep) StepSsse3<Pack, kSampling>(pack, second, work, m, row, (start + m) * kWidth);
    if (m < n) ScalarMcu<Pack, kSampling>(pack, work, m, row, (start + m) * kWidth);
    if (lastChunk) EndRow(pack, jpeg.mcusPerRow * kWidth);
    if (paired) {
      if (lastChunk) EndRow(next, jpeg.mcusPerRow * kWidth);
      ++row;
    }
  }
}

#endif  // LYV_COLOUR_X86

template <class Pack, int kSampling>
ConvertRoutine Converter(JpegColourKind kind) {
#if LYV_COLOUR_X86
  if (kind == JpegColourKind::kAvx2) return ConvertAvx2<Pack, kSampling>;
  if (kind == JpegColourKind::kSsse3) return ConvertSsse3<Pack, kSampling>;
#else
  (void)kind;
#endif
  return ConvertScalar<Pack, kSampling>;
}

// Sampling 1: 2x1, 2: 2x2, 3: 1x1.
template <class Pack, int kSampling, JpegColourKind kKind>
void ColourRow() {
  constexpr uint32_t kLuma = LumaBlocks(kSampling);
  constexpr uint32_t kBlocks = kLuma + 2;
  // A chunk's blocks must fit the 510 places of the work buffer.
  constexpr uint32_t kChunk = kSampling == 1 ? 125 : kSampling == 2 ? 83 : 167;
  uint8_t* work = jpeg.workBuffer;
  int16_t* coefficients = reinterpret_cast<int16_t*>(work + 128);
  const ConvertRoutine convert = Converter<Pack, kSampling>(kKind);
  for (uint32_t start = 0; start < jpeg.mcusPerRow; start += kChunk) {
    const uint32_t n = std::min<uint32_t>(kChunk, jpeg.mcusPerRow - start);
    DecodeMcus(coefficients, static_cast<uint16_t>(n), kLuma, true, McuStore::kAll);
    Idct8(work, coefficients, n * kBlocks);
    convert(work, start, n);
  }
}

template <class Pack, JpegColourKind kKind>
McuRowRoutine ForSamplingWith(uint8_t sampling) {
  switch (sampling) {
    case 1: return ColourRow<Pack, 1, kKind>;
    case 2: return ColourRow<Pack, 2, kKind>;
    case 3: return ColourRow<Pack, 3, kKind>;
    default: return nullptr;
  }
}

template <class Pack>
McuRowRoutine ForSampling(uint8_t sampling) {
  if (JpegColourAvailable(JpegColourKind::kAvx2)) return ForSamplingWith<Pack, JpegColourKind::kAvx2>(sampling);
  if (JpegColourAvailable(JpegColourKind::kSsse3)) return ForSamplingWith<Pack, JpegColourKind::kSsse3>(sampling);
  return ForSamplingWith<Pack, JpegColourKind::kScalar>(sampling);
}

template <class Pack>
ConvertRoutine ConverterFor(uint8_t sampling, JpegColourKind kind) {
  switch (sampling) {
    case 1: return Converter<Pack, 1>(kind);
    case 2: return Converter<Pack, 2>(kind);
    case 3: return Converter<Pack, 3>(kind);
    default: return nullptr;
  }
}

ConvertRoutine ConverterForClass(uint8_t sampling, uint16_t outputClass, JpegColourKind kind) {
  switch (outputClass) {
    case 3: return ConverterFor<Pack332>(sampling, kind);
    case 4:
      if (jpeg.hicolorDither)
        return jpeg.hicolor16 ? ConverterFor<PackHicolorDither<true>>(sampling, kind)
                              : ConverterFor<PackHicolorDither<false>>(sampling, kind);
      return jpeg.hicolor16 ? ConverterFor<PackHicolor<true>>(sampling, kind)
                            : ConverterFor<PackHicolor<false>>(sampling, kind);
    case 5:
      return jpeg.byteOrderBgr ? ConverterFor<PackTrue<true>>(sampling, kind)
                               : ConverterFor<PackTrue<false>>(sampling, kind);
    case 11: return jpeg.hqMap != nullptr ? ConverterFor<PackHq>(sampling, kind) : nullptr;
    default: return nullptr;
  }
}

}  // namespace

const JpegColourTables& JpegColours() {
  if (!colour.built) BuildTables();
  return colour.tables;
}

bool JpegColourAvailable(JpegColourKind kind) {
  switch (kind) {
    case JpegColourKind::kScalar: return true;
#if LYV_COLOUR_X86
    case JpegColourKind::kSsse3: return __builtin_cpu_supports("ssse3");
    case JpegColourKind::kAvx2: return __builtin_cpu_supports("avx2");
#endif
    default: return false;
  }
}

bool JpegColourConvertWith(JpegColourKind kind, const uint8_t* samples, uint32_t firstMcu, uint32_t mcus) {
  JpegColours();
  if (!JpegColourAvailable(kind)) kind = JpegColourKind::kScalar;
  const ConvertRoutine convert = ConverterForClass(jpeg.jpegSampling, jpeg.jpegOutput, kind);
  if (convert == nullptr) return false;
  convert(samples, firstMcu, mcus);
  return true;
}

McuRowRoutine ColourRowRoutine(uint8_t sampling, uint16_t outputClass) {
  JpegColours();
  switch (outputClass) {
    case 3: return ForSampling<Pack332>(sampling);
    case 4:
      if (jpeg.hicolorDither)
        return jpeg.hicolor16 ? ForSampling<PackHicolorDither<true>>(sampling)
                              : ForSampling<PackHicolorDither<false>>(sampling);
      return jpeg.hicolor16 ? ForSampling<PackHicolor<true>>(sampling) : ForSampling<PackHicolor<false>>(sampling);
    case 5:
      return jpeg.byteOrderBgr ? ForSampling<PackTrue<true>>(sampling) : ForSampling<PackTrue<false>>(sampling);
    case 11: return jpeg.hqMap != nullptr ? ForSampling<PackHq>(sampling) : nullptr;
    default: return nullptr;
  }
}

}  // namespace viewer
