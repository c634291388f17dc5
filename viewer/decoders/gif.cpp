// The GIF decoder's place in the format chain. GifRegister installs
// GifHandler; GifProbe reads everything in front of the first image's data
// and installs BeginGif, which installs RunGif as the run routine and
// DecodeGifLzw as the row loop.
//
// Interlaced images arrive in four passes (rows 0, 8, 16 ...; 4, 12 ...;
// 2, 6 ...; 1, 3 ...), so the decoder numbers their rows itself: at full size
// in that order, in the previews so that the first pass (one eighth) or the
// first two passes (one quarter) fill the preview's rows, and when scaled by
// writing each row's scaled destination before handing it on.
#include "viewer/decoders/gif.h"

#include <cstring>

#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/gif_lzw.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/converters.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint8_t kImageSeparator = 0x2C;     // ','
constexpr uint8_t kExtensionIntroducer = 0x21;  // '!'
constexpr uint8_t kTablePresent = 0x80;
constexpr uint8_t kInterlaced = 0x40;
constexpr uint32_t kScreenDescriptorBytes = 13;
constexpr uint32_t kImageDescriptorBytes = 9;
constexpr uint8_t kGreyFormat = 0, kColourFormat = 128;
constexpr uint16_t kNoRow = 0xFFFF;  // beyond every shown row

struct GifState {
  FormatHandler previousHandler = NoFormat;
  uint8_t minimumCodeSize = 0;  // of the first image's LZW data
};
GifState gif;

bool GifHandler() { return GifProbe() || gif.previousHandler(); }


bool ReadAt(uint32_t& position, void* destination, uint32_t count) {
  position += count;
  return ReadImageFile(destination, count);
}

// Reads a colour table of the given size code into the palette and describes
// the pixels by it.
bool ReadColourTable(uint32_t& position, uint8_t sizeCode) {
  imageInfo.bitsPerPixel = static_cast<uint8_t>(sizeCode + 1);
  imageInfo.colourCode = static_cast<uint16_t>(2u << sizeCode);
  return ReadAt(position, imageInfo.palette.data(), 3u * imageInfo.colourCode);
}

// Skips the sub-blocks of an extension after its label.
bool SkipSubBlocks(uint32_t& position) {
  for (;;) {
    uint8_t length = 0;
    if (!ReadAt(position, &length, 1)) return false;
    if (length == 0) return true;
    position += length;
    if (!SeekImageFile(position)) return false;
  }
}

uint16_t Saturated(uint32_t row) { return row < kNoRow ? static_cast<uint16_t>(row) : kNoRow; }

// The row after r in the interlace order of an image of the given height;
// the height itself (or more) when r was the last.
uint32_t NextInterlacedRow(uint32_t r, uint32_t height) {
  constexpr uint32_t kPassStart[4] = {0, 4, 2, 1};
  constexpr uint32_t kPassStep[4] = {8, 8, 4, 2};
  unsigned pass = r % 8 == 0 ? 0 : r % 4 == 0 ? 1 : r % 2 == 0 ? 2 : 3;
  uint32_t next = r + kPassStep[pass];
  // A pass that would begin at or below the last row is skipped.
  while (next >= height) {
    if (++pass == 4) return next;
    next = kPassStart[pass];
  }
  return next;
}

// The destination of the row after r: consecutive in the one-eighth preview
// (the first pass is the preview), the even and then the odd rows in the
// one-quarter preview (the first two passes), else the interlace order.
uint16_t NextPlacedRow(uint16_t r) {
  switch (imageInfo.outputMode) {
    case 0: return Saturated(r + 1u);
    case 6: return r % 2 == 0 && r + 2u >= output.shownHeight ? 1 : Saturated(r + 2u);
    default: return Saturated(NextInterlacedRow(r, output.sourceHeight));
  }
}

// numberRows of an interlaced image that is not scaled.
void NumberInterlacedRows() {
  for (uint16_t& number : output.rowNumbers) {
    number = output.nextRowNumber;
    output.nextRowNumber = NextPlacedRow(number);
  }
}

// The end of each row of an interlaced, scaled image: every source row is
// delivered and goes to its scaled destination.
void PlaceScaledRow() {
  const uint32_t r = output.nextRowNumber;
  const uint32_t shown = output.sourceHeight == 0 ? 0 : r * output.shownHeight / output.sourceHeight;
  output.rowNumbers[output.rowCount % kRowBuffers] = Saturated(shown);
  output.nextRowNumber = Saturated(NextInterlacedRow(r, output.sourceHeight));
  NextRow();
}

}  // namespace

void GifRegister() { gif.previousHandler = RegisterFormat(GifHandler); }

bool GifProbe() {
  decodeSteps.beginDecode = BeginGif;
  imageInput.ioResult = 0;
  uint32_t position = 0;
  uint8_t screen[kScreenDescriptorBytes];
  if (!SeekImageFile(0) || !ReadAt(position, screen, sizeof screen)) return false;
  if (std::memcmp(screen, "GIF87a", 6) != 0 && std::memcmp(screen, "GIF89a", 6) != 0) return false;

  // Without any colour table the palette is black.
  imageInfo.palette.fill(0);
  const uint8_t screenFlags = screen[10];
  imageInfo.bitsPerPixel = static_cast<uint8_t>((screenFlags & 7) + 1);
  imageInfo.colourCode = static_cast<uint16_t>(2u << (screenFlags & 7));
  imageInfo.bytesPerPixel = 1;
  if ((screenFlags & kTablePresent) && !ReadColourTable(position, screenFlags & 7)) return false;

  // Extensions in front of the first image are skipped; anything else ends
  // the search without an image.
  for (;;) {
    uint8_t introducer = 0;
    if (!ReadAt(position, &introducer, 1)) return false;
    if (introducer == kImageSeparator) break;
    uint8_t label = 0;
    if (introducer != kExtensionIntroducer || !ReadAt(position, &label, 1) || !SkipSubBlocks(position)) return false;
  }

  uint8_t descriptor[kImageDescriptorBytes];
  if (!ReadAt(position, descriptor, sizeof descriptor)) return false;
  const uint16_t width = LittleEndian16(descriptor + 4), height = LittleEndian16(descriptor + 6);
  const uint8_t imageFlags = descriptor[8];
  // An image without rows or columns has nothing to show.
  if (width == 0 || height == 0) return false;
  const bool interlaced = (imageFlags & kInterlaced) != 0;
  imageInfo.rowsInOrder = !interlaced;
  imageInfo.decoderPlacesRows = interlaced;
  if ((imageFlags & kTablePresent) && !ReadColourTable(position, imageFlags & 7)) return false;

  uint8_t minimumCodeSize = 0;
  if (!ReadAt(position, &minimumCodeSize, 1)) return false;
  // Code size 0 describes no palette image, and above 11 the codes would
  // not fit the decoder's 4096-entry table.
  if (minimumCodeSize == 0 || minimumCodeSize > kGifMaxMinimumCodeSize) return false;
  gif.minimumCodeSize = minimumCodeSize;
  if ((1u << minimumCodeSize) < imageInfo.colourCode) imageInfo.colourCode = static_cast<uint16_t>(1u << minimumCodeSize);

  imageInfo.width = width;
  imageInfo.bytesPerRow = width;
  imageInfo.height = height;
  imageInfo.isGrey = GreyPaletteTest();
  imageInfo.formatCode = imageInfo.isGrey ? kGreyFormat : kColourFormat;
  imageInfo.formatVariant = 0;
  return true;
}

bool BeginGif() {
  if (!BeginOutput()) return false;
  decodeSteps.runDecode = RunGif;
  decodeSteps.rowLoop = DecodeGifLzw;
  const bool interlaced = !imageInfo.rowsInOrder;
  // An interlaced preview reduces every row it gets and places it itself.
  if (interlaced && (imageInfo.outputMode == 0 || imageInfo.outputMode == 6)) {
    output.convertRows = imageInfo.outputMode == 0 ? PaletteToPlacedPreview8 : PaletteToPlacedPreview4;
    output.bandLast = kRowBuffers - 1;
  }
  const std::string label = output.colourCountText + output.colourLetter + ' ' + (interlaced ? 'i' : ' ') + "GIF";
  imageInfo.formatLabel = label.substr(0, 9);
  return true;
}

void RunGif() {
  output.stopDecoding = false;
  output.nextRowNumber = 0;
  if (imageInfo.rowsInOrder)
    output.numberRows = NumberUp;
  else
    output.numberRows = output.scalingOn ? nullptr : NumberInterlacedRows;
  output.rowBuffer = output.rowBuffers[0];
  output.rowCount = 0;
  output.rowColumn = 0;
  DecodeGifLzw();
  if (output.rowCount % kRowBuffers != 0) FlushRows();
}

void DecodeGifLzw() {
  const bool placeEachRow = !imageInfo.rowsInOrder && output.scalingOn;
  DecodeLzwStream(gif.minimumCodeSize, placeEachRow ? PlaceScaledRow : NextRow);
}

}  // namespace viewer
