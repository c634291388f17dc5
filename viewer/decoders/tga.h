// Targa images: colour-mapped, true-colour and greyscale, stored raw or
// run-length coded, with the first row at the bottom or at the top.
#pragma once

namespace viewer {

// Puts the Targa handler at the head of the format chain (start-up, after GIF).
void TgaRegister();

// The probe: a consistent 18-byte header (the format has no signature), the
// colour map read into the palette; installs BeginTga.
bool TgaProbe();
// The begin routine: the output stage and the row loop of the image type.
bool BeginTga();
// The row loop of the run-length coded types 9 to 11.
void DecodeTgaRle();

}  // namespace viewer
