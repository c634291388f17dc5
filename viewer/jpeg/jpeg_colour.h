// Colour conversion of the JPEG decoder: the chroma tables and the MCU-row
// routines of the colour output classes (3, 4, 5, 11).
#pragma once

#include <array>
#include <cstdint>

#include "viewer/jpeg/jpeg_mcu_rows.h"

namespace viewer {

// Indexed by the chroma sample: 1.402, 0.34414, 0.71414 and 1.772 times
// (c - 128), rounded to the nearest integer.
struct JpegColourTables {
  std::array<int16_t, 256> crToR{}, cbToG{}, crToG{}, cbToB{};
};
const JpegColourTables& JpegColours();

// The routine for a colour sampling (1 2x1, 2 2x2, 3 1x1) and a colour class,
// with the packer the state selects (byte order, hicolor bits); nullptr when
// there is none.
McuRowRoutine ColourRowRoutine(uint8_t sampling, uint16_t outputClass);

}  // namespace viewer
