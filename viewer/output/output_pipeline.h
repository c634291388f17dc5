// The output stage between the decoders and the display. A decoder delivers
// rows into rowBuffer and calls NextRow; every eighth row the group is
// numbered, reduced to the kept columns when scaling, converted in place into
// the display's pixel format and handed to showRows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/decoders/image_input.h"

namespace viewer {

inline constexpr int kRowBuffers = 8;

// The longest row in bytes the output stage carries (a row buffer holds no
// more than the input buffer) and the image store keeps.
inline constexpr uint32_t kMaxRowBytes = kInputBufferBytes;
// The widest image whose rows of pixelBytes-byte pixels fit: 16382 pixels at
// four bytes, 21842 at three.
constexpr uint16_t WidestRow(uint32_t pixelBytes) { return static_cast<uint16_t>(kMaxRowBytes / pixelBytes); }

using ShowRowsProc = bool (*)(uint16_t lastIndex);
using StageProc = void (*)();

struct OutputState {
  uint16_t sourceWidth = 0, sourceHeight = 0;
  uint16_t shownWidth = 0, shownHeight = 0;
  uint16_t outBytesPerPixel = 3;
  uint32_t outBytesPerRow = 0;
  uint16_t displayColours = 280;  // 16, 256, 271, 272 or 280
  std::array<uint8_t*, kRowBuffers> rowBuffers{};
  uint32_t rowBufferBytes = 0;
  // Set by a begin routine before BeginOutput: the image's rows are wider
  // than conventional memory serves (a JPEG frame wider than 4000 pixels), so
  // the row buffers come from large blocks. Cleared for every file.
  bool largeRows = false;
  bool rowBuffersLarge = false;  // how BeginOutput took the row buffers
  uint8_t* rowBuffer = nullptr;
  uint16_t rowColumn = 0;
  uint16_t rowCount = 0;
  bool stopDecoding = false;
  uint16_t bandLast = 7;
  std::array<uint16_t, kRowBuffers> rowNumbers{};
  uint16_t nextRowNumber = 0;
  StageProc numberRows = nullptr;   // NumberUp, NumberDown or a decoder's own
  StageProc convertRows = nullptr;  // chosen by BeginOutput
  ShowRowsProc showRows = nullptr;  // the display callback, set before runDecode
  StageProc endHook = nullptr;      // run first by EndOutput
  bool scalingOn = false;
  std::vector<uint16_t> columnTable;
  uint16_t rowAccumulator = 0;
  // The display, as the caller describes it before BeginOutput.
  bool hicolor15 = false;
  bool byteOrderBgr = true;
  bool hicolorDither = true;
  bool hqPaletteReady = false;
  std::string hqImageName;  // the image whose ".256" companion BuildHqPalette reads
  // Texts for the begin routines' format labels.
  std::string colourCountText;
  char colourLetter = 'c';
};
extern OutputState output;

// Start-up: stores the input buffer for the decoders and clears endHook.
bool OutputInit(uint8_t* inputBuffer);
// The per-file flags OpenImageFile clears.
void ClearPerFileOutputFlags();
void SetScaling(uint16_t maxWidth, uint16_t maxHeight);
bool BeginOutput();
void RunRows();
void NumberUp();
void NumberDown();
void NextRow();
void FlushRows();
void ReadRows();
// ReadRows with eachRow applied to each row as it is read.
void ReadRowsThen(void (*eachRow)(uint8_t* row));
bool EndOutput();

}  // namespace viewer
