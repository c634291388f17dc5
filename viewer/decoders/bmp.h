// The BMP decoder: Windows and OS/2 bitmaps, the last bitmap of an OS/2
// bitmap array, 1, 2, 4, 8 and 24 bits per pixel, RLE8 and RLE4. Rows are
// stored bottom-up and delivered so.
#pragma once

namespace viewer {

// Puts the BMP handler at the head of the format chain.
void BmpRegister();

// The probe: recognises imageFile, fills imageInfo (formatVariant: 0 Windows,
// 1 Windows run-length coded, 2 OS/2, 3 OS/2 inside a bitmap array) and
// installs BeginBmp.
bool BmpProbe();
// The begin routine: the output stage and the row loop of the variant.
bool BeginBmp();
// Row loops: 1, 2 and 4 bits unpacked to one index per byte; RLE8; RLE4.
void ReadLowBitRows();
void DecodeRle8();
void DecodeRle4();

}  // namespace viewer
