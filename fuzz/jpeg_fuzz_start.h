// The start both JPEG fuzz targets share: the input as C:\T.JPG, the
// decoder's buffer of a size the choice byte picks (bits 4-5), the
// file-information pass, then the decoding pass up to its first scan.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the decoder stands at the first scan, the file open for it;
// JpegClose ends the run either way.
bool StartJpegFuzzRun(const uint8_t* data, size_t size, uint8_t choice);
