// Row buffers: from the conventional arena as the programs always took
// them, or, for rows of frames too wide for it, from large blocks. One rule
// for the JPEG decoder's rows and the output stage's.
#pragma once

#include <cstdint>

namespace viewer {

// nullptr when the memory asked for has no room.
uint8_t* AllocateRow(uint32_t bytes, bool large);
// Gives back a row taken with the same large.
void FreeRow(uint8_t* row, bool large);

}  // namespace viewer
