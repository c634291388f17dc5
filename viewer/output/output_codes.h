// The numbers by which the programs name kinds of output: the output modes
// the output stage converts rows for, the JPEG decoder's output classes (the
// pixel packing of its MCU rows) and the colour classes of the video mode
// table. They are numbers in files and option values, so they stay plain
// integers; these names say which is meant.
#pragma once

#include <cstdint>

namespace viewer {

// imageInfo.outputMode.
inline constexpr uint8_t kOutputPreview8 = 0;     // preview at one eighth, 16 greys
inline constexpr uint8_t kOutputGrey16 = 1;       // 16-colour display, 16 greys
inline constexpr uint8_t kOutputGrey256 = 2;      // 256-colour display, grey
inline constexpr uint8_t kOutput256 = 3;          // 256-colour display, 3-3-2 cube
inline constexpr uint8_t kOutputHicolor = 4;      // 15- or 16-bit display
inline constexpr uint8_t kOutputTruecolor = 5;    // 24-bit display; also plain probing
inline constexpr uint8_t kOutputPreview4 = 6;     // preview at one quarter, 16 greys
inline constexpr uint8_t kOutput16Grey = 7;       // 16-colour display, grey forced
inline constexpr uint8_t kOutput16Colour = 8;     // 16-colour display in colour
inline constexpr uint8_t kOutputInterface = 9;    // the 256-colour interface, never an image
inline constexpr uint8_t kOutputHq256 = 11;       // 256 colours, high-quality palette

// jpeg.jpegOutput: the output classes of the JPEG decoder's packers, numbered
// like the output modes they serve.
inline constexpr uint16_t kJpegPreview8 = 0;
inline constexpr uint16_t kJpegGrey16 = 1;
inline constexpr uint16_t kJpegGrey256 = 2;
inline constexpr uint16_t kJpeg332 = 3;
inline constexpr uint16_t kJpegHicolor = 4;
inline constexpr uint16_t kJpegTruecolor = 5;
inline constexpr uint16_t kJpegPreview4 = 6;
inline constexpr uint16_t kJpegHq256 = 11;

// VideoMode::colourClass.
inline constexpr uint16_t kClass16 = 1;
inline constexpr uint16_t kClass256Other = 2;  // never read from a file; searches accept it
inline constexpr uint16_t kClass256 = 3;
inline constexpr uint16_t kClass32K = 4;
inline constexpr uint16_t kClass64K = 5;
inline constexpr uint16_t kClass16M = 6;

}  // namespace viewer
