// The LZW decoder of GIF image data: variable-width codes read least
// significant bit first from the data sub-blocks, their strings written into
// the output stage's rows.
#pragma once

#include <cstdint>

namespace viewer {

// The largest LZW minimum code size whose codes fit the 4096-entry table.
inline constexpr uint8_t kGifMaxMinimumCodeSize = 11;

// Called for every finished row in place of NextRow, so that an interlaced,
// scaled image can write the row's destination first.
using GifRowDoneProc = void (*)();

// Decodes the code stream whose first sub-block is the next byte of the
// input, from output.rowBuffer at output.rowColumn on. Returns at the end
// code or when output.stopDecoding is set; sets stopDecoding itself when the
// data end before the end code or hold a code that has no string yet.
void DecodeLzwStream(uint8_t minimumCodeSize, GifRowDoneProc rowDone);

}  // namespace viewer
