// The PNG filter loop built for SSE4.1 (the build gives this file
// -msse4.1); png_rows.cpp calls it when the processor has SSE4.1.
#include "viewer/decoders/png_filter_pixels.h"

namespace viewer {

void UnfilterPixelsSse41(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                         uint32_t count, uint32_t distance) {
  UnfilterPixelsOf(filterType, source, row, previous, count, distance);
}

}  // namespace viewer
