// The fast preview runs as a state machine, one stretch per pass of the
// directory screen's loop:
//   0 the marked entry checked, 1 its headers read (the JPEG decoder's own,
//   else the format chain's probe), 2 the JPEG scan started, 3 the decoder
//   prepared for one eighth (images above 512 rows) or one quarter, 4 the box
//   opened, 5 rows drawn, 6 done; -1 nothing to show.
// Before each state, and for JPEG before each row of blocks, the step gives
// way to a key, a button or the pointer taking the marker elsewhere, so an
// interrupted JPEG preview goes on where it stopped. The picture is 16 grey
// levels, which both interface palettes hold in their first 16 entries.
//
// While a preview runs it holds its file open and reads through the shared
// input buffer: CancelPreview releases both, and so does an exit procedure
// when the program ends in the middle of one.
#include "viewer/ui/preview.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/keyboard.h"
#include "platform/dos/files.h"
#include "platform/program.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/display/graphics.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_fast_path.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

namespace dos = platform::dos;

constexpr int kBoxTop = 5;
constexpr int kBoxMargin = 5;  // from the box's edge to the picture
constexpr int kPictureTop = kBoxTop + kBoxMargin;
constexpr int kMaxPictureHeight = 470;
constexpr int kHeaderBottom = 107;  // the frames lie below it
constexpr int kListTop = 114, kRowHeight = 12;
constexpr int kLogoLeft = 571;
constexpr int kFrameWidth = 4;

struct PreviewBox {
  int x = 0, y = kBoxTop;      // the box's top left corner
  int width = 0, height = 0;   // the picture inside
  int firstRow = kPictureTop;  // the picture's rows on the screen: firstRow .. lastRow - 1
  int lastRow = kPictureTop;
  int nextRow = kPictureTop;   // the next row to draw
  int Right() const { return x + width + 2 * kBoxMargin - 1; }
  int Bottom() const { return y + height + 2 * kBoxMargin - 1; }
};

struct PreviewState {
  int previewState = 0;
  PreviewBox previewBox;
  DirEntry* entry = nullptr;
  // What is held: the decoder's own file (the JPEG path), the chain's
  // imageFile, and the decoding set up (JpegPrepare, or a begin routine).
  bool isJpeg = false;
  bool fileOpen = false;
  bool decoding = false;
  uint16_t imageWidth = 0, imageHeight = 0;
  uint8_t outputMode = kOutputPreview4;
  // JPEG: rows each MCU-row call leaves, and the calls still to come.
  uint16_t rowsPerCall = 1;
  uint32_t mcuRowsLeft = 0;
};
PreviewState preview;

void PreviewExitProcedure() { CancelPreview(0); }

// Ends the preview with the program, wherever it stands.
void InstallExitProcedure() {
  platform::RemoveExitProcedure(PreviewExitProcedure);
  platform::AddExitProcedure(PreviewExitProcedure);
}

// The three reasons to give way: a key waiting; with the mouse, a button
// down, or with FOLLOW_MOUSE the marker moved to the entry under the pointer.
bool GiveWay() {
  if (common::KeyAvailable()) return true;
  if (!options.USE_MOUSE) return false;
  if (PointerRead() != 0) return true;
  if (options.FOLLOW_MOUSE) {
    const int hit = HitTest(pointer.x, pointer.y);
    if (hit >= 0 && hit != listState.currentIndex) {
      MoveMarkerTo(hit);
      return true;
    }
  }
  return false;
}

std::string EntryPath(const DirEntry& entry) {
  return currentDir + std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

bool IsPlainFile(const std::string& path) {
  uint8_t attributes = 0;
  if (dos::GetAttributes(path, attributes) != dos::kOk) return false;
  return (attributes & (dos::kAttrDirectory | dos::kAttrVolume)) == 0;
}

// Ends the decoding and closes the file, whatever of it was set up.
void ReleaseFile() {
  if (preview.isJpeg) {
    if (preview.decoding) JpegFinish();
    if (preview.fileOpen) JpegClose();
  } else {
    if (preview.decoding) {
      // The chain's JPEG decoder frees its buffers at the end of its row
      // loop; a preview cancelled before the rows leaves them to us.
      if (jpeg.workBuffer != nullptr && (imageInfo.formatCode & 0x7F) == 6) JpegFinish();
      EndOutput();
    }
    if (preview.fileOpen) CloseImageFile();
  }
  preview.decoding = preview.fileOpen = false;
}

void NotAnImage() {
  ReleaseFile();
  if (preview.entry != nullptr) preview.entry->kind = kKindNotImage;
  preview.previewState = -1;
}

void PointerOffTheBox() {
  if (!options.USE_MOUSE) return;
  const PreviewBox& b = preview.previewBox;
  PointerAvoid(static_cast<int16_t>(b.x), static_cast<int16_t>(b.y), static_cast<int16_t>(b.Right()),
               static_cast<int16_t>(b.Bottom()));
}
void PointerBack() {
  if (options.USE_MOUSE) PointerAllow();
}

void WritePictureRow(const uint8_t* row, uint16_t pixels) {
  PreviewBox& b = preview.previewBox;
  const uint16_t count = static_cast<uint16_t>(std::min<int>(pixels, b.width));
  if (row != nullptr && count > 0)
    graphics.writeRow(static_cast<uint16_t>(b.x + kBoxMargin), static_cast<uint16_t>(b.nextRow), count, row);
}

// The display callback of the chain: each group's rows at the picture's top
// plus their row numbers; false (the decoding stops) when the user acts.
bool ShowPreviewRows(uint16_t lastIndex) {
  const PreviewBox& b = preview.previewBox;
  const uint16_t pixels = static_cast<uint16_t>(std::min<int>(output.shownWidth, b.width));
  for (uint16_t i = 0; i <= lastIndex && i < kRowBuffers; ++i) {
    const int y = b.firstRow + output.rowNumbers[i];
    if (output.rowNumbers[i] >= b.height || y >= b.lastRow || output.rowBuffers[i] == nullptr) continue;
    graphics.writeRow(static_cast<uint16_t>(b.x + kBoxMargin), static_cast<uint16_t>(y), pixels,
                      output.rowBuffers[i]);
  }
  return !GiveWay();
}

// State 0.
void CheckEntry() {
  preview.previewState = -1;
  DirEntry* entry = listState.current;
  preview.entry = entry;
  if (entry == nullptr || entry->kind == kKindDirectory || entry->kind == kKindNotImage) return;
  if (!IsPlainFile(EntryPath(*entry))) {
    entry->kind = kKindNotImage;
    return;
  }
  preview.previewState = 1;
}

// State 1: the JPEG decoder's headers first (a stream behind leading data
// only when no other format claims the file), else the chain's probe.
void ReadHeaders() {
  const std::string path = EntryPath(*preview.entry);
  InstallExitProcedure();
  if (JpegOpenImage(path)) {
    preview.isJpeg = true;
    preview.fileOpen = true;
    preview.imageWidth = jpeg.jpegWidth;
    preview.imageHeight = jpeg.jpegHeight;
    preview.entry->kind = static_cast<uint8_t>(jpeg.jpegComponents == 1 ? 1 : 129);
    preview.entry->width = jpeg.jpegWidth;
    preview.entry->height = jpeg.jpegHeight;
    preview.previewState = 2;
    return;
  }
  // A file whose size could not be read stays open after a failed JpegOpen.
  JpegClose();
  preview.isJpeg = false;
  preview.fileOpen = true;  // CloseImageFile also closes a half-opened file
  if (!OpenImageFile(path)) {
    NotAnImage();
    return;
  }
  imageInfo.outputMode = kOutputPreview4;
  if (!formatChain()) {
    NotAnImage();
    return;
  }
  preview.imageWidth = imageInfo.width;
  preview.imageHeight = imageInfo.height;
  preview.previewState = 2;
}

// State 2.
void StartScan() {
  if (preview.isJpeg) {
    JpegStartScan();
    if (jpeg.jpegError != kJpegOk) {
      NotAnImage();
      return;
    }
  }
  preview.previewState = 3;
}

// State 3.
void BeginDecoding() {
  preview.outputMode = preview.imageHeight > 512 ? kOutputPreview8 : kOutputPreview4;
  bool ok = false;
  if (preview.isJpeg) {
    jpeg.jpegOutput = JpegClassOf(preview.outputMode);
    JpegPrepare();
    ok = jpeg.jpegError == kJpegOk;
    const uint16_t block = preview.outputMode == kOutputPreview8 ? 8 : 4;
    preview.rowsPerCall = static_cast<uint16_t>(std::max(1, jpeg.rowsPerMcuRow / block));
    preview.mcuRowsLeft = (uint32_t{jpeg.jpegHeight} + jpeg.rowsPerMcuRow - 1) / jpeg.rowsPerMcuRow;
  } else {
    imageInfo.outputMode = preview.outputMode;
    ok = decodeSteps.beginDecode();
    if (!ok) EndOutput();  // a begin routine may fail after BeginOutput
  }
  if (!ok) {
    ReleaseFile();
    preview.previewState = -1;
    return;
  }
  preview.decoding = true;
  preview.previewState = 4;
}

// State 4: the box, centred under the header's middle and kept on the screen.
void OpenBox() {
  const int block = preview.outputMode == kOutputPreview8 ? 8 : 4;
  const int screenWidth = graphics.screenWidth, screenHeight = graphics.screenHeight;
  int width = std::min(screenWidth, (preview.imageWidth + block - 1) / block);
  int height = std::min(screenHeight, (preview.imageHeight + block - 1) / block);
  height = std::min(height, kMaxPictureHeight);
  width = std::max(0, std::min(width, screenWidth - 2 * kBoxMargin));
  height = std::max(0, std::min(height, screenHeight - kBoxTop - 2 * kBoxMargin));
  PreviewBox& b = preview.previewBox;
  b = PreviewBox{};
  b.width = width;
  b.height = height;
  b.x = 320 - (width + 2 * kBoxMargin) / 2;
  b.y = kBoxTop;
  b.firstRow = b.nextRow = kPictureTop;
  b.lastRow = std::min(kPictureTop + height, screenHeight);
  PointerOffTheBox();
  OpenWindow(static_cast<uint16_t>(b.x), static_cast<uint16_t>(b.y), static_cast<uint16_t>(width + 2 * kBoxMargin),
             static_cast<uint16_t>(height + 2 * kBoxMargin), 32);
  uiPrims.finishDrawing();
  PointerBack();
  preview.previewState = 5;
}

// State 5 of a JPEG: a row of blocks at a time, giving way between them.
// True when the picture is done.
bool DrawJpegRows() {
  PreviewBox& b = preview.previewBox;
  const uint16_t rowPixels = static_cast<uint16_t>(jpeg.blocksPerRow * 8 / (preview.outputMode == kOutputPreview8 ? 8 : 4));
  bool done = false;
  PointerOffTheBox();
  for (;;) {
    if (b.nextRow >= b.lastRow || preview.mcuRowsLeft == 0 || jpeg.jpegError != kJpegOk) {
      done = true;
      break;
    }
    if (GiveWay()) break;
    mcuRowRoutine();
    --preview.mcuRowsLeft;
    for (uint16_t k = 0; k < preview.rowsPerCall && b.nextRow < b.lastRow; ++k, ++b.nextRow)
      WritePictureRow(jpeg.jpegRows[k], rowPixels);
  }
  uiPrims.finishDrawing();
  PointerBack();
  return done;
}

// State 5 of the other formats: the decoder runs to the end or until the
// display callback stops it; what was not drawn then stays undrawn.
void DrawChainRows() {
  PointerOffTheBox();
  output.showRows = ShowPreviewRows;
  decodeSteps.runDecode();
  uiPrims.finishDrawing();
  PointerBack();
}

void DrawPicture() {
  if (preview.isJpeg) {
    if (!DrawJpegRows()) return;
  } else {
    DrawChainRows();
  }
  ReleaseFile();
  preview.previewState = 6;
}

}  // namespace

int PreviewState() { return preview.previewState; }

void PreviewStep() {
  if (preview.previewState < 0 || preview.previewState > 5 || listState.entryCount == 0) return;
  // A preview belongs to the entry it began with; the screen cancels it when
  // the marker moves, and one left over starts again for the marked entry.
  if (preview.previewState > 0 && preview.entry != listState.current) CancelPreview(0);
  while (preview.previewState >= 0 && preview.previewState <= 5) {
    if (GiveWay()) return;
    switch (preview.previewState) {
      case 0: CheckEntry(); break;
      case 1: ReadHeaders(); break;
      case 2: StartScan(); break;
      case 3: BeginDecoding(); break;
      case 4: OpenBox(); break;
      case 5:
        DrawPicture();
        if (preview.previewState == 5) return;  // gave way inside the rows
        break;
    }
  }
}

void CancelPreview(int repair) {
  const int state = preview.previewState;
  ReleaseFile();
  preview.previewState = 0;
  if ((state != 5 && state != 6) || repair <= 0) return;
  const PreviewBox& b = preview.previewBox;
  const int bottom = b.Bottom();
  if (options.USE_MOUSE) PointerHide();
  CloseWindow(static_cast<uint16_t>(b.x), static_cast<uint16_t>(b.y), static_cast<uint16_t>(b.Right() - b.x + 1),
              static_cast<uint16_t>(bottom - b.y + 1));
  if (options.USE_MOUSE) PointerShow();
  // A box capped to the screen's width lies on the frame's sides and the logo.
  const bool onTheSides = b.x < kFrameWidth || b.Right() > graphics.screenWidth - 1 - kFrameWidth;
  if (bottom > kHeaderBottom || onTheSides) DrawFrames();
  if (b.Right() >= kLogoLeft) DrawLogo(kLogoLeft, 100);
  DrawHeader();
  if (repair == 2 && bottom >= kListTop) {
    const int rows = (bottom - 108) / kRowHeight + 1;
    DrawPage(rows);
    // The rows drawn again hold the marker's text in the list's colours.
    if (listState.current != nullptr && listState.rowInPage % kRowsPerColumn < rows) {
      layout.markerX = 0;
      DrawMarker();
    }
  }
  uiPrims.finishDrawing();
}

void TogglePreview() {
  if (options.PREVIEW) CancelPreview(2);
  options.PREVIEW = !options.PREVIEW;
  DrawStatus();
}

bool PreviewPending() {
  return preview.previewState >= 0 && preview.previewState <= 5 && listState.entryCount != 0 &&
         listState.current != nullptr;
}

}  // namespace viewer
