// The PNG decoder's state, shared by its modules: what the probe learned,
// the feed's chunk, the rows being unfiltered and the Adam7 passes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/files.h"
#include "viewer/decoders/format_chain.h"

namespace viewer {

inline constexpr uint32_t kPngRowLead = 8;  // zero bytes in front of each row: the widest filter distance
inline constexpr int kPngPasses = 7;

struct PngState {
  FormatHandler previousHandler = NoFormat;
  // From the header and the chunks before the first IDAT.
  uint8_t bitDepth = 8;
  uint8_t colourType = 0;
  bool interlaced = false;
  uint32_t filterDistance = 1;
  std::array<uint8_t, 256> transparency{};
  uint16_t transparencyLength = 0;
  std::array<uint8_t, 6> background{};
  // The chunk the feed reads: bytes of it not yet handed to the inflater.
  uint32_t chunkRemaining = 0;

  // Memory of BeginPng: two rows (the current and the previous one, swapped
  // after each row) with kPngRowLead zero bytes in front, a pass row, and
  // the inflater's window.
  uint8_t* rowBlock = nullptr;
  uint8_t* windowBlock = nullptr;
  uint8_t* currentRow = nullptr;
  uint8_t* previousRow = nullptr;
  uint8_t* passRow = nullptr;
  uint32_t rowCapacity = 0;  // bytes of each row after its lead

  // The row in progress: pixels and raw bytes of the current pass (or image).
  uint32_t rowPixels = 0;
  uint32_t rawRowBytes = 0;
  uint32_t rowFilled = 0;  // bytes received: the filter type, then data
  uint8_t filterType = 0;

  // Adam7: the current pass and its row; the temporary file with the start
  // and read cursor of each kept pass.
  int pass = 0;
  uint32_t passRowIndex = 0;
  uint32_t passRows = 0;
  int keptPasses = 0;    // 5 at full size, 1 in preview mode 6, 0 in mode 0
  int endPass = kPngPasses;  // passes from here on are not decoded
  bool tempOpen = false;
  bool tempWriting = false;
  platform::dos::Handle tempFile = 0;
  std::string tempName;
  uint32_t tempSize = 0;
  // Kept pass rows are converted straight into this buffer, which is
  // written to the file when it cannot take another row.
  uint8_t* writeBuffer = nullptr;
  uint32_t writeCapacity = 0;
  uint32_t writeFill = 0;
  std::array<uint32_t, 5> passCursor{};
  uint32_t imageRow = 0;  // preview mode 0: the image row of the next pass-0 row
  bool placesOwnNumbers = false;  // scaled: the decoder numbers each row itself
};
extern PngState png;

// Starts a row sequence of the given width (the image, or a pass): its raw
// length, an empty row in progress, and a previous row of zeros.
void StartPngRows(uint32_t pixels);

}  // namespace viewer
