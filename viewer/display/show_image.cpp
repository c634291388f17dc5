// Rows flow from the decoder to the screen and the image store while the
// image loads. The JPEG fast path drives the decoder's MCU rows itself; every
// other file (and a JPEG that must be scaled) goes through the format chain
// and the output stage, whose display callback is ShowRowsInOrder or
// ShowRowsByNumber. Without VIEW_WHILE_LOADING the mode is switched only at
// the end and the window painted from the store.
#include "viewer/display/show_image.h"

#include <cstdint>

#include "common/file_names.h"
#include "common/sound.h"
#include "platform/host.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_view.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_fast_path.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"

namespace viewer {
namespace {

enum class FastPath { kNotTaken, kShown, kFailed };

const VideoMode& CurrentModeEntry() {
  return videoConfiguration.videoModeTable[static_cast<size_t>(run.currentModeIndex)];
}

// The value with every bit set in the pixel format of a class.
uint32_t AllBitsOf(uint16_t jpegClass) {
  switch (jpegClass) {
    case kJpegGrey16: return 15;
    case kJpegHicolor: return 0xFFFF;
    case kJpegTruecolor: return 0xFFFFFF;
    default: return 255;
  }
}

// The selection of the mode and the window, with the image centred by the
// size it is shown at.
void OpenWindowFor(uint16_t width, uint16_t height, uint16_t pixelBytes) {
  SelectModeFor(run.currentModeIndex, options.VIEW_WHILE_LOADING, width, height);
  OpenImageWindow(width, height, pixelBytes, graphics.screenWidth, graphics.screenHeight, graphics.imageLeft,
                  graphics.imageTop);
  if (options.VIEW_WHILE_LOADING && options.IMAGE_DESCRIPTION != 0 && viewHooks.showDescription != nullptr)
    viewHooks.showDescription();
  StartShowRows();
}

// After the rows are in: the mode (when it waited) and the palette.
void FinishDisplay() {
  if (!options.VIEW_WHILE_LOADING) {
    SetVideoMode();
    if (options.PAN_MOUSE) SetPanMouse();
    Redraw();
  }
  LoadDisplayPalette();
}

FastPath ShowJpeg(const std::string& name) {
  if (!JpegOpenImage(name)) return FastPath::kNotTaken;
  // The mode first, without scaling: only the output stage scales, so an
  // image that must fit takes the chain.
  ModeForImage(Fitting::kNever);
  if (ImageMustFit(CurrentModeEntry())) {
    JpegClose();
    return FastPath::kNotTaken;
  }
  JpegFastDisplay display;
  display.jpegClass = JpegClassOf(imageInfo.outputMode);
  display.blueFirst = videoConfiguration.byteOrderBgr;
  display.hicolor16 = CurrentModeEntry().colourClass == kClass64K;
  display.forceGrey = options.FORCE_GREY;
  display.highQuality256 = options.HIQUALITY_256_COLORS;
  display.hicolorDither = options.HICOLOR_DITHER;
  JpegFastRows rows;
  if (!JpegBeginFastPath(name, display, rows)) return FastPath::kFailed;
  // Grey from a hicolor or truecolor mode: the nearest 256-colour mode.
  if (display.jpegClass > kJpeg332 && rows.jpegClass == kJpegGrey256) Nearest256Mode(run.currentModeIndex);
  const uint16_t height = rows.height;
  // The size as decoded, for the image information.
  output.sourceWidth = rows.width;
  output.sourceHeight = height;
  OpenWindowFor(rows.width, height, rows.pixelBytes);
  bool stopped = false;
  while (RowsShown() < height && jpeg.jpegError == kJpegOk) {
    mcuRowRoutine();
    for (uint16_t k = 0; k < rows.rowsPerCall && RowsShown() < height; ++k) ShowLoadedRow(jpeg.jpegRows[k]);
    if (RowsShown() < height && !PollLoadingKeys()) {
      stopped = true;
      break;
    }
  }
  if (stopped && !run.stopRequested) OutlineRest(AllBitsOf(rows.jpegClass));
  JpegEndFastPath();
  JpegFastPalette(rows);
  SoundReadyBeep();
  FinishDisplay();
  FreeHqMap();
  return FastPath::kShown;
}

bool ShowThroughChain(const std::string& name) {
  if (!OpenImageFile(name)) { return false; }
  imageInfo.outputMode = kOutputTruecolor;
  if (!formatChain()) {
    CloseImageFile();
    return false;
  }
  ModeForImage();  // sets up the scaling when the image must fit
  output.hicolor15 = graphics.hicolor15;
  output.byteOrderBgr = videoConfiguration.byteOrderBgr;
  output.hicolorDither = options.HICOLOR_DITHER;
  output.hqImageName = name;
  if (!decodeSteps.beginDecode()) {
    EndOutput();
    CloseImageFile();
    return false;
  }
  OpenWindowFor(output.shownWidth, output.shownHeight, output.outBytesPerPixel);
  output.showRows = imageInfo.rowsInOrder ? ShowRowsInOrder : ShowRowsByNumber;
  decodeSteps.runDecode();
  if (!run.stopRequested && imageInfo.rowsInOrder && RowsShown() < output.shownHeight) {
    // With VIEW_WHILE_LOADING off no colour was chosen yet.
    EnsureTextColours();
    OutlineRest(interfaceColours.drawColour);
  }
  SoundReadyBeep();
  EndOutput();
  CloseImageFile();
  FinishDisplay();
  return true;
}

}  // namespace

std::string shownImageName;

namespace {

bool ShowByEitherPath(const std::string& fullName) {
  switch (ShowJpeg(fullName)) {
    case FastPath::kShown: return true;
    case FastPath::kFailed: return false;
    case FastPath::kNotTaken: break;
  }
  return ShowThroughChain(fullName);
}

}  // namespace

bool ShowImageFile(const std::string& fullName) {
  shownImageName = fullName;
  // The window names the image by the name its description line shows; a
  // file not shown leaves the screen, and so the title, as it was.
  const std::string shownBefore = platform::WindowTitleShown();
  platform::SetWindowTitle(common::NameAndExtension(fullName));
  if (ShowByEitherPath(fullName)) return true;
  platform::SetWindowTitle(shownBefore);
  return false;
}

}  // namespace viewer
