/*
 * Runs a JPEG decode that bypasses the output stage: it turns an output mode into a JPEG class,
 * prepares the decoder for it and reports the row geometry to the caller. The calls go in order:
 * JpegBeginFastPath on an opened image, JpegFastPalette with the rows it filled, then
 * JpegEndFastPath after the scan. The shared jpeg state carries the chosen class and packer
 * settings between them.
 */
#include "viewer/jpeg/jpeg_fast_path.h"

#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

// Both 256-colour modes start as kJpeg332; JpegBeginFastPath decides later whether the
// high-quality map replaces it.
uint16_t JpegClassOf(uint8_t outputMode) {
  switch (outputMode) {
    case kOutputPreview8: return kJpegPreview8;
    case kOutputPreview4: return kJpegPreview4;
    case kOutputGrey16: case kOutput16Grey: case kOutput16Colour: return kJpegGrey16;
    case kOutputGrey256: return kJpegGrey256;
    case kOutput256: case kOutputHq256: return kJpeg332;
    case kOutputHicolor: return kJpegHicolor;
    case kOutputTruecolor: return kJpegTruecolor;
    default: return kNoJpegClass;
  }
}

// On false the file is already closed and rows is untouched.
bool JpegBeginFastPath(const std::string& name, const JpegFastDisplay& display, JpegFastRows& rows) {
  JpegStartScan();
  if (jpeg.jpegError != kJpegOk || display.jpegClass == kNoJpegClass) {
    JpegClose();
    return false;
  }
  uint16_t jpegClass = display.jpegClass;
  // The colour classes; the previews and the grey classes show luminance.
  const bool colourClass = jpegClass >= kJpeg332 && jpegClass <= kJpegTruecolor;
  // Grey is tested first, so no high-quality palette is built for a grey picture; if building one
  // fails, the class stays kJpeg332.
  if (colourClass && (jpeg.jpegComponents == 1 || display.forceGrey)) {
    jpegClass = kJpegGrey256;
  } else if (jpegClass == kJpeg332 && display.highQuality256 && BuildHqPalette(name)) {
    jpegClass = kJpegHq256;
  }
  // ColourRowRoutine picks its packer from these fields, so they are set before the decoder is
  // prepared.
  jpeg.jpegOutput = jpegClass;
  jpeg.byteOrderBgr = display.blueFirst;
  jpeg.hicolorDither = display.hicolorDither;
  jpeg.hicolor16 = display.hicolor16;
  jpeg.hqMap = jpegClass == kJpegHq256 ? HqMap() : nullptr;
  JpegPrepare();
  if (jpeg.jpegError != kJpegOk) {
    JpegClose();
    FreeHqMap();
    return false;
  }
  rows.jpegClass = jpegClass;
  rows.pixelBytes = JpegPixelBytes(jpegClass);
  rows.width = jpeg.jpegWidth;
  rows.height = jpeg.jpegHeight;
  rows.rowsPerCall = jpeg.rowsPerMcuRow;
  // The previews: one pixel per 8 x 8 or per 4 x 4 block.
  if (jpegClass == kJpegPreview8 || jpegClass == kJpegPreview4) {
    const uint16_t block = jpegClass == kJpegPreview8 ? 8 : 4;
    // Rounds up so a partial block still gets a pixel: width 100 gives 13 at block 8.
    rows.width = static_cast<uint16_t>((rows.width + block - 1) / block);
    rows.height = static_cast<uint16_t>((rows.height + block - 1) / block);
    rows.rowsPerCall = static_cast<uint16_t>(jpeg.rowsPerMcuRow / block);
  }
  return true;
}

void JpegFastPalette(const JpegFastRows& rows) {
  uint16_t displayColours = 256;
  switch (rows.jpegClass) {
    case kJpegPreview8: case kJpegPreview4: case kJpegGrey16: Grey16Palette(); displayColours = 16; break;
    case kJpegGrey256: GreyRampPalette(); break;
    case kJpeg332: Palette332(); break;
    // The direct-colour classes set only the code and load no palette.
    case kJpegHicolor: displayColours = jpeg.hicolor16 ? 272 : 271; break;
    case kJpegTruecolor: displayColours = 280; break;
    default: break;  // kJpegHq256: BuildHqPalette made its palette
  }
  output.displayColours = displayColours;
  interfaceColours.drawColour = 0;
}

void JpegEndFastPath() {
  JpegFinish();
  JpegClose();
}

}  // namespace viewer
