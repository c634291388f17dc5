// The PNG filter loop built for SSE4.1 (the build gives this file
// -msse4.1); png_rows.cpp calls it when the processor has SSE4.1.
#include "viewer/decoders/png_filter_pixels.h"

namespace viewer {

void UnfilterPixelsSse41(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                         uint32_t count, uint32_t distance) {
  UnfilterPixelsOf(filterType, source, row, previous, count, distance);
}

}  // namespace viewer

namespace viewer {

// Red, green, blue to blue, green, red, four pixels per step with a byte
// shuffle; the 16-byte loads and stores stay inside the row's 3 x pixels
// bytes. Returns how many pixels it converted; the caller does the rest.
uint32_t SwapRedBlueSse41(const uint8_t* row, uint8_t* destination, uint32_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  uint32_t i = 0;
  for (; i + 6 <= pixels; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 3 * i), _mm_shuffle_epi8(v, order));
  }
  return i;
}

}  // namespace viewer
