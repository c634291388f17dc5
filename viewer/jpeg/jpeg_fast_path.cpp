#include "viewer/jpeg/jpeg_fast_path.h"

#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"

namespace viewer {

uint16_t JpegClassOf(uint8_t outputMode) {
  switch (outputMode) {
    case 0: return 0;
    case 6: return 6;
    case 1: case 7: case 8: return 1;
    case 2: return 2;
    case 3: case 11: return 3;
    case 4: return 4;
    case 5: return 5;
    default: return kNoJpegClass;
  }
}

bool JpegBeginFastPath(const std::string& name, const JpegFastDisplay& display, JpegFastRows& rows) {
  JpegStartScan();
  if (jpeg.jpegError != kJpegOk || display.jpegClass == kNoJpegClass) {
    JpegClose();
    return false;
  }
  uint16_t jpegClass = display.jpegClass;
  // The colour classes; the previews and the grey classes show luminance.
  const bool colourClass = jpegClass >= 3 && jpegClass <= 5;
  if (colourClass && (jpeg.jpegComponents == 1 || options.FORCE_GREY)) {
    jpegClass = 2;
  } else if (jpegClass == 3 && options.HIQUALITY_256_COLORS && BuildHqPalette(name)) {
    jpegClass = 11;
  }
  jpeg.jpegOutput = jpegClass;
  jpeg.byteOrderBgr = display.blueFirst;
  jpeg.hicolorDither = options.HICOLOR_DITHER;
  jpeg.hicolor16 = display.hicolor16;
  jpeg.hqMap = jpegClass == 11 ? HqMap() : nullptr;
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
  if (jpegClass == 0 || jpegClass == 6) {
    const uint16_t block = jpegClass == 0 ? 8 : 4;
    rows.width = static_cast<uint16_t>((rows.width + block - 1) / block);
    rows.height = static_cast<uint16_t>((rows.height + block - 1) / block);
    rows.rowsPerCall = static_cast<uint16_t>(jpeg.rowsPerMcuRow / block);
  }
  return true;
}

void JpegFastPalette(const JpegFastRows& rows) {
  uint16_t displayColours = 256;
  switch (rows.jpegClass) {
    case 0: case 6: case 1: Grey16Palette(); displayColours = 16; break;
    case 2: GreyRampPalette(); break;
    case 3: Palette332(); break;
    case 4: displayColours = jpeg.hicolor16 ? 272 : 271; break;
    case 5: displayColours = 280; break;
    default: break;  // 11: BuildHqPalette made its palette
  }
  output.displayColours = displayColours;
  interfaceColours.drawColour = 0;
}

void JpegEndFastPath() {
  JpegFinish();
  JpegClose();
}

}  // namespace viewer
