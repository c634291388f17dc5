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

// The implementations of the conversion; all give the same bytes, and the
// routines use the fastest available.
enum class JpegColourKind { kScalar, kSsse3, kAvx2 };
bool JpegColourAvailable(JpegColourKind kind);
// The conversion step alone, for comparing the implementations: the sample
// blocks of `mcus` MCUs (the work buffer's layout: per MCU the luminance
// blocks, then Cb and Cr, 64 bytes each) to rowsPerMcuRow rows of jpegRows
// from MCU firstMcu on, for jpegSampling and jpegOutput with the state's
// packer; false when that pair has no colour routine. An unavailable kind
// runs the scalar one.
bool JpegColourConvertWith(JpegColourKind kind, const uint8_t* samples, uint32_t firstMcu, uint32_t mcus);

}  // namespace viewer
