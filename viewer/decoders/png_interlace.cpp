// Adam7 images. Rows arrive pass by pass; at full size passes 0 to 4 are
// kept in the temporary file, and each row of pass 5 (even rows, odd
// columns) is completed with the kept passes' pixels of its row and
// delivered; the rows of pass 6 (odd rows) are whole by themselves. So all
// even rows come first, then all odd rows, and NumberPngRows (or, when
// scaling, DeliverPlacedRow) tells the output stage where each goes.
// Preview mode 6 keeps pass 0 only and builds rows of every fourth column
// from passes 0 to 2; preview mode 0 shows pass 0 alone.
//
// When the pass that completes the kept rows is empty (an image one pixel
// wide at full size, up to four wide in mode 6), the kept rows are put
// together from the file alone as soon as the kept passes are complete.
#include "viewer/decoders/png_interlace.h"

#include <algorithm>
#include <cstring>

#include "common/file_names.h"
#include "platform/dos/files.h"
#include "platform/program.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/png_state.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

namespace dos = platform::dos;

constexpr const char* kTempName = "ILPNGTMP.$$$";

uint32_t Span(uint32_t size, uint32_t first, uint32_t step) { return size > first ? (size - first + step - 1) / step : 0; }

bool PassEmpty(int pass) {
  return PassWidth(pass, output.sourceWidth) == 0 || PassHeight(pass, output.sourceHeight) == 0;
}

// How many columns (and rows) one pass pixel covers in the output mode.
uint32_t Repeat() {
  switch (imageInfo.outputMode) {
    case 0: return 8;
    case 6: return 4;
    default: return 1;
  }
}

// The pass that completes the kept rows: 5 at full size, 1 in mode 6.
int CompletingPass() { return png.keptPasses == 5 ? 5 : 1; }

// Puts count pixels of a pass row into their columns of the image row, each
// repeated into the next repeat - 1 columns; from the last pixel down, so
// the row may be the pass row itself.
template <uint32_t kBytes>
void PlacePixelsOf(const uint8_t* passPixels, uint32_t count, uint8_t* row, const AdamPass& geometry,
                   uint32_t repeat, uint32_t width) {
  for (uint32_t n = count; n-- > 0;) {
    uint8_t pixel[kBytes];
    std::memcpy(pixel, passPixels + n * kBytes, kBytes);
    const uint32_t column = geometry.firstColumn + n * geometry.columnStep;
    if (repeat == 1) {
      std::memcpy(row + column * kBytes, pixel, kBytes);
      continue;
    }
    const uint32_t end = std::min(column + repeat, width);
    for (uint32_t c = column; c < end; ++c) std::memcpy(row + c * kBytes, pixel, kBytes);
  }
}

void PlacePixels(const uint8_t* passPixels, uint32_t count, uint8_t* row, int pass, uint32_t repeat) {
  const AdamPass& geometry = kAdamPasses[pass];
  if (imageInfo.bytesPerPixel == 3)
    PlacePixelsOf<3>(passPixels, count, row, geometry, repeat, output.sourceWidth);
  else
    PlacePixelsOf<1>(passPixels, count, row, geometry, repeat, output.sourceWidth);
}

// Reads the kept pass's next row at its cursor into its columns of row.
// Read errors are ignored: what could not be read is zero.
void ReadPassRow(int pass, uint8_t* row) {
  const uint32_t pixels = PassWidth(pass, output.sourceWidth);
  const uint32_t bytes = pixels * imageInfo.bytesPerPixel;
  uint32_t done = 0, position = 0;
  if (png.tempOpen &&
      dos::Seek(png.tempFile, static_cast<int32_t>(png.passCursor[pass]), dos::SeekOrigin::kStart, position) == dos::kOk)
    dos::Read(png.tempFile, png.passRow, bytes, done);
  if (done < bytes) std::memset(png.passRow + done, 0, bytes - done);
  png.passCursor[pass] += bytes;
  PlacePixels(png.passRow, pixels, row, pass, Repeat());
}

// Adds the kept passes' pixels of image row y.
void CombineKeptPasses(uint32_t y, uint8_t* row) {
  for (int pass = 0; pass < png.keptPasses; ++pass) {
    const AdamPass& geometry = kAdamPasses[pass];
    if (PassEmpty(pass) || y < geometry.firstRow || (y - geometry.firstRow) % geometry.rowStep != 0) continue;
    ReadPassRow(pass, row);
  }
}

// Delivers the row in rowBuffer times rows (each a copy of the first),
// ending early when the output stage says stop. The copies come from the
// pass row, since a flush converts the delivered buffers in place.
void DeliverRepeated(uint32_t times) {
  const uint32_t bytes = uint32_t{output.sourceWidth} * imageInfo.bytesPerPixel;
  if (times > 1) std::memcpy(png.passRow, output.rowBuffer, bytes);
  for (uint32_t t = 0; t < times && !output.stopDecoding; ++t) {
    if (t > 0) std::memcpy(output.rowBuffer, png.passRow, bytes);
    DeliverPlacedRow();
  }
}

// The kept rows whose completing pass is empty, from the file alone.
void DeliverKeptRowsAlone() {
  const AdamPass& geometry = kAdamPasses[CompletingPass()];
  for (uint32_t y = geometry.firstRow; y < output.sourceHeight && !output.stopDecoding; y += geometry.rowStep) {
    CombineKeptPasses(y, output.rowBuffer);
    DeliverRepeated(Repeat());
  }
}

void BeginPass(int pass) {
  png.pass = pass;
  png.passRowIndex = 0;
  png.passRows = PassHeight(pass, output.sourceHeight);
  if (pass < png.keptPasses) png.passCursor[static_cast<size_t>(pass)] = png.tempSize;
  StartPngRows(PassWidth(pass, output.sourceWidth));
}

// Write errors are ignored.
void FlushWrites() {
  uint32_t done = 0;
  if (png.tempWriting && png.writeFill > 0) dos::Write(png.tempFile, png.writeBuffer, png.writeFill, done);
  png.writeFill = 0;
}

void ReopenForReading() {
  FlushWrites();
  if (!png.tempOpen) return;
  dos::Close(png.tempFile);
  png.tempWriting = false;
  png.tempOpen = dos::Open(png.tempName, dos::OpenMode::kRead, png.tempFile) == dos::kOk;
}

void NextPass() {
  int next = png.pass + 1;
  while (next < kPngPasses && PassEmpty(next)) ++next;
  if (png.pass < png.keptPasses && next >= png.keptPasses) {
    ReopenForReading();
    if (next != CompletingPass()) DeliverKeptRowsAlone();
  }
  if (next >= png.endPass) {
    png.pass = kPngPasses;
    output.stopDecoding = true;
    return;
  }
  BeginPass(next);
}

// Any end of the program while the file exists (a signal during the decode
// ends it through the exit procedures) deletes it, as the end of the decode
// does.
void DeleteTempFileAtExit() { EndPasses(); }

}  // namespace

uint32_t PassWidth(int pass, uint32_t width) {
  return Span(width, kAdamPasses[pass].firstColumn, kAdamPasses[pass].columnStep);
}

uint32_t PassHeight(int pass, uint32_t height) {
  return Span(height, kAdamPasses[pass].firstRow, kAdamPasses[pass].rowStep);
}

bool StartPasses() {
  const uint8_t mode = imageInfo.outputMode;
  output.nextRowNumber = 0;
  png.placesOwnNumbers = output.scalingOn;
  output.numberRows = output.scalingOn ? nullptr : NumberPngRows;
  png.keptPasses = mode == 0 ? 0 : mode == 6 ? 1 : 5;
  png.endPass = mode == 0 ? 1 : mode == 6 ? 3 : kPngPasses;
  png.imageRow = 0;
  png.tempSize = 0;
  png.writeFill = 0;
  png.passCursor.fill(0);
  png.tempOpen = png.tempWriting = false;
  png.tempName.clear();
  BeginPass(0);
  if (png.keptPasses == 0) return true;
  if (png.writeBuffer == nullptr) return false;
  const std::string name = common::TempDirectory() + kTempName;
  const dos::DosError error = dos::Create(name, 0, png.tempFile);
  if (error != dos::kOk) {
    imageInput.ioResult = error;
    return false;
  }
  png.tempName = name;
  png.tempOpen = png.tempWriting = true;
  platform::AddExitProcedure(DeleteTempFileAtExit);
  return true;
}

void EndPasses() {
  if (png.tempOpen) dos::Close(png.tempFile);
  png.tempOpen = png.tempWriting = false;
  if (!png.tempName.empty()) {
    dos::Delete(png.tempName);
    platform::RemoveExitProcedure(DeleteTempFileAtExit);
  }
  png.tempName.clear();
}

uint8_t* PassRowDestination() {
  return png.pass < png.keptPasses ? png.writeBuffer + png.writeFill : output.rowBuffer;
}

void PassRowDone() {
  const int pass = png.pass;
  const uint32_t y = kAdamPasses[pass].firstRow + png.passRowIndex * kAdamPasses[pass].rowStep;
  if (pass < png.keptPasses) {
    const uint32_t bytes = png.rowPixels * imageInfo.bytesPerPixel;
    png.writeFill += bytes;
    png.tempSize += bytes;
    // The buffer always has room for the widest pass row.
    if (png.writeFill + uint32_t{output.sourceWidth} * imageInfo.bytesPerPixel > png.writeCapacity) FlushWrites();
  } else if (png.keptPasses == 0) {
    // Preview mode 0: each pass-0 pixel stands for 8 x 8 pixels.
    PlacePixels(output.rowBuffer, png.rowPixels, output.rowBuffer, pass, 8);
    DeliverRepeated(8);
    png.imageRow += 8;
    if (png.imageRow >= output.sourceHeight) output.stopDecoding = true;
  } else if (pass == CompletingPass()) {
    PlacePixels(output.rowBuffer, png.rowPixels, output.rowBuffer, pass, Repeat());
    CombineKeptPasses(y, output.rowBuffer);
    DeliverRepeated(Repeat());
  } else {
    if (Repeat() > 1) PlacePixels(output.rowBuffer, png.rowPixels, output.rowBuffer, pass, Repeat());
    DeliverRepeated(Repeat());
  }
  if (++png.passRowIndex >= png.passRows) NextPass();
}

void NumberPngRows() {
  const uint8_t mode = imageInfo.outputMode;
  const int entries = mode == 0 ? 1 : mode == 6 ? 2 : kRowBuffers;
  const uint32_t limit = std::max<uint32_t>(mode == 6 ? output.shownHeight : output.sourceHeight, 1);
  for (int i = 0; i < entries; ++i) {
    const uint32_t r = output.nextRowNumber;
    output.rowNumbers[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min(r, limit - 1));
    uint32_t next = mode == 0 ? r + 1 : r + 2;
    if (mode != 0 && next >= limit) next = 1;
    output.nextRowNumber = static_cast<uint16_t>(next);
  }
}

void DeliverPlacedRow() {
  if (png.placesOwnNumbers && output.sourceHeight != 0) {
    const uint32_t r = output.nextRowNumber;
    const uint32_t shown = std::max<uint32_t>(output.shownHeight, 1);
    const uint32_t row = std::min(r * shown / output.sourceHeight, shown - 1);
    output.rowNumbers[output.rowCount % kRowBuffers] = static_cast<uint16_t>(row);
    uint32_t next = r + 2;
    if (next >= output.sourceHeight) next = 1;
    output.nextRowNumber = static_cast<uint16_t>(next);
  }
  NextRow();
}

}  // namespace viewer
