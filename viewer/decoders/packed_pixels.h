// Packed pixels of 1, 2 or 4 bits, most significant bits first, spread to one
// palette index per byte.
#pragma once

#include <cstdint>

namespace viewer {

// Spreads the first width pixels of the packed data at the start of row into
// one byte each, in place: the row must hold width bytes.
void UnpackPixelsInPlace(uint8_t* row, uint32_t width, uint32_t bitsPerPixel);

}  // namespace viewer
