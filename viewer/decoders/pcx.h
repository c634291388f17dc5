// The PCX decoder: run-length coded monochrome (1 bit, 1 plane), 16 colours
// (four 1-bit planes), 256 colours (one 8-bit plane, palette at the end of
// the file) and 24-bit colour (three 8-bit planes: red, green, blue).
#pragma once

namespace viewer {

// Puts the PCX handler at the head of the format chain.
void PcxRegister();

// The probe: recognises imageFile, fills imageInfo and installs BeginPcx.
bool PcxProbe();
// The begin routine: the output stage and DecodePcx.
bool BeginPcx();
// The row loop: one line of every plane per row.
void DecodePcx();

}  // namespace viewer
