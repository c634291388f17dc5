// The set-up of the JPEG fast path, one rule for the viewer and lyvdump: the
// output class a display asks for, its adjustment to the image (grey images
// and greyscale forced in 256 greys, the high-quality palette for 256
// colours), the pixel packers, the decoder's buffers, the rows each MCU-row
// call leaves and, after the rows, the display palette of the class.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

inline constexpr uint16_t kNoJpegClass = 0xFFFF;

// The jpegOutput class that shows an output mode, or kNoJpegClass.
uint16_t JpegClassOf(uint8_t outputMode);

// What the prepared decoder delivers.
struct JpegFastRows {
  uint16_t jpegClass = 5;          // the class decoded (after the adjustment)
  uint16_t pixelBytes = 3;
  uint16_t width = 0, height = 0;  // the shown size: the image's, a preview's
  uint16_t rowsPerCall = 0;        // rows each mcuRowRoutine call finishes
};

// The display's side of the set-up.
struct JpegFastDisplay {
  uint16_t jpegClass = 5;  // JpegClassOf the display's output mode
  bool blueFirst = true;   // truecolor byte order
  bool hicolor16 = false;  // a 64K-colour display (else 32K)
  // The options that shape the rows: greyscale forced, the high-quality
  // palette for 256 colours, dithered hicolor.
  bool forceGrey = false;
  bool highQuality256 = false;
  bool hicolorDither = false;
};

// After JpegOpenImage(name): reads the scan header, adjusts the class,
// selects the packers and prepares the decoder. False when the decoder
// refuses or the class is kNoJpegClass; the file is then closed and nothing
// is left allocated.
bool JpegBeginFastPath(const std::string& name, const JpegFastDisplay& display, JpegFastRows& rows);

// The display palette of the class and displayColours; the interface
// colours are to be chosen again. The viewer prepares it after the rows, as
// it loads it then; it does not depend on them.
void JpegFastPalette(const JpegFastRows& rows);
// After the rows: frees the decoder's buffers and closes the file. The colour
// map of class 11 stays until FreeHqMap.
void JpegEndFastPath();

}  // namespace viewer
