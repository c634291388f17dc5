// IFF pictures: "FORM" files of type "ILBM" (bit planes, row by row) and
// "PBM " (one byte per pixel), raw or ByteRun1-compressed, with up to 8
// planes and a colour map, or 24 planes of true colour.
#pragma once

#include <cstdint>

namespace viewer {

// Puts the IFF handler at the head of the format chain (start-up, after PCX).
void IffRegister();

// The probe: the form header, then the chunks up to BODY (BMHD and CMAP read,
// all others skipped); installs BeginIff.
bool IffProbe();
// The begin routine: the output stage and the row loop of the form type.
bool BeginIff();
void DecodeIlbmBody();
void DecodePbmBody();

// ByteRun1 into count bytes at destination: a control byte n < 128 copies
// n + 1 bytes, n > 128 repeats the next byte 257 - n times, 128 is skipped.
// Bytes a run would place beyond count are read and dropped. False when the
// data ran out first.
bool UnpackByteRun1(uint8_t* destination, uint32_t count);

}  // namespace viewer
