// The last stage of the JPEG decoder: one MCU row at a time, decoded,
// transformed and converted straight into the pixel format of the output
// class (jpeg.jpegOutput) in jpeg.jpegRows.
#pragma once

#include <cstdint>

namespace viewer {

// Decodes the next MCU row into jpeg.jpegRows; installed by JpegPrepare.
using McuRowRoutine = void (*)();
extern McuRowRoutine mcuRowRoutine;

// After JpegStartScan, with jpegOutput set: chooses mcuRowRoutine for
// (jpegSampling, jpegOutput) and allocates the work buffer and the row
// buffers from conventional memory, the row buffers of frames wider than
// kJpegConventionalWidth from large blocks; failure frees all and sets
// kJpegNoMemory.
void JpegPrepare();
// Frees the row buffers and the work buffer.
void JpegFinish();

// Bytes of one row buffer: bytesPerPixel(class) * blocksPerRow * 8 + 1.
uint32_t JpegRowBytes();
// Bytes per pixel of a jpegOutput class: 2 (hicolor), 3 (truecolor) or 1.
uint16_t JpegPixelBytes(uint16_t jpegOutput);
inline constexpr uint32_t kJpegWorkBufferBytes = 65408;
// The widest frame whose row buffers come from conventional memory: the
// widest the 16-bit decoder read. Wider rows would crowd the arena out.
inline constexpr uint16_t kJpegConventionalWidth = 4000;

}  // namespace viewer
