// One PNG row: undoing its filter and converting its samples to the layout
// the output stage takes (one byte per palette index or grey, blue, green,
// red for colour; alpha composited over the background).
#pragma once

#include <cstdint>

namespace viewer {

// Unfilters count bytes from source into row, with distance bytes per
// pixel. row and previous are preceded by at least distance zero bytes;
// source may be row itself. Filter types above 4 change nothing.
void UnfilterRow(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous, uint32_t count,
                 uint32_t distance);
// The same, byte by byte: the reference the vector paths must equal.
void UnfilterRowScalar(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                       uint32_t count, uint32_t distance);
// The vector path of processors without SSE4.1 (where UnfilterRow picks
// the SSE4.1 one), so both can be compared with the scalar loop.
void UnfilterRowSse2(uint8_t filterType, const uint8_t* source, uint8_t* row, const uint8_t* previous,
                     uint32_t count, uint32_t distance);

struct PngPixelFormat {
  uint8_t colourType = 0;
  uint8_t bitDepth = 8;
  const uint8_t* background = nullptr;  // the 6 bytes of the background value
};
// Converts pixels samples of an unfiltered row into destination (pixel i at
// i times the delivered bytes per pixel). destination must not overlap row.
void ConvertPngRow(const PngPixelFormat& format, const uint8_t* row, uint8_t* destination, uint32_t pixels);

}  // namespace viewer
