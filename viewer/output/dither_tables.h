// The ordered-dither tables shared by the JPEG decoder and the output stage:
// per quantity four 256-entry tables t0..t3, t(v) = min(maxLevel,
// (v + k * step / 4) div step); a pixel uses t(2 * row parity + column parity).
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

using DitherGroup = std::array<std::array<uint8_t, 256>, 4>;

struct DitherTables {
  DitherGroup red3, green3, blue2;   // the 3-3-2 cube
  DitherGroup red5, green5, blue5;   // hicolor
  DitherGroup grey4;                 // 16 grey levels
};
// Built once at start-up (constant data).
const DitherTables& Dither();

}  // namespace viewer
