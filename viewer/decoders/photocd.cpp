// The PhotoCD decoder. PcdRegister puts PcdHandler into the chain; PcdProbe
// checks the signature and installs BeginPcd, which picks one of the three
// stored images by the width the image is to be shown at and installs
// DecodePcdRows, or DecodePcdPreview for a preview of the whole image.
//
// A stored image is a run of row pairs: two luma rows of w bytes, then the
// chroma rows C1 and C2 of w / 2 bytes, one chroma sample per 2x2 pixels.
// The rows are written in the pixel layout the probe described: blue, green,
// red for truecolor, the clamped luma alone for grey.
#include "viewer/decoders/photocd.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint32_t kSignatureOffset = 2048;
constexpr char kSignature[8] = {'P', 'C', 'D', '_', 'I', 'P', 'I', '\0'};
constexpr uint8_t kFormatPhotoCd = 8, kColourFormat = 128;

struct StoredImage {
  uint32_t offset;
  uint16_t width, height;
};
constexpr StoredImage kBase16 = {8192, 192, 128};
constexpr StoredImage kBase4 = {47104, 384, 256};
constexpr StoredImage kBase = {196608, 768, 512};
constexpr uint32_t kMaxPairBytes = 3 * 768;  // two luma rows and two chroma rows
// In the preview, each Base/16 sample stands for 4 x 4 pixels of the image.
constexpr uint32_t kPreviewFactor = 4;

// ---- Conversion tables ----

// round(factor / 10000 x (v - centre)), halves upwards, for every sample v.
constexpr std::array<int16_t, 256> MakeTable(int32_t factor, int32_t centre) {
  std::array<int16_t, 256> table{};
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t scaled = factor * (v - centre) + 5000;
    // Division rounding towards minus infinity.
    const int32_t quotient = scaled / 10000 - (scaled % 10000 < 0 ? 1 : 0);
    table[static_cast<size_t>(v)] = static_cast<int16_t>(quotient);
  }
  return table;
}
constexpr std::array<int16_t, 256> kLuma = MakeTable(13584, 0);
constexpr std::array<int16_t, 256> kRedFromC2 = MakeTable(18215, 137);
constexpr std::array<int16_t, 256> kGreenFromC2 = MakeTable(9271, 137);
constexpr std::array<int16_t, 256> kGreenFromC1 = MakeTable(4303, 156);
constexpr std::array<int16_t, 256> kBlueFromC1 = MakeTable(22179, 156);

inline uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

struct PcdState {
  FormatHandler previousHandler = NoFormat;
  uint16_t storedWidth = kBase.width;  // w of the stored image being read
  std::array<uint8_t, kMaxPairBytes> pair{};
  // The colour contributions of each chroma position of the pair.
  std::array<int16_t, kBase.width / 2> red{}, green{}, blue{};
};
PcdState pcd;

bool PcdHandler() { return PcdProbe() || pcd.previousHandler(); }

bool IsPreview(uint8_t mode) { return mode == 0 || mode == 6; }

// One row pair of the stored image; false when the file ends before it.
bool ReadPair(uint32_t bytes) {
  ReadBytes(pcd.pair.data(), static_cast<uint16_t>(bytes));
  if (!InputEnded()) return true;
  TakeIoResult();
  output.stopDecoding = true;
  return false;
}

// Hands over the row just written; false when decoding is to stop.
bool RowDone() {
  NextRow();
  return !output.stopDecoding;
}

void WriteColourRow(const uint8_t* luma, uint32_t width) {
  uint8_t* row = output.rowBuffer;
  for (uint32_t x = 0; x < width; ++x, row += 3) {
    const int32_t y = kLuma[luma[x]];
    const uint32_t c = x / 2;
    row[0] = Clamp(y + pcd.blue[c]);
    row[1] = Clamp(y - pcd.green[c]);
    row[2] = Clamp(y + pcd.red[c]);
  }
}

// The clamped luma of each sample, `repeat` pixels wide, in the layout of
// the image (three equal bytes for truecolor).
void WriteGreyRow(const uint8_t* luma, uint32_t samples, uint32_t repeat) {
  uint8_t* row = output.rowBuffer;
  const uint32_t pixelBytes = imageInfo.bytesPerPixel;
  for (uint32_t x = 0; x < samples; ++x) {
    const uint8_t grey = Clamp(kLuma[luma[x]]);
    std::memset(row, grey, repeat * pixelBytes);
    row += repeat * pixelBytes;
  }
}

void WriteRow(const uint8_t* luma, uint32_t width) {
  if (imageInfo.bytesPerPixel == 3 && !imageInfo.isGrey)
    WriteColourRow(luma, width);
  else
    WriteGreyRow(luma, width, 1);
}

// Each row pair of the stored image gives two rows of the image.
void DecodePcdRows() {
  const uint32_t w = pcd.storedWidth;
  do {
    if (!ReadPair(3 * w)) return;
    const uint8_t* c1 = pcd.pair.data() + 2 * w;
    const uint8_t* c2 = c1 + w / 2;
    // Each chroma sample's contribution serves the 2x2 pixels it covers.
    for (uint32_t c = 0; c < w / 2; ++c) {
      pcd.red[c] = kRedFromC2[c2[c]];
      pcd.green[c] = static_cast<int16_t>(kGreenFromC1[c1[c]] + kGreenFromC2[c2[c]]);
      pcd.blue[c] = kBlueFromC1[c1[c]];
    }
    // The second row goes in after NextRow, so it lands in whichever buffer
    // the output stage offers next, also when the first row was dropped.
    WriteRow(pcd.pair.data(), w);
    if (!RowDone()) return;
    WriteRow(pcd.pair.data() + w, w);
    if (!RowDone()) return;
  } while (!output.stopDecoding);
}

// The whole 768x512 image from the Base/16 luma: each row pair stands for 8
// rows, the first luma row for the upper four, the second for the lower four
// (the preview converters use group positions 0 and 4).
void DecodePcdPreview() {
  const uint32_t w = kBase16.width;
  do {
    if (!ReadPair(3 * w)) return;
    for (uint32_t k = 0; k < 2 * kPreviewFactor; ++k) {
      WriteGreyRow(pcd.pair.data() + (k < kPreviewFactor ? 0 : w), w, kPreviewFactor);
      if (!RowDone()) return;
    }
  } while (!output.stopDecoding);
}

}  // namespace

void PcdRegister() { pcd.previousHandler = RegisterFormat(PcdHandler); }

bool PcdProbe() {
  decodeSteps.beginDecode = BeginPcd;
  char signature[sizeof kSignature];
  if (!SeekImageFile(kSignatureOffset) || !ReadImageFile(signature, sizeof signature)) return false;
  if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) return false;
  imageInfo.width = kBase.width;
  imageInfo.height = kBase.height;
  imageInfo.rowsInOrder = true;
  imageInfo.decoderPlacesRows = false;
  if (IsPreview(imageInfo.outputMode)) {
    imageInfo.bitsPerPixel = 8;
    imageInfo.bytesPerPixel = 1;
    imageInfo.isGrey = true;
    imageInfo.colourCode = 256;
    FillGreyPalette();
    imageInfo.formatCode = kFormatPhotoCd;
  } else {
    imageInfo.bitsPerPixel = 24;
    imageInfo.bytesPerPixel = 3;
    imageInfo.isGrey = false;
    imageInfo.colourCode = kColourTruecolor24;
    imageInfo.formatCode = kFormatPhotoCd + kColourFormat;
  }
  imageInfo.formatVariant = 0;
  imageInfo.bytesPerRow = uint32_t{imageInfo.width} * imageInfo.bytesPerPixel;
  return true;
}

bool BeginPcd() {
  const bool preview = IsPreview(imageInfo.outputMode);
  // The width to be shown at: the scaled width when the output stage scales.
  const uint16_t shown = imageInfo.width;
  const bool wholePreview = preview && shown == kBase.width;
  const StoredImage& stored = shown == kBase16.width || wholePreview ? kBase16
                              : shown == kBase4.width                ? kBase4
                                                                     : kBase;
  if (!SeekImageFile(stored.offset)) return false;
  pcd.storedWidth = stored.width;
  if (stored.width != kBase.width && !wholePreview) {
    // The smaller stored image already has the shown size: its rows go to
    // the output stage as they are, without scaling.
    output.scalingOn = false;
    imageInfo.width = stored.width;
    imageInfo.height = stored.height;
    imageInfo.bytesPerRow = uint32_t{stored.width} * imageInfo.bytesPerPixel;
  }
  if (!BeginOutput()) return false;
  decodeSteps.rowLoop = wholePreview ? DecodePcdPreview : DecodePcdRows;
  imageInfo.formatLabel = " PhotoCD ";
  return true;
}

}  // namespace viewer
