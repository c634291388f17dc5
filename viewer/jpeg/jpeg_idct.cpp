// The inverse transform. One 8-point pass is 5 multiplications; mul(x, C) is
// the 32-bit product shifted right by 8 and cut to 16 bits, every sum wraps
// at 16 bits, so the vector versions must reproduce the wrap-around exactly.
// The vector versions split each constant into a multiple of 256 (whole
// additions of x) and a remainder taken through the high half of a 16 x 16
// product: floor(x * C / 256) = k * x + floor(x * (C - 256 k) * 256 / 65536),
// which is exact, so they need one multiplication per constant.
#include "viewer/jpeg/jpeg_idct.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only on x86. Elsewhere the name stays undefined, which #if reads as 0, so the vector
// code drops out and the Routine functions return the scalar versions.
#define LYV_IDCT_X86 1
#endif

namespace viewer {
namespace {

// Multipliers in 1/256ths: 362 stands for about 1.414, 473 for 1.848, 277 for 1.082 and -669 for
// -2.613. LYV_IDCT_PASS carries the same four values split into parts, so a change here must be
// made there too.
constexpr int kC1 = 362, kC2 = 473, kC3 = 277, kC4 = -669;

// Sums are formed in int and cut back to 16 bits here, as _mm_add_epi16 does in a lane: 32767 + 1
// becomes -32768. Leaving one out would let the scalar result differ from the vector one on
// extreme coefficients.
inline int16_t Wrap(int32_t v) { return static_cast<int16_t>(v); }
// The product fits 32 bits, and the shift rounds towards minus infinity, not towards zero: Mul(-1,
// 473) is -2. The cut to 16 bits can change the sign: Mul(32767, 362) is 46334 before it and
// -19202 after.
inline int16_t Mul(int16_t x, int32_t c) { return static_cast<int16_t>((static_cast<int32_t>(x) * c) >> 8); }

// (y + 4096) as a signed 16-bit value: negative -> 0, else div 32, at most 255.
inline uint8_t Clamp(int16_t y) {
  // 4096 is 128 * 32, the middle grey in units of 1/32 sample step: y = 0 gives 128, y = 320 gives
  // 138, and y = 4064 already gives 255. The sum wraps as well, so y from 28672 up turns negative
  // and gives 0, not 255; the vector versions do the same.
  const int16_t s = Wrap(y + 4096);
  if (s < 0) return 0;
  const int v = s >> 5;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// One 8-point pass over x[0], x[step], ... x[7 * step], in place.
inline void Pass(int16_t* x, int step) {
  // All eight inputs are read before the first store, which is what makes working in place
  // possible. The pass does no normalising of its own, so the coefficients must arrive scaled for
  // it. Worked example, x1 = 256 and the rest 0: t7 = 256, t6 = 217, t5 = 145, t4 = -51, so the
  // outputs are 256, 217, 145, 51, -51, -145, -217, -256.
  const int16_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
  const int16_t x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
  // The odd half: inputs 1, 3, 5 and 7 are reduced to t4..t7, which are then added to and
  // subtracted from the even half.
  const int16_t z13 = Wrap(x5 + x3), z10 = Wrap(x5 - x3), z11 = Wrap(x1 + x7), z12 = Wrap(x1 - x7);
  const int16_t t7 = Wrap(z11 + z13);
  const int16_t t11 = Mul(Wrap(z11 - z13), kC1);
  // z5 is shared by t10 and t12, which saves a multiplication. Each Mul rounds down separately, so
  // an algebraically equal rearrangement would give different low bits.
  const int16_t z5 = Mul(Wrap(z10 + z12), kC2);
  const int16_t t10 = Wrap(Mul(z12, kC3) - z5);
  const int16_t t12 = Wrap(Mul(z10, kC4) + z5);
  const int16_t t6 = Wrap(t12 - t7), t5 = Wrap(t11 - t6), t4 = Wrap(t10 + t5);
  // The even half: inputs 0, 2, 4 and 6 give e0..e3, each serving a mirrored pair of outputs (0
  // and 7, 1 and 6, 2 and 5, 3 and 4).
  const int16_t e10 = Wrap(x0 + x4), e11 = Wrap(x0 - x4), e13 = Wrap(x2 + x6);
  const int16_t e12 = Wrap(Mul(Wrap(x2 - x6), kC1) - e13);
  const int16_t e0 = Wrap(e10 + e13), e3 = Wrap(e10 - e13), e1 = Wrap(e11 + e12), e2 = Wrap(e11 - e12);
  x[0] = Wrap(e0 + t7), x[7 * step] = Wrap(e0 - t7);
  x[step] = Wrap(e1 + t6), x[6 * step] = Wrap(e1 - t6);
  x[2 * step] = Wrap(e2 + t5), x[5 * step] = Wrap(e2 - t5);
  // In this pair the sum belongs to output 4 and the difference to output 3, the reverse of the
  // other three pairs, because of the sign t4 comes out with.
  x[4 * step] = Wrap(e3 + t4), x[3 * step] = Wrap(e3 - t4);
}

// The reference for the vector versions: columns first, then rows, the samples clamped only at the
// end. Each block of 64 coefficients becomes 64 bytes, row after row. The order of the passes
// matters, since each one rounds.
void Idct8Scalar(uint8_t* destination, const int16_t* source, uint32_t n) {
  for (uint32_t b = 0; b < n; ++b) {
    int16_t w[64];
    // Pass overwrites its input, so the block is transformed in a copy and the source stays
    // untouched.
    std::memcpy(w, source + 64 * b, sizeof w);
    for (int c = 0; c < 8; ++c) {
      int16_t* col = w + c;
      // With only the top coefficient set, the odd half and e13 are 0 and each output of Pass
      // equals x0, so copying it down gives exactly the same values without the multiplications.
      if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
        for (int r = 1; r < 8; ++r) col[8 * r] = col[0];
      } else {
        Pass(col, 8);
      }
    }
    uint8_t* out = destination + 64 * b;
    for (int r = 0; r < 8; ++r) {
      // The row pass has no such shortcut; by now column 0 has spread over all rows, and the
      // samples are clamped as soon as their row is finished.
      Pass(w + 8 * r, 1);
      for (int c = 0; c < 8; ++c) out[8 * r + c] = Clamp(w[8 * r + c]);
    }
  }
}

// t4 and t7 of the odd part, for the reduced transform.
inline void OddT4T7(int16_t x1, int16_t x3, int16_t x5, int16_t x7, int16_t& t4, int16_t& t7) {
  // The same steps in the same order as the odd half of Pass, so that the reduced transform yields
  // the very samples the full one has at those positions. A change to one must be made to the
  // other.
  const int16_t z13 = Wrap(x5 + x3), z10 = Wrap(x5 - x3), z11 = Wrap(x1 + x7), z12 = Wrap(x1 - x7);
  t7 = Wrap(z11 + z13);
  const int16_t t11 = Mul(Wrap(z11 - z13), kC1);
  const int16_t z5 = Mul(Wrap(z10 + z12), kC2);
  const int16_t t10 = Wrap(Mul(z12, kC3) - z5);
  const int16_t t12 = Wrap(Mul(z10, kC4) + z5);
  const int16_t t6 = Wrap(t12 - t7), t5 = Wrap(t11 - t6);
  t4 = Wrap(t10 + t5);
}

// Outputs 0 and 3 of one pass.
inline void Outputs03(const int16_t* x, int step, int16_t& y0, int16_t& y3) {
  int16_t t4, t7;
  OddT4T7(x[step], x[3 * step], x[5 * step], x[7 * step], t4, t7);
  // Outputs 0 and 3 need only e0 and e3, so e11 and e12 with their multiplication are left out.
  // Output 3 subtracts t4, as in Pass.
  const int16_t e10 = Wrap(x[0] + x[4 * step]), e13 = Wrap(x[2 * step] + x[6 * step]);
  y0 = Wrap(Wrap(e10 + e13) + t7);
  y3 = Wrap(Wrap(e10 - e13) - t4);
}

// Computes four of the 64 samples of each block, at rows and columns 0 and 3. They are picked
// samples, not averages, and identical to those of Idct8Scalar at the same positions.
void Idct2Scalar(uint8_t* destination, const int16_t* source, uint32_t n) {
  for (uint32_t b = 0; b < n; ++b) {
    // The column pass keeps two rows of eight values: w[0..7] is row 0 and w[8..15] is row 3.
    int16_t w[16];  // rows 0 and 3 of the column pass
    const int16_t* in = source + 64 * b;
    for (int c = 0; c < 8; ++c) {
      const int16_t* col = in + c;
      if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
        w[c] = w[8 + c] = col[0];
      } else {
        Outputs03(col, 8, w[c], w[8 + c]);
      }
    }
    int16_t a0, a3, b0, b3;
    Outputs03(w, 1, a0, a3);
    Outputs03(w + 8, 1, b0, b3);
    uint8_t* out = destination + 4 * b;
    // The four bytes go column by column: a is row 0 and b is row 3, so the left pair (a0, b0)
    // comes before the right pair (a3, b3).
    out[0] = Clamp(a0), out[1] = Clamp(b0), out[2] = Clamp(a3), out[3] = Clamp(b3);
  }
}


#if LYV_IDCT_X86

// ---- SSE2: one block, the 8 columns (then the 8 rows) in the lanes ----

struct Sse2 {
  using V = __m128i;
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  // Gives floor(a * c / 65536) in each lane. The multiplier must fit a signed 16-bit value: 106 *
  // 256 = 27136 does, while 362 * 256 would not, hence the split constants in the pass.
  static V MulHi(V a, int16_t c) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); }
};

// The vector form of Pass: every lane runs its own 8-point transform, with argument k holding
// input k and afterwards output k. The arguments must be assignable, and none may bear the name of
// a local such as t7 or e0. Example of a split constant, x = 100 times 362: 100 + floor(100 *
// 27136 / 65536) = 100 + 41 = 141, the same as 36200 >> 8.
#define LYV_IDCT_PASS(Ops, x0, x1, x2, x3, x4, x5, x6, x7)                                   \
  do {                                                                                       \
    using V_ = Ops::V;                                                                       \
    const V_ z13 = Ops::Add(x5, x3), z10 = Ops::Sub(x5, x3);                                 \
    const V_ z11 = Ops::Add(x1, x7), z12 = Ops::Sub(x1, x7);                                 \
    const V_ t7 = Ops::Add(z11, z13);                                                        \
    const V_ d1 = Ops::Sub(z11, z13);                                                        \
    const V_ t11 = Ops::Add(d1, Ops::MulHi(d1, 106 * 256)); /* 362 = 256 + 106 */            \
    const V_ s2 = Ops::Add(z10, z12);                                                        \
    const V_ z5 = Ops::Add(Ops::Add(s2, s2), Ops::MulHi(s2, -39 * 256)); /* 473 = 512 - 39 */ \
    const V_ m3 = Ops::Add(z12, Ops::MulHi(z12, 21 * 256)); /* 277 = 256 + 21 */             \
    const V_ z10x3 = Ops::Add(Ops::Add(z10, z10), z10);                                      \
    const V_ m4 = Ops::Sub(Ops::MulHi(z10, 99 * 256), z10x3); /* -669 = -768 + 99 */         \
    const V_ t10 = Ops::Sub(m3, z5);                                                         \
    const V_ t12 = Ops::Add(m4, z5);                                                         \
    const V_ t6 = Ops::Sub(t12, t7), t5 = Ops::Sub(t11, t6), t4 = Ops::Add(t10, t5);         \
    const V_ e10 = Ops::Add(x0, x4), e11 = Ops::Sub(x0, x4), e13 = Ops::Add(x2, x6);         \
    const V_ d2 = Ops::Sub(x2, x6);                                                          \
    const V_ e12 = Ops::Sub(Ops::Add(d2, Ops::MulHi(d2, 106 * 256)), e13);                   \
    const V_ e0 = Ops::Add(e10, e13), e3 = Ops::Sub(e10, e13);                               \
    const V_ e1 = Ops::Add(e11, e12), e2 = Ops::Sub(e11, e12);                               \
    x0 = Ops::Add(e0, t7), x7 = Ops::Sub(e0, t7);                                            \
    x1 = Ops::Add(e1, t6), x6 = Ops::Sub(e1, t6);                                            \
    x2 = Ops::Add(e2, t5), x5 = Ops::Sub(e2, t5);                                            \
    x4 = Ops::Add(e3, t4), x3 = Ops::Sub(e3, t4);                                            \
  } while (0)

// Transposes 8 x 8 values of 16 bits by interleaving 16-, then 32-, then 64-bit units. Lane 0 of
// all eight inputs meets in r0: a0 starts with r0[0], r1[0]; b0 with those of r0..r3; the last
// step appends those of r4..r7. The 256-bit unpacks work within each 128-bit half, so there the
// same macro transposes two separate blocks.
#define LYV_TRANSPOSE8(Ops, U16L, U16H, U32L, U32H, U64L, U64H, r0, r1, r2, r3, r4, r5, r6, r7) \
  do {                                                                                          \
    using V_ = Ops::V;                                                                          \
    const V_ a0 = U16L(r0, r1), a1 = U16H(r0, r1), a2 = U16L(r2, r3), a3 = U16H(r2, r3);        \
    const V_ a4 = U16L(r4, r5), a5 = U16H(r4, r5), a6 = U16L(r6, r7), a7 = U16H(r6, r7);        \
    const V_ b0 = U32L(a0, a2), b1 = U32H(a0, a2), b2 = U32L(a1, a3), b3 = U32H(a1, a3);        \
    const V_ b4 = U32L(a4, a6), b5 = U32H(a4, a6), b6 = U32L(a5, a7), b7 = U32H(a5, a7);        \
    r0 = U64L(b0, b4), r1 = U64H(b0, b4), r2 = U64L(b1, b5), r3 = U64H(b1, b5);                 \
    r4 = U64L(b2, b6), r5 = U64H(b2, b6), r6 = U64L(b3, b7), r7 = U64H(b3, b7);                 \
  } while (0)

void Idct8Sse2(uint8_t* destination, const int16_t* source, uint32_t n) {
  const __m128i bias = _mm_set1_epi16(4096);
  // Clears lane 0, the DC, from row 0; whatever remains set in the OR of all rows is an AC
  // coefficient.
  const __m128i acMask = _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1);
  for (uint32_t b = 0; b < n; ++b) {
    const __m128i* in = reinterpret_cast<const __m128i*>(source + 64 * b);
    __m128i r0 = _mm_loadu_si128(in + 0), r1 = _mm_loadu_si128(in + 1);
    __m128i r2 = _mm_loadu_si128(in + 2), r3 = _mm_loadu_si128(in + 3);
    __m128i r4 = _mm_loadu_si128(in + 4), r5 = _mm_loadu_si128(in + 5);
    __m128i r6 = _mm_loadu_si128(in + 6), r7 = _mm_loadu_si128(in + 7);
    uint8_t* out = destination + 64 * b;
    // A block of its DC alone (the common case) is one value throughout.
    const __m128i ac = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_and_si128(r0, acMask), r1), _mm_or_si128(r2, r3)),
        _mm_or_si128(_mm_or_si128(r4, r5), _mm_or_si128(r6, r7)));
    // The comparison gives 0xFFFF in each zero lane, so a mask of sixteen ones means that no AC
    // coefficient is set. DcSample is then exact, as both passes hand the DC on unchanged.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(ac, _mm_setzero_si128())) == 0xFFFF) {
      std::memset(out, DcSample(source[64 * b]), 64);
      continue;
    }
    // The column pass on columns with zero AC gives row 0's value in every
    // row, exactly what the shortcut gives, so no test per column is needed.
    LYV_IDCT_PASS(Sse2, r0, r1, r2, r3, r4, r5, r6, r7);
    // The first pass has worked on whole rows, one column per lane. After this transposition each
    // register holds one column, so the same macro performs the row pass on all eight rows.
    LYV_TRANSPOSE8(Sse2, _mm_unpacklo_epi16, _mm_unpackhi_epi16, _mm_unpacklo_epi32, _mm_unpackhi_epi32,
                   _mm_unpacklo_epi64, _mm_unpackhi_epi64, r0, r1, r2, r3, r4, r5, r6, r7);
    LYV_IDCT_PASS(Sse2, r0, r1, r2, r3, r4, r5, r6, r7);
    // Turns the result, which lies by columns, back into rows before it is stored.
    LYV_TRANSPOSE8(Sse2, _mm_unpacklo_epi16, _mm_unpackhi_epi16, _mm_unpacklo_epi32, _mm_unpackhi_epi32,
                   _mm_unpacklo_epi64, _mm_unpackhi_epi64, r0, r1, r2, r3, r4, r5, r6, r7);
    // (y + 4096) >> 5 keeps the sign; the unsigned pack then clamps to 0..255.
    auto descale = [&](__m128i v) { return _mm_srai_epi16(_mm_add_epi16(v, bias), 5); };
    __m128i* o = reinterpret_cast<__m128i*>(out);
    // Each store packs two rows of eight samples into 16 bytes. After the shift the values lie
    // within -1024..1023, so the unsigned saturation alone does what Clamp does with its two
    // tests.
    _mm_storeu_si128(o + 0, _mm_packus_epi16(descale(r0), descale(r1)));
    _mm_storeu_si128(o + 1, _mm_packus_epi16(descale(r2), descale(r3)));
    _mm_storeu_si128(o + 2, _mm_packus_epi16(descale(r4), descale(r5)));
    _mm_storeu_si128(o + 3, _mm_packus_epi16(descale(r6), descale(r7)));
  }
}

// Outputs (0,0), (3,0), (0,3), (3,3) of 8 blocks at once: the column pass per
// block (rows 0 and 3 kept), then those rows of the 8 blocks transposed so
// that the row pass runs with one block per lane.
void Idct2Sse2(uint8_t* destination, const int16_t* source, uint32_t n) {
  const __m128i bias = _mm_set1_epi16(4096);
  uint32_t b = 0;
  // Runs only on full groups of eight blocks, since the row pass needs one block for each lane.
  for (; b + 8 <= n; b += 8) {
    __m128i top[8], mid[8];
    for (int k = 0; k < 8; ++k) {
      const __m128i* in = reinterpret_cast<const __m128i*>(source + 64 * (b + k));
      __m128i r0 = _mm_loadu_si128(in + 0), r1 = _mm_loadu_si128(in + 1);
      __m128i r2 = _mm_loadu_si128(in + 2), r3 = _mm_loadu_si128(in + 3);
      __m128i r4 = _mm_loadu_si128(in + 4), r5 = _mm_loadu_si128(in + 5);
      __m128i r6 = _mm_loadu_si128(in + 6), r7 = _mm_loadu_si128(in + 7);
      LYV_IDCT_PASS(Sse2, r0, r1, r2, r3, r4, r5, r6, r7);
      // After the column pass, r0 and r3 are the only rows the four wanted samples depend on.
      top[k] = r0, mid[k] = r3;
    }
    LYV_TRANSPOSE8(Sse2, _mm_unpacklo_epi16, _mm_unpackhi_epi16, _mm_unpacklo_epi32, _mm_unpackhi_epi32,
                   _mm_unpacklo_epi64, _mm_unpackhi_epi64, top[0], top[1], top[2], top[3], top[4], top[5], top[6],
                   top[7]);
    LYV_TRANSPOSE8(Sse2, _mm_unpacklo_epi16, _mm_unpackhi_epi16, _mm_unpacklo_epi32, _mm_unpackhi_epi32,
                   _mm_unpacklo_epi64, _mm_unpackhi_epi64, mid[0], mid[1], mid[2], mid[3], mid[4], mid[5], mid[6],
                   mid[7]);
    // After the transposition top[c] holds column c of row 0 with block b + k in lane k, so one
    // pass finishes that row for eight blocks; mid is the same for row 3.
    LYV_IDCT_PASS(Sse2, top[0], top[1], top[2], top[3], top[4], top[5], top[6], top[7]);
    LYV_IDCT_PASS(Sse2, mid[0], mid[1], mid[2], mid[3], mid[4], mid[5], mid[6], mid[7]);
    auto descale = [&](__m128i v) { return _mm_srai_epi16(_mm_add_epi16(v, bias), 5); };
    // Per block: top row's outputs 0 and 3 are samples (0,0) and (0,3),
    // the fourth row's (3,0) and (3,3); the group is (0,0), (3,0), (0,3), (3,3).
    const __m128i rowTop = _mm_packus_epi16(descale(top[0]), descale(top[3]));
    const __m128i rowMid = _mm_packus_epi16(descale(mid[0]), descale(mid[3]));
    // Interleaving bytes pairs the rows: left has (0,0), (3,0) for each block and right has (0,3),
    // (3,3). Interleaving those pairs as 16-bit units then gives four consecutive bytes per block,
    // blocks 0..3 in the first store and 4..7 in the second.
    const __m128i left = _mm_unpacklo_epi8(rowTop, rowMid), right = _mm_unpackhi_epi8(rowTop, rowMid);
    __m128i* out = reinterpret_cast<__m128i*>(destination + 4 * b);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(left, right));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(left, right));
  }
  // The remaining one to seven blocks go through the scalar version, which produces the same
  // bytes, so the result doesn't depend on how a caller divides its blocks into calls.
  if (b < n) Idct2Scalar(destination + 4 * b, source + 64 * b, n - b);
}

// ---- AVX2: two blocks at once, one per 128-bit lane ----

#define LYV_AVX2 __attribute__((target("avx2")))

// The operations for LYV_IDCT_PASS on 16 lanes. The target attribute lets them use AVX2 in a build
// for a lesser processor, so they may be reached only after IdctAvailable has confirmed it.
struct Avx2 {
  using V = __m256i;
  LYV_AVX2 static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  LYV_AVX2 static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  LYV_AVX2 static V MulHi(V a, int16_t c) { return _mm256_mulhi_epi16(a, _mm256_set1_epi16(c)); }
};

// Puts eight coefficients of the first block in the low half and the same row of the second block
// in the high half. Neither pointer needs to be aligned.
LYV_AVX2 inline __m256i Pair(const int16_t* first, const int16_t* second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

LYV_AVX2 void Idct8Avx2(uint8_t* destination, const int16_t* source, uint32_t n) {
  const __m256i bias = _mm256_set1_epi16(4096);
  uint32_t b = 0;
  for (; b + 2 <= n; b += 2) {
    const int16_t* s0 = source + 64 * b;
    const int16_t* s1 = s0 + 64;
    __m256i r0 = Pair(s0 + 0, s1 + 0), r1 = Pair(s0 + 8, s1 + 8);
    __m256i r2 = Pair(s0 + 16, s1 + 16), r3 = Pair(s0 + 24, s1 + 24);
    __m256i r4 = Pair(s0 + 32, s1 + 32), r5 = Pair(s0 + 40, s1 + 40);
    __m256i r6 = Pair(s0 + 48, s1 + 48), r7 = Pair(s0 + 56, s1 + 56);
    uint8_t* out = destination + 64 * b;
    // The mask is repeated for each half, because each half has its own DC in its lowest lane.
    const __m256i acMask = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1);
    const __m256i ac = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(r0, acMask), r1), _mm256_or_si256(r2, r3)),
        _mm256_or_si256(_mm256_or_si256(r4, r5), _mm256_or_si256(r6, r7)));
    // The shortcut needs both blocks to be DC alone. If just one is, both take the full way, which
    // gives the same value for the flat one.
    if (_mm256_testz_si256(ac, ac)) {
      const uint8_t v0 = DcSample(s0[0]), v1 = DcSample(s1[0]);
      std::memset(out, v0, 64);
      std::memset(out + 64, v1, 64);
      continue;
    }
    LYV_IDCT_PASS(Avx2, r0, r1, r2, r3, r4, r5, r6, r7);
    LYV_TRANSPOSE8(Avx2, _mm256_unpacklo_epi16, _mm256_unpackhi_epi16, _mm256_unpacklo_epi32,
                   _mm256_unpackhi_epi32, _mm256_unpacklo_epi64, _mm256_unpackhi_epi64, r0, r1, r2, r3, r4,
                   r5, r6, r7);
    LYV_IDCT_PASS(Avx2, r0, r1, r2, r3, r4, r5, r6, r7);
    LYV_TRANSPOSE8(Avx2, _mm256_unpacklo_epi16, _mm256_unpackhi_epi16, _mm256_unpacklo_epi32,
                   _mm256_unpackhi_epi32, _mm256_unpacklo_epi64, _mm256_unpackhi_epi64, r0, r1, r2, r3, r4,
                   r5, r6, r7);
    // Each pack holds rows of both blocks: lane 0 block b, lane 1 block b + 1.
    const __m256i p01 = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(r0, bias), 5),
                                            _mm256_srai_epi16(_mm256_add_epi16(r1, bias), 5));
    const __m256i p23 = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(r2, bias), 5),
                                            _mm256_srai_epi16(_mm256_add_epi16(r3, bias), 5));
    const __m256i p45 = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(r4, bias), 5),
                                            _mm256_srai_epi16(_mm256_add_epi16(r5, bias), 5));
    const __m256i p67 = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(r6, bias), 5),
                                            _mm256_srai_epi16(_mm256_add_epi16(r7, bias), 5));
    __m256i* o = reinterpret_cast<__m256i*>(out);
    // Selector 0x20 joins the low halves and 0x31 the high halves. The first two stores are thus
    // rows 0..3 and 4..7 of block b, the last two the same rows of block b + 1.
    _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(p01, p23, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p45, p67, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p01, p23, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p45, p67, 0x31));
  }
  // With an odd n one block is left over, and SSE2, which every AVX2 processor has, finishes it.
  if (b < n) Idct8Sse2(destination + 64 * b, source + 64 * b, n - b);
}

#endif  // LYV_IDCT_X86

using Idct8Routine = void (*)(uint8_t*, const int16_t*, uint32_t);

using Idct2Routine = void (*)(uint8_t*, const int16_t*, uint32_t);

// Remembers the chosen routines so that the processor is queried only while a pointer is still
// null. The two are chosen independently, each by the first call of its own function.
struct IdctModule {
  Idct8Routine best = nullptr;  // chosen at the first call
  Idct2Routine best2 = nullptr;
};
IdctModule idct;

// Only maps a kind to its routine and doesn't ask the processor; the callers check IdctAvailable
// first, since running an unsupported routine would stop on an illegal instruction.
Idct8Routine Routine(IdctKind kind) {
#if LYV_IDCT_X86
  if (kind == IdctKind::kAvx2) return Idct8Avx2;
  if (kind == IdctKind::kSse2) return Idct8Sse2;
#else
  (void)kind;
#endif
  return Idct8Scalar;
}

// There is no AVX2 form of the reduced transform, so kAvx2 gets the SSE2 one too.
Idct2Routine Routine2(IdctKind kind) {
#if LYV_IDCT_X86
  if (kind != IdctKind::kScalar) return Idct2Sse2;
#else
  (void)kind;
#endif
  return Idct2Scalar;
}

}  // namespace

// The sample that fills a block whose AC coefficients are all 0: a DC of 0 gives 128 and a DC of
// 32 gives 129.
uint8_t DcSample(int16_t dc) { return Clamp(dc); }

bool IdctAvailable(IdctKind kind) {
  switch (kind) {
    case IdctKind::kScalar: return true;
#if LYV_IDCT_X86
    case IdctKind::kSse2: return __builtin_cpu_supports("sse2");
    case IdctKind::kAvx2: return __builtin_cpu_supports("avx2");
#endif
    // Covers the vector kinds on other processors, where their cases aren't compiled, so asking
    // for one is answered with false and not with an error.
    default: return false;
  }
}

// A kind the processor lacks is silently replaced by the scalar version. A comparison of the kinds
// must therefore ask IdctAvailable itself, or it may compare the scalar version with itself.
void Idct8With(IdctKind kind, uint8_t* destination, const int16_t* source, uint32_t n) {
  if (!IdctAvailable(kind)) kind = IdctKind::kScalar;
  Routine(kind)(destination, source, n);
}

void Idct8(uint8_t* destination, const int16_t* source, uint32_t n) {
  if (idct.best == nullptr) {
    // Tried from the widest to the narrowest. The versions agree bit for bit, so the choice
    // affects the speed and not the picture.
    idct.best = IdctAvailable(IdctKind::kAvx2)   ? Routine(IdctKind::kAvx2)
                : IdctAvailable(IdctKind::kSse2) ? Routine(IdctKind::kSse2)
                                                 : Routine(IdctKind::kScalar);
  }
  idct.best(destination, source, n);
}

// Kinds kSse2 and kAvx2 run the same routine here, so testing both adds nothing beyond the check
// for availability.
void Idct2With(IdctKind kind, uint8_t* destination, const int16_t* source, uint32_t n) {
  if (!IdctAvailable(kind)) kind = IdctKind::kScalar;
  Routine2(kind)(destination, source, n);
}

void Idct2(uint8_t* destination, const int16_t* source, uint32_t n) {
  // Only SSE2 is asked for, as Routine2 has nothing wider to offer.
  if (idct.best2 == nullptr)
    idct.best2 = Routine2(IdctAvailable(IdctKind::kSse2) ? IdctKind::kSse2 : IdctKind::kScalar);
  idct.best2(destination, source, n);
}

}  // namespace viewer
