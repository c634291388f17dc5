// The chain path of the JPEG decoder. JpegRegister installs JpegChainHandler
// at the head of the chain (first among the decoders, so it ends up probed
// last); its probe installs JpegChainBegin, which installs JpegRowLoop. The
// output stage expects truecolor rows blue-first and converts them for the
// display itself, so the colour converter is blue-first while the chain
// decodes and goes back to red-first afterwards on a red-first display.
#include "viewer/jpeg/jpeg_chain.h"

#include <cstring>

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

struct ChainState {
  FormatHandler previousHandler = NoFormat;
  bool converterSwitched = false;  // blue-first for the chain on a red-first display
};
ChainState chain;

bool JpegChainHandler() { return (!ChainSkipsJpeg() && JpegChainProbe()) || chain.previousHandler(); }

void RestoreConverter() {
  if (chain.converterSwitched) jpeg.byteOrderBgr = false;
  chain.converterSwitched = false;
}

}  // namespace

void JpegRegister() { chain.previousHandler = RegisterFormat(JpegChainHandler); }

void JpegDescribeImage(uint8_t greyFormatCode) {
  const bool grey = jpeg.jpegComponents == 1;
  imageInfo.rowsInOrder = true;
  imageInfo.decoderPlacesRows = false;
  imageInfo.width = jpeg.jpegWidth;
  imageInfo.height = jpeg.jpegHeight;
  imageInfo.isGrey = grey;
  imageInfo.bytesPerPixel = grey ? 1 : 3;
  imageInfo.bitsPerPixel = grey ? 8 : 24;
  imageInfo.bytesPerRow = static_cast<uint32_t>(imageInfo.width) * imageInfo.bytesPerPixel;
  imageInfo.colourCode = grey ? 256 : kColourTruecolor24;
  imageInfo.formatCode = static_cast<uint8_t>(grey ? greyFormatCode : greyFormatCode + 128);
  if (grey) FillGreyPalette();
}

const char* JpegFormatLabel() { return jpeg.jpegComponents == 1 ? "grey  JPG" : "color JPG"; }

bool JpegStreamIsTheFile(const std::string& name) {
  if (!jpeg.startBehindData) return true;
  if (!OpenImageFile(name)) return true;
  const bool other = OtherFormatClaims();
  CloseImageFile();
  return !other;
}

bool JpegOpenImage(const std::string& name) {
  JpegOpen(name);
  if (jpeg.jpegError != kJpegOk) return false;
  JpegReadHeaders();
  if (jpeg.jpegError != kJpegOk || !JpegStreamIsTheFile(name)) {
    JpegClose();
    return false;
  }
  imageInfo = ImageInfo{};
  JpegDescribeImage(1);
  imageInfo.formatLabel = JpegFormatLabel();
  imageInfo.fileSize = jpeg.jpegFileSize;
  return true;
}

bool JpegChainProbe() {
  if (jpeg.jpegBuffer == nullptr) {
    if (imageInput.inputBuffer == nullptr) return false;
    JpegInit(imageInput.inputBuffer, kInputBufferBytes);
  }
  decodeSteps.beginDecode = JpegChainBegin;
  if (!SeekImageFile(0)) return false;
  jpeg.jpegError = kJpegOk;
  jpeg.jpegFile = imageInput.imageFile;
  jpeg.ownFile = false;
  JpegReadHeaders();
  if (jpeg.jpegError != kJpegOk) return false;

  JpegDescribeImage(6);
  // The probe already reads the first buffer of entropy data.
  JpegStartScan();
  return jpeg.jpegError == kJpegOk;
}

bool JpegChainBegin() {
  output.largeRows = jpeg.jpegWidth > kJpegConventionalWidth;
  if (!BeginOutput()) return false;
  decodeSteps.rowLoop = JpegRowLoop;
  const bool grey = jpeg.jpegComponents == 1;
  imageInfo.formatLabel = JpegFormatLabel();
  jpeg.jpegOutput = grey ? 2 : 5;
  chain.converterSwitched = !grey && !output.byteOrderBgr;
  if (chain.converterSwitched) jpeg.byteOrderBgr = true;
  JpegPrepare();
  if (jpeg.jpegError != kJpegOk) {
    RestoreConverter();
    return false;
  }
  return true;
}

void JpegRowLoop() {
  uint16_t k = 0;
  // The output stage stops after the last row; the count guards against a
  // stage that never says so.
  for (uint32_t delivered = 0; !output.stopDecoding && delivered < jpeg.jpegHeight; ++delivered) {
    if (k == 0) mcuRowRoutine();
    const uint8_t* row = jpeg.jpegRows[k];
    if (row != nullptr && output.rowBuffer != nullptr) std::memcpy(output.rowBuffer, row, imageInfo.bytesPerRow);
    NextRow();
    if (++k == jpeg.rowsPerMcuRow) k = 0;
  }
  JpegFinish();
  RestoreConverter();
}

}  // namespace viewer
