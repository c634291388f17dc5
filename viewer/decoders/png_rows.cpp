// Row unfiltering and sample conversion of the PNG decoder.
//
// Filters (PNG specification, section 9): each byte adds a predictor from
// the byte one pixel to the left (a), the byte above (b) and the one above
// and to the left (c), modulo 256. Up is independent per byte; Sub, Average
// and Paeth depend on the pixel to the left, so for 3- and 4-byte pixels the
// vector path works one pixel at a time in SSE2 registers (as libpng does),
// giving the same bytes as the scalar loop.
#include "viewer/decoders/png_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include "viewer/decoders/packed_pixels.h"
#include "viewer/decoders/pixel_order.h"
#include "viewer/decoders/png_filter_pixels.h"
#endif

namespace viewer {

#if defined(__SSE2__)
// png_rows_sse41.cpp.
void UnfilterPixelsSse41(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                         uint32_t count, uint32_t distance);
#endif

namespace {

#if defined(__SSE2__)
const bool haveSse41 = __builtin_cpu_supports("sse4.1");
#endif

uint8_t Paeth(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b;
  const int pb = a > c ? a - c : c - a;
  const int pc = (a + b - 2 * c) < 0 ? -(a + b - 2 * c) : (a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}


}  // namespace

void UnfilterRowScalar(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                       uint32_t count, uint32_t distance) {
  // The bytes one pixel to the left; the first pixel's are the zero lead.
  const uint8_t* left = row - distance;
  const uint8_t* upperLeft = previous - distance;
  switch (filterType) {
    case 1:
      for (uint32_t i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(source[i] + left[i]);
      return;
    case 2:
      for (uint32_t i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(source[i] + previous[i]);
      return;
    case 3:
      for (uint32_t i = 0; i < count; ++i)
        row[i] = static_cast<uint8_t>(source[i] + ((left[i] + previous[i]) >> 1));
      return;
    case 4:
      for (uint32_t i = 0; i < count; ++i)
        row[i] = static_cast<uint8_t>(source[i] + Paeth(left[i], previous[i], upperLeft[i]));
      return;
    default:
      if (source != row) std::memcpy(row, source, count);
      return;
  }
}

namespace {

void UnfilterRowVector(bool sse41, uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                       uint32_t count, uint32_t distance) {
#if defined(__SSE2__)
  if ((filterType == 1 || filterType == 3 || filterType == 4) && (distance == 3 || distance == 4) &&
      count % distance == 0) {
    if (sse41)
      UnfilterPixelsSse41(filterType, source, row, previous, count, distance);
    else
      UnfilterPixelsOf(filterType, source, row, previous, count, distance);
    return;
  }
  if (filterType == 2) {
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    for (; i < count; ++i) row[i] = static_cast<uint8_t>(source[i] + previous[i]);
    return;
  }
#else
  (void)sse41;
#endif
  UnfilterRowScalar(filterType, source, row, previous, count, distance);
}

}  // namespace

void UnfilterRow(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous, uint32_t count,
                 uint32_t distance) {
#if defined(__SSE2__)
  UnfilterRowVector(haveSse41, filterType, source, row, previous, count, distance);
#else
  UnfilterRowVector(false, filterType, source, row, previous, count, distance);
#endif
}

void UnfilterRowSse2(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                     uint32_t count, uint32_t distance) {
  UnfilterRowVector(false, filterType, source, row, previous, count, distance);
}

namespace {

uint8_t Composite(uint32_t background, uint32_t alpha, uint32_t value) {
  return static_cast<uint8_t>((background * (255 - alpha) + alpha * value) >> 8);
}

}  // namespace

void ConvertPngRow(const PngPixelFormat& format, const uint8_t* row, uint8_t* destination, uint32_t pixels) {
  const bool wide = format.bitDepth == 16;
  const uint8_t* bg = format.background;
  switch (format.colourType) {
    case 0:
    case 3:
      switch (format.bitDepth) {
        case 1:
        case 2:
        case 4: UnpackPixels(row, destination, pixels, format.bitDepth); return;
        case 8: std::memcpy(destination, row, pixels); return;
        default:
          for (uint32_t i = 0; i < pixels; ++i) destination[i] = row[2 * i];
          return;
      }
    case 2:
      if (wide) {
        for (uint32_t i = 0; i < pixels; ++i, row += 6, destination += 3) {
          destination[0] = row[4];
          destination[1] = row[2];
          destination[2] = row[0];
        }
      } else {
        SwapRedBlue(row, destination, 3 * pixels);
      }
      return;
    case 4: {
      // The background's low byte at depth 8, its high byte at depth 16.
      const uint32_t grey = wide ? bg[0] : bg[1];
      const uint32_t step = wide ? 4 : 2, alphaAt = wide ? 2 : 1;
      for (uint32_t i = 0; i < pixels; ++i, row += step) destination[i] = Composite(grey, row[alphaAt], row[0]);
      return;
    }
    case 6: {
      const uint32_t red = wide ? bg[0] : bg[1], green = wide ? bg[2] : bg[3], blue = wide ? bg[4] : bg[5];
      const uint32_t step = wide ? 8 : 4, k = wide ? 2 : 1;
      for (uint32_t i = 0; i < pixels; ++i, row += step, destination += 3) {
        const uint32_t alpha = row[3 * k];
        destination[0] = Composite(blue, alpha, row[2 * k]);
        destination[1] = Composite(green, alpha, row[k]);
        destination[2] = Composite(red, alpha, row[0]);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace viewer
