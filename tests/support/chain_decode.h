// Decoding a file through the format chain and the output stage, as the
// viewer does for every format but the fast JPEG path: the probe, the begin
// routine, the row loop, and the rows captured by their row numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/decoders/image_info.h"

namespace testing_support {

struct ChainPicture {
  bool recognised = false;  // a probe took the file
  bool begun = false;       // the begin routine accepted it
  viewer::ImageInfo info;   // imageInfo after the begin routine
  uint16_t width = 0, height = 0;  // the shown size
  uint16_t bytesPerPixel = 0;      // of the output mode
  // Indexed by row number; an empty row was never delivered.
  std::vector<std::vector<uint8_t>> rows;

  // True when every row was delivered.
  bool Complete() const;
  // The rows one after the other (undelivered rows as zero bytes).
  std::vector<uint8_t> Pixels() const;
};

struct ChainOptions {
  uint8_t outputMode = 5;   // 5: truecolor, red first
  bool blueFirst = false;   // truecolor byte order of the display
  uint16_t fitWidth = 0, fitHeight = 0;  // SetScaling when non-zero
  // Registers the decoders under test on a fresh chain; null means every
  // decoder (RegisterDecoders).
  void (*registerDecoders)() = nullptr;
  uint8_t probeMode = 5;  // the mode of the probe (the directory's preview probes with 6)
};

// Decodes the DOS file dosName. The caller owns a VirtualPc whose drives
// reach the file. In a palette mode the rows hold palette indices and
// info.palette the palette.
ChainPicture DecodeThroughChain(const std::string& dosName, const ChainOptions& options = {});

// The directory's information text of a decoded picture's image.
std::string InformationText(const ChainPicture& picture);

// A binary PPM's or PGM's size and pixel bytes (maxval 255), for references
// written by third-party tools; false when the file is no such image.
bool ReadPnm(const std::string& hostPath, uint32_t& width, uint32_t& height, int& channels,
             std::vector<uint8_t>& pixels);

}  // namespace testing_support
