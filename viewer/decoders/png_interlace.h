// Adam7 for the PNG decoder: the pass geometry, and the sinks' side of
// interlaced images (passes kept in the temporary file "ILPNGTMP.$$$",
// combined into whole rows when the passes that complete them arrive).
#pragma once

#include <cstdint>

namespace viewer {

struct AdamPass {
  uint8_t firstRow, rowStep, firstColumn, columnStep;
};
inline constexpr AdamPass kAdamPasses[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                            {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};

uint32_t PassWidth(int pass, uint32_t width);
uint32_t PassHeight(int pass, uint32_t height);

// Sets up the passes for the output mode: the temporary file (false when it
// cannot be created), the first pass and the row numbering.
bool StartPasses();
// Closes and deletes the temporary file, ignoring errors.
void EndPasses();
// A converted pass row of the current pass has arrived in png.passRow (kept
// passes) or in rowBuffer (the others): keep, combine or deliver it, and
// move on to the next pass after its last row.
void PassRowDone();
// Where the current pass's converted rows go.
uint8_t* PassRowDestination();
// Numbering of interlaced rows when the image is not scaled.
void NumberPngRows();
// Numbers the row about to be delivered when the image is scaled, then
// calls NextRow.
void DeliverPlacedRow();

}  // namespace viewer
