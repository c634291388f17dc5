// Progressive JPEG (SOF2): every scan decoded into a coefficient image kept
// whole, from which the MCU-row routines take their dequantised blocks in
// the order the baseline block decoder gives them.
#pragma once

#include <cstdint>

#include "viewer/jpeg/jpeg_huffman.h"

namespace viewer {

// By JpegStartScan for a progressive frame, its first scan header read
// (scanStart: the file offset behind that SOS marker): releases an older
// coefficient image, keeps the tables for the decoding to come and makes
// the scan slots the frame's components. kJpegNoMemory when the coefficient
// image would pass the large-block limit.
void ProgressiveBegin(uint32_t scanStart);
// DecodeMcus for a progressive image: the first call decodes the scans (all
// of them; with kLuma only those of the luminance, with kLumaDc only its DC
// scans); every call hands out the next mcus MCUs as the block decoder would.
void ProgressiveMcus(int16_t* destination, uint16_t mcus, uint32_t lumaBlocks, bool chroma, McuStore store);
// Frees the coefficient image (JpegFinish).
void ProgressiveRelease();
// The scans decoded stopped before the end-of-image marker (the file ends
// early); false until they are decoded, kept after the release.
bool ProgressiveEndedEarly();

// The coefficient image's bytes for the frame read (all components' blocks,
// padded to whole MCUs, 64 int16 each and the DC apart).
uint64_t ProgressiveImageBytes();

}  // namespace viewer
