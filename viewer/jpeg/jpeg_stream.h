// The JPEG decoder's file layer: opening, the start of image, the marker loop
// with its segment parsers (frame, Huffman and quantisation tables, restart
// interval), the cheap header pass of the directory and the scan header.
// Every operation reports through jpeg.jpegError (JpegResult).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "viewer/jpeg/jpeg_state.h"

namespace viewer {

// Makes buffer the entropy-data buffer and resets the colour converter to
// blue-first; jpegError := 0.
void JpegInit(uint8_t* buffer, uint32_t size);

// Opens the decoder's own file read-only (name cut to 79 characters) and
// stores jpegFileSize; failure gives kJpegReadFailed.
void JpegOpen(const std::string& name);
// Closes the decoder's own file (a file lent by the chain stays open).
void JpegClose();

// Finds FF D8 at the start, or FF D8 FF within the 2047 bytes behind a first
// byte that is not FF; returns the marker code found (D8 on success) and
// sets startBehindData when the stream was found by the search.
uint8_t JpegFindStart();

// The decoding pass: reads every table up to the first scan header and
// leaves the file just behind the SOS marker.
void JpegReadHeaders();
// The file-information pass: frame acceptance only, no tables.
void JpegScanHeaders();
// Reads the scan header, then builds the decoding tables and fills the
// entropy-data buffer.
void JpegStartScan();

// The scan header behind an SOS marker (its slots, spectral band and
// approximation into jpeg); allComponents: a scan naming fewer components
// than the frame is refused. False (kJpegUnsupported or kJpegReadFailed)
// when malformed.
bool JpegReadScanHeader(bool allComponents);
// From a marker between the scans of a progressive image: reads the tables
// (DHT, DQT, DRI) and skips the rest up to the next SOS (true, the file
// behind its marker); false at EOI (endOfImage set), another frame or the
// end of the file.
bool JpegNextScan(bool& endOfImage);

// 16384 * a(u) * a(v) rounded, in zigzag order: the factors of the fast
// inverse transform folded into every quantisation table.
const std::array<uint16_t, 64>& JpegScaleFactors();

}  // namespace viewer
