// The byte order of truecolor rows.
#pragma once

#include <cstdint>

namespace viewer {

// Red, green, blue pixels become blue, green, red, for the whole pixels of
// `bytes` bytes. The scalar form gives the same bytes as the shuffles.
void SwapRedBlue(const uint8_t* source, uint8_t* destination, uint32_t bytes);
void SwapRedBlueScalar(const uint8_t* source, uint8_t* destination, uint32_t bytes);

}  // namespace viewer
