// Red, green, blue pixels to blue, green, red: byte shuffles of five pixels
// where the processor has SSSE3, then the scalar loop for the rest.
#include "viewer/decoders/pixel_order.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace viewer {

namespace {

#if defined(__x86_64__)
// Five pixels per 16-byte shuffle; the 16th byte written is the next pixel's
// first, which the next step (or the scalar tail) writes again, so that pixel
// must be whole.
__attribute__((target("ssse3"))) uint32_t SwapRedBlueSsse3(const uint8_t* source, uint8_t* destination,
                                                           uint32_t bytes) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  uint32_t i = 0;
  for (; i + 18 <= bytes; i += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_shuffle_epi8(pixels, order));
  }
  return i;
}
#endif

}  // namespace

void SwapRedBlueScalar(const uint8_t* source, uint8_t* destination, uint32_t bytes) {
  for (uint32_t i = 0; i + 3 <= bytes; i += 3) {
    destination[i] = source[i + 2];
    destination[i + 1] = source[i + 1];
    destination[i + 2] = source[i];
  }
}

void SwapRedBlue(const uint8_t* source, uint8_t* destination, uint32_t bytes) {
  uint32_t done = 0;
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) done = SwapRedBlueSsse3(source, destination, bytes);
#endif
  SwapRedBlueScalar(source + done, destination + done, bytes - done);
}

}  // namespace viewer
