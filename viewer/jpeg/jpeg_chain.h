// The JPEG decoder's handler in the format chain: it probes last, recognises
// baseline JPEG files in the chain's imageFile and decodes them row by row
// through the output stage (the path used when the image must be scaled).
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// Puts the handler into the format chain (the decoder's module start-up,
// before every other decoder registers).
void JpegRegister();
// Describes the image whose headers were read in imageInfo: size, kind of
// pixel, identity palette for grey, and the format code (greyFormatCode for a
// grey image, plus 128 for colour: 1 on the fast path, 6 in the chain).
void JpegDescribeImage(uint8_t greyFormatCode);
// "grey  JPG" or "color JPG".
const char* JpegFormatLabel();
// After a header pass over the file: false when its JPEG stream lay behind
// leading data and another format of the chain claims the file (a thumbnail
// inside a PNG or GIF); files that begin with their stream are JPEG files.
// The fast path, lyvdump and the identification of files ask it.
bool JpegStreamIsTheFile(const std::string& name);
// The fast path's start: opens the file and reads its headers; on success
// imageInfo describes the image (format code 1 or 129, label, file size) and
// the file stays open for the scan, otherwise it is closed and false returned
// (also for a stream that JpegStreamIsTheFile gives to another format).
bool JpegOpenImage(const std::string& name);

// The probe: reads the headers and the scan header of imageFile, fills
// imageInfo and installs JpegChainBegin; true when the file is decodable.
bool JpegChainProbe();
// The begin routine: the output stage, the output class and the MCU rows.
bool JpegChainBegin();
// The row loop: hands MCU rows to the output stage one row at a time.
void JpegRowLoop();

}  // namespace viewer
