// The output stage. Rows flow like this: the begin routine of a format calls
// BeginOutput, which picks the display's pixel format and the converter and
// allocates eight row buffers; runDecode (RunRows) calls the decoder's
// rowLoop, which fills rowBuffer and calls NextRow after each row. NextRow
// drops rows when scaling and, after every eighth kept row, FlushRows numbers
// the group (numberRows), keeps only the chosen columns (ReduceColumns),
// converts it in place (convertRows) and hands it to the display (showRows).
// EndOutput frees everything BeginOutput and the decoder allocated.
#include "viewer/output/output_pipeline.h"

#include <algorithm>
#include <cstring>

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/converters.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/row_memory.h"

namespace viewer {

OutputState output;

namespace {

enum class SourceKind { kPalette, kHicolor, kTrue, kOther };

SourceKind KindOf(uint16_t colourCode) {
  if (colourCode <= 256) return SourceKind::kPalette;
  if (colourCode == kColourHicolor15) return SourceKind::kHicolor;
  if (colourCode == kColourTruecolor24 || colourCode == kColourTruecolor32) return SourceKind::kTrue;
  return SourceKind::kOther;
}

uint32_t SourcePixelBytes(SourceKind kind) {
  switch (kind) {
    case SourceKind::kPalette: return 1;
    case SourceKind::kHicolor: return 2;
    default: return imageInfo.colourCode == kColourTruecolor32 ? 4 : 3;
  }
}

// The converter and display description for one (outputMode, source) pair;
// false for the pairs the display cannot show.
bool ChooseConverter(uint8_t mode, SourceKind kind) {
  const bool palette = kind == SourceKind::kPalette, hicolor = kind == SourceKind::kHicolor;
  auto set = [](uint16_t colours, uint16_t bytes, StageProc convert) {
    output.displayColours = colours;
    output.outBytesPerPixel = bytes;
    output.convertRows = convert;
  };
  switch (mode) {
    case kOutputTruecolor:
      if (palette) set(280, 3, output.byteOrderBgr ? PaletteToBgr : PaletteToRgb);
      else if (hicolor) set(280, 3, output.byteOrderBgr ? HicolorToBgr : HicolorToRgb);
      else set(280, 3, output.byteOrderBgr ? TrueToBgr : TrueToRgb);
      return true;
    case kOutputHicolor:
      if (palette) return false;
      if (output.hicolor15)
        set(271, 2, hicolor ? KeepPixels : output.hicolorDither ? TrueToHicolor15Dither : TrueToHicolor15);
      else
        set(272, 2, hicolor ? Hicolor15To16 : output.hicolorDither ? TrueToHicolor16Dither : TrueToHicolor16);
      return true;
    case kOutputGrey256:
      if (palette) {
        MakeGreyPalette();
        set(256, 1, KeepPixels);
      } else {
        GreyRampPalette();
        set(256, 1, hicolor ? HicolorToGrey256 : TrueToGrey256);
      }
      return true;
    case kOutput256:
    case kOutputHq256: {
      if (palette) {
        set(256, 1, KeepPixels);
        return true;
      }
      const bool mapped = mode == kOutputHq256 && output.hqPaletteReady && HqMap();
      if (!mapped) Palette332();
      StageProc convert = mapped ? (hicolor ? HicolorToHq : TrueToHq) : (hicolor ? HicolorTo332 : TrueTo332);
      set(256, 1, convert);
      return true;
    }
    case kOutputGrey16: set(16, 1, palette ? PaletteToGrey16 : hicolor ? HicolorToGrey16 : TrueToGrey16); return true;
    case kOutputPreview8: set(16, 1, palette ? PaletteToPreview8 : hicolor ? HicolorToPreview8 : TrueToPreview8); return true;
    case kOutputPreview4: set(16, 1, palette ? PaletteToPreview4 : hicolor ? HicolorToPreview4 : TrueToPreview4); return true;
    case kOutput16Grey:
    case kOutput16Colour:
      // Only palettes of at most 16 colours are still in these modes here.
      if (!palette || imageInfo.colourCode > 16) return false;
      set(16, 1, KeepPixels);
      return true;
    default: return false;
  }
}

std::string ColourCountText(uint16_t colourCode) {
  if (colourCode <= 256) return std::to_string(colourCode);
  if (colourCode == kColourHicolor15) return "32K";
  if (colourCode == kColourTruecolor24 || colourCode == kColourTruecolor32) return "16M";
  return "???";
}

// Keeps the columns SetScaling chose, in place in every buffer. Positions
// never pass the source row, whatever the table holds.
void ReduceColumns() {
  const uint32_t pixelBytes = imageInfo.bytesPerPixel;
  const uint32_t rowEnd = static_cast<uint32_t>(output.sourceWidth) * pixelBytes;
  const size_t entries = output.columnTable.size();
  for (uint8_t* row : output.rowBuffers) {
    if (!row) continue;
    uint32_t s = 0, d = 0;
    for (uint32_t k = 0; k < imageInfo.width && s + pixelBytes <= rowEnd; ++k) {
      std::memmove(row + d, row + s, pixelBytes);
      d += pixelBytes;
      s += pixelBytes + (k < entries ? output.columnTable[k] : 0u);
    }
  }
}

}  // namespace

bool OutputInit(uint8_t* inputBuffer) {
  SetInputBuffer(inputBuffer);
  output.endHook = nullptr;
  return true;
}

void ClearPerFileOutputFlags() {
  output.scalingOn = false;
  output.hqPaletteReady = false;
  output.largeRows = false;
}

void SetScaling(uint16_t maxWidth, uint16_t maxHeight) {
  output.scalingOn = true;
  maxWidth = std::min(maxWidth, imageInfo.width);
  maxHeight = std::min(maxHeight, imageInfo.height);
  output.sourceWidth = imageInfo.width;
  output.sourceHeight = imageInfo.height;
  const uint32_t sw = output.sourceWidth, sh = output.sourceHeight;
  uint32_t width = 0, height = 0;
  if (sw != 0 && sh != 0) {
    // 320 x 200 is the one display whose pixels are not square (each 6/5 as
    // high as wide): widths are widened by 6/5 and heights kept in the same
    // proportion, so the picture keeps its shape both ways.
    if (maxWidth == 320 && maxHeight == 200) {
      width = (sw * 6 / 5) * maxHeight / sh;
      height = sh * maxWidth * 5 / (sw * 6);
    } else {
      width = sw * maxHeight / sh;
      height = sh * maxWidth / sw;
    }
    width = std::min<uint32_t>(width, maxWidth);
    height = std::min<uint32_t>(height, maxHeight);
    // A very flat or very narrow image still keeps one row and one column, so
    // that the row loop reaches its last kept row.
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
  }
  imageInfo.width = static_cast<uint16_t>(width);
  imageInfo.height = static_cast<uint16_t>(height);
  output.shownWidth = imageInfo.width;
  output.shownHeight = imageInfo.height;
  if (imageInfo.decoderPlacesRows) imageInfo.height = output.sourceHeight;

  output.columnTable.clear();
  uint32_t accumulator = width / 2, previous = 0;
  for (uint32_t i = 0; i < sw; ++i) {
    accumulator += width;
    if (accumulator > sw) {
      accumulator -= sw;
      const uint32_t distance = output.columnTable.empty() ? i : i - previous - 1;
      output.columnTable.push_back(static_cast<uint16_t>(distance * imageInfo.bytesPerPixel));
      previous = i;
    }
  }
  // Half the shown height, but at least 1: a single shown row would never be
  // reached from 0 (the last source row is kept).
  output.rowAccumulator = static_cast<uint16_t>(std::max(output.shownHeight / 2, 1));
}

bool BeginOutput() {
  if (!output.scalingOn) {
    output.sourceWidth = output.shownWidth = imageInfo.width;
    output.sourceHeight = output.shownHeight = imageInfo.height;
  }
  decodeSteps.runDecode = RunRows;
  interfaceColours.drawColour = 0;
  output.bandLast = 7;

  const uint16_t colourCode = imageInfo.colourCode;
  const SourceKind kind = KindOf(colourCode);
  uint8_t mode = imageInfo.outputMode;
  const bool knownMode = mode <= kOutput16Colour || mode == kOutputHq256;
  if (kind == SourceKind::kOther || !knownMode || (mode == kOutputHicolor && kind == SourceKind::kPalette)) return false;

  if (mode == kOutputHq256 && colourCode > 256 && !(output.hqPaletteReady && HqMap()))
    output.hqPaletteReady = BuildHqPalette(output.hqImageName);

  // A 16-colour display shows in 16 greys whatever has more than 16 colours;
  // the 8-bit image palette gives the greys before the grey palette replaces it.
  bool greyPaletteInstalled = false;
  const bool sixteen =
      mode == kOutputPreview8 || mode == kOutputGrey16 || (mode >= kOutputPreview4 && mode <= kOutput16Colour);
  if (sixteen) {
    if (mode <= kOutputPreview4 || colourCode > 16) {
      if (colourCode <= 256) MakeGreyIndex();
      Grey16Palette();
      greyPaletteInstalled = true;
      if (mode >= kOutput16Grey) mode = imageInfo.outputMode = kOutputGrey16;
    } else if (mode == kOutput16Grey) {
      MakeGreyPalette();
    }
  }
  if (!ChooseConverter(mode, kind)) return false;
  if (mode == kOutputPreview8) {
    output.bandLast = 0;
    output.shownWidth = static_cast<uint16_t>((imageInfo.width + 7u) / 8);
    output.shownHeight = static_cast<uint16_t>((imageInfo.height + 7u) / 8);
  } else if (mode == kOutputPreview4) {
    output.bandLast = 1;
    output.shownWidth = static_cast<uint16_t>((imageInfo.width + 3u) / 4);
    output.shownHeight = static_cast<uint16_t>((imageInfo.height + 3u) / 4);
  }

  output.colourLetter = imageInfo.isGrey ? 'g' : 'c';
  output.colourCountText = ColourCountText(colourCode);
  imageInfo.formatLabel = output.colourCountText + output.colourLetter;
  output.outBytesPerRow = static_cast<uint32_t>(output.sourceWidth) * output.outBytesPerPixel;

  // The image palette becomes the display palette when the display has room
  // for it; the 16-grey palette is already in display form.
  if (colourCode <= 256 && colourCode <= output.displayColours && output.displayColours <= 256 &&
      !greyPaletteInstalled)
    PaletteTo6Bit();

  // Each buffer holds a source row (at least the pixels the converters read)
  // and the converted row; rows the input buffer could not carry are refused.
  const uint32_t pixelBytes = std::max<uint32_t>(imageInfo.bytesPerPixel, SourcePixelBytes(kind));
  const uint32_t size = std::max({imageInfo.bytesPerRow, output.outBytesPerRow,
                                  static_cast<uint32_t>(output.sourceWidth) * pixelBytes, uint32_t{16}});
  output.rowBuffers.fill(nullptr);
  output.rowBuffer = nullptr;
  if (size > kMaxRowBytes) {
    EndOutput();
    return false;
  }
  output.rowBufferBytes = size;
  output.rowBuffersLarge = output.largeRows;
  for (uint8_t*& buffer : output.rowBuffers) {
    if (!(buffer = AllocateRow(size, output.rowBuffersLarge))) {
      EndOutput();
      return false;
    }
  }
  output.rowBuffer = output.rowBuffers[0];
  ResetInput();
  return true;
}

void RunRows() {
  output.stopDecoding = false;
  if (imageInfo.rowsInOrder) {
    output.nextRowNumber = 0;
    output.numberRows = NumberUp;
  } else {
    output.nextRowNumber = static_cast<uint16_t>(output.shownHeight - 1);
    output.numberRows = NumberDown;
  }
  output.rowBuffer = output.rowBuffers[0];
  output.rowCount = 0;
  output.rowColumn = 0;
  // Only the row loop's own reads count: a probe that refused the file may
  // have left a read past the end pending.
  TakeIoResult();
  if (decodeSteps.rowLoop) decodeSteps.rowLoop();
  if (output.rowCount % kRowBuffers != 0) FlushRows();
}

void NumberUp() {
  for (int i = 0; i <= std::min<int>(output.bandLast, kRowBuffers - 1); ++i)
    output.rowNumbers[static_cast<size_t>(i)] = output.nextRowNumber++;
}

void NumberDown() {
  for (int i = 0; i <= std::min<int>(output.bandLast, kRowBuffers - 1); ++i)
    output.rowNumbers[static_cast<size_t>(i)] = output.nextRowNumber--;
}

void NextRow() {
  output.rowColumn = 0;
  if (output.scalingOn && !imageInfo.decoderPlacesRows) {
    const uint32_t accumulator = uint32_t{output.rowAccumulator} + imageInfo.height;
    if (accumulator > output.sourceHeight) {
      output.rowAccumulator = static_cast<uint16_t>(accumulator - output.sourceHeight);
    } else {
      // A dropped row: the same buffer is filled again.
      output.rowAccumulator = static_cast<uint16_t>(accumulator);
      output.rowBuffer = output.rowBuffers[output.rowCount % kRowBuffers];
      return;
    }
  }
  ++output.rowCount;
  output.rowBuffer = output.rowBuffers[output.rowCount % kRowBuffers];
  if (output.rowCount % kRowBuffers == 0) FlushRows();
  if (output.rowCount >= imageInfo.height) {
    if (output.scalingOn && imageInfo.decoderPlacesRows)
      output.stopDecoding = output.stopDecoding || output.rowCount >= output.sourceHeight;
    else
      output.stopDecoding = true;
  }
}

void FlushRows() {
  if (output.numberRows) output.numberRows();
  if (output.scalingOn) ReduceColumns();
  if (output.convertRows) output.convertRows();
  uint16_t n = static_cast<uint16_t>((output.rowCount + kRowBuffers - 1) % kRowBuffers);
  if (output.bandLast < 7) n = output.bandLast == 0 ? 0 : static_cast<uint16_t>(n / 4);
  if (output.showRows && !output.showRows(n)) output.stopDecoding = true;
}

void ReadRows() { ReadRowsThen(nullptr); }

void ReadRowsThen(void (*eachRow)(uint8_t* row)) {
  // BeginOutput refuses rows longer than the input buffer, so the count fits.
  const auto count = static_cast<uint16_t>(imageInfo.bytesPerRow);
  // The rows end with the data, so that a short file with a huge header
  // costs no more than the rows it holds.
  do {
    if (output.rowBuffer) {
      ReadBytes(output.rowBuffer, count);
      if (eachRow) eachRow(output.rowBuffer);
    }
    if (InputEnded()) {
      output.stopDecoding = true;
      break;
    }
    NextRow();
  } while (!output.stopDecoding);
}

bool EndOutput() {
  // The hook is taken out before it runs, so a decoder's memory is freed once.
  if (StageProc hook = output.endHook) {
    output.endHook = nullptr;
    hook();
  }
  for (int i = kRowBuffers - 1; i >= 0; --i) {
    uint8_t*& buffer = output.rowBuffers[static_cast<size_t>(i)];
    FreeRow(buffer, output.rowBuffersLarge);
    buffer = nullptr;
  }
  output.rowBuffer = nullptr;
  if (HqMap()) {
    FreeHqMap();
    output.hqPaletteReady = false;
  }
  return true;
}

}  // namespace viewer
