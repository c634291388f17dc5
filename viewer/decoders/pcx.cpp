// The PCX decoder. Every row is one line of bytes per line bytes for each
// plane, run-length coded; a run never carries over into the next row (its
// rest is dropped). The line is decoded into a scratch buffer and then laid
// out as the row: spread bits for the 1-bit planes, the 8-bit plane as it is,
// the three colour planes interleaved as blue, green, red.
#include "viewer/decoders/pcx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/packed_pixels.h"
#include "viewer/decoders/run_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint32_t kHeaderBytes = 128;
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kPaletteMarker = 12;
constexpr uint32_t kEndPaletteBytes = 769;  // the marker and 256 entries
constexpr uint8_t kRunFlag = 0xC0;

struct PcxState {
  FormatHandler previousHandler = NoFormat;
  uint32_t depth = 0;          // total bits per pixel: 1, 4, 8 or 24
  uint32_t planes = 0;
  uint32_t bytesPerLine = 0;   // per plane
  std::vector<uint8_t> line;   // one coded line of every plane, decoded
};
PcxState pcx;


bool PcxHandler() { return PcxProbe() || pcx.previousHandler(); }

// Only the four layouts with a row loop are taken; every other pairing of
// bits and planes has no defined image.
uint32_t DepthOf(uint8_t bits, uint8_t planes) {
  if (bits == 1 && planes == 1) return 1;
  if (bits == 1 && planes == 4) return 4;
  if (bits == 8 && planes == 1) return 8;
  if (bits == 8 && planes == 3) return 24;
  return 0;
}

void FreeLine() { pcx.line = std::vector<uint8_t>(); }

// Decodes one line of count data bytes into out; false when the data ended
// first (the rest of out is then zero).
bool DecodeLine(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    uint8_t code = 0;
    if (!TakeInputByte(code)) break;
    if (code < kRunFlag) {
      out[done++] = code;
      continue;
    }
    uint8_t value = 0;
    if (!TakeInputByte(value)) break;
    // A count of 0 gives no byte; a run past the line is cut.
    const uint32_t run = std::min<uint32_t>(code & 0x3F, count - done);
    std::memset(out + done, value, run);
    done += run;
  }
  if (done == count) return true;
  std::memset(out + done, 0, count - done);
  return false;
}

// Four 1-bit planes: bit p of each pixel comes from plane p.
void CombinePlanes(const uint8_t* planes, uint8_t* row, uint32_t bytesPerLine) {
  for (uint32_t column = 0; column < bytesPerLine; ++column) {
    const uint8_t b0 = planes[column], b1 = planes[bytesPerLine + column];
    const uint8_t b2 = planes[2 * bytesPerLine + column], b3 = planes[3 * bytesPerLine + column];
    uint8_t* pixels = row + 8 * column;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const uint32_t shift = 7 - bit;
      pixels[bit] = static_cast<uint8_t>(((b0 >> shift) & 1) | ((b1 >> shift) & 1) << 1 | ((b2 >> shift) & 1) << 2 |
                                         ((b3 >> shift) & 1) << 3);
    }
  }
}

// Red, green and blue planes to blue-green-red pixels.
void InterleavePlanes(const uint8_t* planes, uint8_t* row, uint32_t bytesPerLine) {
  const uint8_t* red = planes;
  const uint8_t* green = planes + bytesPerLine;
  const uint8_t* blue = planes + 2 * bytesPerLine;
  for (uint32_t column = 0; column < bytesPerLine; ++column) {
    row[3 * column + 0] = blue[column];
    row[3 * column + 1] = green[column];
    row[3 * column + 2] = red[column];
  }
}

}  // namespace

void PcxRegister() { pcx.previousHandler = RegisterFormat(PcxHandler); }

bool PcxProbe() {
  decodeSteps.beginDecode = BeginPcx;
  std::array<uint8_t, kHeaderBytes> header{};
  if (!SeekImageFile(0) || !ReadImageFile(header.data(), kHeaderBytes)) return false;
  const uint8_t version = header[1], bits = header[3], planes = header[65];
  if (header[0] != kManufacturer || !(version == 0 || version == 2 || version == 3 || version == 5) ||
      header[2] != 1)
    return false;
  const uint32_t depth = DepthOf(bits, planes);
  if (depth == 0) return false;
  const int32_t width = int32_t{LittleEndian16(&header[8])} - LittleEndian16(&header[4]) + 1;
  const int32_t height = int32_t{LittleEndian16(&header[10])} - LittleEndian16(&header[6]) + 1;
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  // Every pixel of a row must lie in the line: 8 per byte below 8 bits.
  const uint32_t bytesPerLine = LittleEndian16(&header[66]);
  const uint32_t pixelsPerLine = depth < 8 ? bytesPerLine * 8 : bytesPerLine;
  if (pixelsPerLine < static_cast<uint32_t>(width)) return false;

  imageInfo.width = static_cast<uint16_t>(width);
  imageInfo.height = static_cast<uint16_t>(height);
  imageInfo.bitsPerPixel = static_cast<uint8_t>(depth);
  imageInfo.bytesPerPixel = static_cast<uint8_t>((depth + 7) / 8);
  imageInfo.colourCode = static_cast<uint16_t>(depth == 24 ? kColourTruecolor24 : 1u << depth);
  imageInfo.rowsInOrder = true;
  imageInfo.decoderPlacesRows = false;
  imageInfo.formatVariant = 0;
  imageInfo.palette.fill(0);
  if (depth == 8) {
    if (imageInfo.fileSize < kHeaderBytes + kEndPaletteBytes) return false;
    uint8_t marker = 0;
    if (!SeekImageFile(imageInfo.fileSize - kEndPaletteBytes) || !ReadImageFile(&marker, 1) ||
        marker != kPaletteMarker || !ReadImageFile(imageInfo.palette.data(), 768) || !SeekImageFile(kHeaderBytes))
      return false;
  } else if (depth == 4) {
    std::memcpy(imageInfo.palette.data(), &header[16], 48);
  } else if (depth == 1) {
    // Monochrome is black and white whatever the header's palette says.
    std::memset(&imageInfo.palette[3], 255, 3);
  }
  imageInfo.isGrey = depth <= 8 && GreyPaletteTest();
  imageInfo.bytesPerRow = depth < 8 ? bytesPerLine * 8 : depth == 24 ? bytesPerLine * planes : bytesPerLine;
  imageInfo.formatCode = imageInfo.isGrey ? 4 : 132;
  pcx.depth = depth;
  pcx.planes = planes;
  pcx.bytesPerLine = bytesPerLine;
  return SeekImageFile(kHeaderBytes);
}

bool BeginPcx() {
  if (!SeekImageFile(kHeaderBytes) || !BeginOutput()) return false;
  decodeSteps.rowLoop = DecodePcx;
  // The planes of one line, laid out into the row afterwards; the 1-bit and
  // 8-bit lines are decoded into the row itself.
  if (pcx.depth == 4 || pcx.depth == 24) {
    pcx.line.assign(pcx.bytesPerLine * pcx.planes, 0);
    output.endHook = FreeLine;
  }
  imageInfo.formatLabel = (output.colourCountText + output.colourLetter + "  PCX").substr(0, 9);
  return true;
}

void DecodePcx() {
  const uint32_t lineBytes = pcx.bytesPerLine * pcx.planes;
  const bool throughLine = pcx.depth == 4 || pcx.depth == 24;
  if (throughLine && pcx.line.size() < lineBytes) return;
  do {
    uint8_t* row = output.rowBuffer;
    if (row == nullptr) break;
    uint8_t* line = throughLine ? pcx.line.data() : row;
    const bool complete = DecodeLine(line, lineBytes);
    switch (pcx.depth) {
      case 1: UnpackPixelsInPlace(row, pcx.bytesPerLine * 8, 1); break;
      case 4: CombinePlanes(line, row, pcx.bytesPerLine); break;
      case 24: InterleavePlanes(line, row, pcx.bytesPerLine); break;
      default: break;
    }
    NextRow();
    // Truncated data end the image after the row they broke off in.
    if (!complete) output.stopDecoding = true;
  } while (!output.stopDecoding);
}

}  // namespace viewer
