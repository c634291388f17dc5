// The state of the JPEG decoder shared by its modules: result code, frame and
// scan, tables, the entropy-data buffer and the output rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/files.h"

namespace viewer {

// jpegError values.
enum JpegResult : uint16_t {
  kJpegOk = 0,
  kJpegNoStart = 1,      // no start-of-image marker
  kJpegBadMarker = 2,    // SOI, EOI or JPG before the first scan
  kJpegUnsupported = 3,  // not baseline, or a malformed frame or scan
  kJpegReadFailed = 4,
  kJpegNoMemory = 5,
};

// Why a header pass gave kJpegUnsupported, for the line that names a file
// not shown. kRefusedProcess: the frame marker (SOF2 progressive, SOF3
// lossless, DAC arithmetic ...) is in refusedMarker.
enum JpegRefusal : uint8_t {
  kRefusedNothing = 0,
  kRefusedProcess,
  kRefusedPrecision,
  kRefusedComponents,
  kRefusedWidth,
  kRefusedSampling,
};

struct JpegComponent {
  uint16_t quantTable = 0;
  uint16_t acTable = 0;
  uint16_t dcTable = 0;
  int16_t dcPredictor = 0;
  uint8_t identifier = 0;
  uint8_t h = 1, v = 1;
};

struct HuffmanTable {
  std::array<uint8_t, 256> symbols{};
  std::array<uint8_t, 17> counts{};
  std::array<uint16_t, 17> mincode{}, maxcode{}, valptr{};  // index 1..16
  std::array<uint8_t, 1024> lookaheadLength{};
  std::array<uint8_t, 1024> lookaheadSymbol{};
  bool used = false;
};

struct JpegState {
  uint16_t jpegError = kJpegOk;
  // The file the decoder reads: its own (JpegOpen) or the chain's imageFile.
  platform::dos::Handle jpegFile = 0;
  bool ownFile = false;
  uint32_t jpegFileSize = 0;
  // The start of image was found behind other data (not at offset 0).
  bool startBehindData = false;
  uint8_t refusal = kRefusedNothing;
  uint8_t refusedMarker = 0;
  // Frame.
  bool frameRead = false;
  uint16_t jpegWidth = 0, jpegHeight = 0;
  uint16_t jpegComponents = 0;
  std::array<JpegComponent, 3> frameComponents{};
  uint8_t jpegSampling = 0;  // 0 grey, 1 colour 2x1, 2 colour 2x2, 3 colour 1x1
  uint16_t mcusPerRow = 0, blocksPerRow = 0, rowsPerMcuRow = 8;
  // Scan.
  uint16_t scanComponentCount = 0;
  std::array<JpegComponent, 4> scanComponents{};
  uint16_t blocksPerMcu = 0;
  // Progressive frames (SOF2): every scan header's frame component of each
  // slot, spectral band Ss..Se and successive approximation Ah, Al.
  bool progressive = false;
  std::array<uint8_t, 4> scanFrameIndex{};
  uint8_t spectralStart = 0, spectralEnd = 63, approxHigh = 0, approxLow = 0;
  // Tables: quantisation already scaled for the inverse transform, in zigzag
  // order; Huffman tables at index 2 * number + class (0 DC, 1 AC).
  std::array<std::array<uint16_t, 64>, 4> quantTables{};
  std::array<HuffmanTable, 8> huffmanTables{};
  // MCUs from the file; blocks after the scan starts (32 bits: a wide frame's
  // interval of rows can pass 65535 blocks).
  uint32_t restartInterval = 0;
  uint32_t restartCountdown = 0;
  // The entropy-data buffer (the shared input buffer), unstuffed.
  uint8_t* jpegBuffer = nullptr;
  uint32_t jpegBufferSize = 0;
  // Output.
  uint16_t jpegOutput = 5;  // output class 0..6, 11
  bool byteOrderBgr = true;  // class 5: blue first
  bool hicolorDither = true, hicolor16 = false;  // class 4 packers
  const uint8_t* hqMap = nullptr;  // class 11: the 32768-byte colour map
  std::array<uint8_t*, 16> jpegRows{};
  uint8_t* workBuffer = nullptr;
};
extern JpegState jpeg;

}  // namespace viewer
