// The vector loop of the PNG filters that depend on the pixel to the left
// (Sub, Average, Paeth) for 3- and 4-byte pixels: one pixel per step in
// 16-bit lanes, as libpng does. Included by png_rows.cpp (SSE2) and by
// png_rows_sse41.cpp (built for SSE4.1, chosen at run time); each gets its
// own copy.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace viewer {
namespace {

// Loads a pixel of 3 or 4 bytes into the low 16-bit lanes of a register
// (the others zero); the store writes only the pixel's bytes.
inline __m128i LoadPixel(const uint8_t* p, uint32_t distance) {
  uint32_t v = 0;
  if (distance == 4)
    std::memcpy(&v, p, 4);
  else
    v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}

inline void StorePixel(uint8_t* p, __m128i v, uint32_t distance) {
  const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
  if (distance == 4) {
    std::memcpy(p, &bytes, 4);
  } else {
    p[0] = static_cast<uint8_t>(bytes);
    p[1] = static_cast<uint8_t>(bytes >> 8);
    p[2] = static_cast<uint8_t>(bytes >> 16);
  }
}

inline __m128i Abs16(__m128i v) {
#if defined(__SSSE3__)
  return _mm_abs_epi16(v);
#else
  const __m128i negative = _mm_srai_epi16(v, 15);
  return _mm_sub_epi16(_mm_xor_si128(v, negative), negative);
#endif
}

// mask ? y : x, lane by lane (the mask lanes are all ones or all zeros).
inline __m128i Select(__m128i mask, __m128i x, __m128i y) {
#if defined(__SSE4_1__)
  return _mm_blendv_epi8(x, y, mask);
#else
  return _mm_or_si128(_mm_and_si128(mask, y), _mm_andnot_si128(mask, x));
#endif
}

// The sum is taken in 8-bit lanes, so it wraps as the filter wants and the
// lanes' high bytes stay zero.
template <int kType>
inline void UnfilterPixels(const uint8_t* source, uint8_t* row, const uint8_t* previous, uint32_t count,
                           uint32_t distance) {
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (uint32_t i = 0; i < count; i += distance) {
    const __m128i x = LoadPixel(source + i, distance);
    __m128i predictor = a;
    __m128i b = c;
    if constexpr (kType != 1) b = LoadPixel(previous + i, distance);
    if constexpr (kType == 3) predictor = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    if constexpr (kType == 4) {
      // pa = |b - c| does not depend on the pixel to the left; pb = |a - c|,
      // pc = |a + b - 2c|. a when pa <= min(pb, pc); else b when pb <= pc.
      const __m128i db = _mm_sub_epi16(b, c), da = _mm_sub_epi16(a, c);
      const __m128i pa = Abs16(db), pb = Abs16(da), pc = Abs16(_mm_add_epi16(da, db));
      const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
      predictor = Select(notA, a, Select(_mm_cmpgt_epi16(pb, pc), b, c));
    }
    a = _mm_add_epi8(x, predictor);
    StorePixel(row + i, a, distance);
    if constexpr (kType != 1) c = b;
  }
}

inline void UnfilterPixelsOf(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                             uint32_t count, uint32_t distance) {
  switch (filterType) {
    case 1: UnfilterPixels<1>(source, row, previous, count, distance); return;
    case 3: UnfilterPixels<3>(source, row, previous, count, distance); return;
    default: UnfilterPixels<4>(source, row, previous, count, distance); return;
  }
}

}  // namespace
}  // namespace viewer
