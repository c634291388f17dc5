// The JPEG decoder's handler in the format chain: it probes last, recognises
// baseline JPEG files in the chain's imageFile and decodes them row by row
// through the output stage (the path used when the image must be scaled).
#pragma once

#include <cstdint>

namespace viewer {

// Puts the handler into the format chain (the decoder's module start-up,
// before every other decoder registers).
void JpegRegister();
// Describes the image whose headers were read in imageInfo: size, kind of
// pixel, identity palette for grey, and the format code (greyFormatCode for a
// grey image, plus 128 for colour: 1 on the fast path, 6 in the chain).
void JpegDescribeImage(uint8_t greyFormatCode);

// The probe: reads the headers and the scan header of imageFile, fills
// imageInfo and installs JpegChainBegin; true when the file is decodable.
bool JpegChainProbe();
// The begin routine: the output stage, the output class and the MCU rows.
bool JpegChainBegin();
// The row loop: hands MCU rows to the output stage one row at a time.
void JpegRowLoop();

}  // namespace viewer
