// The IFF decoder. The probe walks the chunks of the form (big-endian lengths,
// odd lengths padded by one byte) up to BODY and leaves the file there.
//
// An ILBM image row is one row per plane, plane 1 (the lowest bit) first,
// each plane row word-aligned: 2 * ceil(width / 16) bytes. Up to 8 planes
// build one palette index per pixel; 24 planes build red from planes 1-8,
// green from 9-16 and blue from 17-24, delivered blue, green, red. A PBM body
// holds the pixels as bytes.
//
// The row loops stop when the data have run out; a compressed row never
// writes past its plane row or pixel row.
#include "viewer/decoders/iff.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/packed_pixels.h"
#include "viewer/decoders/run_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint32_t kMaxCmapBytes = 768;
constexpr uint32_t kBmhdBytes = 20;
constexpr uint8_t kTruePlanes = 24;
constexpr uint8_t kMaskPlane = 1;       // masking value: a mask plane follows the colour planes
constexpr uint32_t kMaxPlaneRowBytes = 8192;  // 2 * ceil(65535 / 16)

struct IffState {
  FormatHandler previousHandler = NoFormat;
  bool pbm = false;
  bool compressed = false;
  uint8_t planes = 0;
  uint32_t bodyOffset = 0;
  std::array<uint8_t, kMaxPlaneRowBytes> planeRow{};
};
IffState iff;


bool IffHandler() { return IffProbe() || iff.previousHandler(); }

// One plane row into palette indices: plane 1 sets each pixel to its bit,
// a later plane adds its bit at its place.
void SpreadIndexPlane(uint8_t* row, uint32_t width, unsigned plane) {
  const uint8_t* bytes = iff.planeRow.data();
  const uint32_t whole = width / 8;
  for (uint32_t i = 0; i < whole; ++i) {
    uint64_t pixels = kPackedSpread.depth1[bytes[i]] << plane;
    if (plane != 0) {
      uint64_t old;
      std::memcpy(&old, row + 8 * i, 8);
      pixels |= old;
    }
    std::memcpy(row + 8 * i, &pixels, 8);
  }
  for (uint32_t x = whole * 8; x < width; ++x) {
    const uint8_t bit = static_cast<uint8_t>((bytes[x / 8] >> (7 - x % 8)) & 1);
    row[x] = static_cast<uint8_t>((plane != 0 ? row[x] : 0) | bit << plane);
  }
}

// One plane row of a 24-plane image into its component of the blue, green,
// red pixels; plane 1 also clears green and blue.
void SpreadTruePlane(uint8_t* row, uint32_t width, unsigned plane) {
  const uint8_t* bytes = iff.planeRow.data();
  const unsigned component = 2 - plane / 8;  // red, green, blue at offsets 2, 1, 0
  const unsigned shift = plane % 8;
  for (uint32_t x = 0; x < width; ++x) {
    const uint8_t bit = static_cast<uint8_t>((bytes[x / 8] >> (7 - x % 8)) & 1);
    uint8_t* pixel = row + 3 * x;
    if (plane == 0) {
      pixel[0] = pixel[1] = 0;
      pixel[2] = bit;
    } else {
      pixel[component] = static_cast<uint8_t>(pixel[component] | bit << shift);
    }
  }
}

// Reads count bytes of a row, unpacking them when the body is compressed.
bool ReadRowBytes(uint8_t* destination, uint32_t count) {
  if (iff.compressed) return UnpackByteRun1(destination, count);
  ReadBytes(destination, static_cast<uint16_t>(count));
  return !InputEnded();
}

}  // namespace

void IffRegister() { iff.previousHandler = RegisterFormat(IffHandler); }

bool UnpackByteRun1(uint8_t* destination, uint32_t count) {
  uint32_t filled = 0;
  while (filled < count) {
    uint8_t control = 0;
    if (!TakeInputByte(control)) return false;
    if (control == 128) continue;
    const uint32_t room = count - filled;
    if (control < 128) {
      // A literal run; what runs past the row is skipped.
      const uint32_t n = control + 1u;
      const uint32_t kept = std::min(n, room);
      if (TakeInputBytes(destination + filled, kept) != kept || SkipInputBytes(n - kept) != n - kept) return false;
      filled += kept;
    } else {
      const uint32_t kept = std::min(257u - control, room);
      uint8_t value = 0;
      if (!TakeInputByte(value)) return false;
      std::memset(destination + filled, value, kept);
      filled += kept;
    }
  }
  return true;
}

bool IffProbe() {
  decodeSteps.beginDecode = BeginIff;
  uint8_t form[12];
  if (!SeekImageFile(0) || !ReadImageFile(form, sizeof form)) return false;
  if (std::memcmp(form, "FORM", 4) != 0) return false;
  const bool pbm = std::memcmp(form + 8, "PBM ", 4) == 0;
  if (!pbm && std::memcmp(form + 8, "ILBM", 4) != 0) return false;

  bool haveHeader = false, havePalette = false;
  uint8_t bmhd[kBmhdBytes] = {};
  uint64_t position = sizeof form;
  for (;;) {
    uint8_t chunk[8];
    if (position > imageInfo.fileSize || !SeekImageFile(static_cast<uint32_t>(position)) ||
        !ReadImageFile(chunk, sizeof chunk))
      return false;
    const uint32_t length = BigEndian32(chunk + 4);
    position += sizeof chunk;
    if (std::memcmp(chunk, "BMHD", 4) == 0) {
      if (length != kBmhdBytes || !ReadImageFile(bmhd, kBmhdBytes)) return false;
      const uint8_t planes = bmhd[8];
      // No planes, or a mask plane inside every row, give no defined image.
      if (planes == 0 || (planes > 8 && planes != kTruePlanes)) return false;
      if (bmhd[9] == kMaskPlane || bmhd[10] >= 2) return false;
      if (BigEndian16(bmhd) == 0 || BigEndian16(bmhd + 2) == 0) return false;
      haveHeader = true;
    } else if (std::memcmp(chunk, "CMAP", 4) == 0) {
      if (length > kMaxCmapBytes) return false;
      imageInfo.palette.fill(0);
      if (!ReadImageFile(imageInfo.palette.data(), length)) return false;
      havePalette = true;
    } else if (std::memcmp(chunk, "BODY", 4) == 0) {
      if (!haveHeader) return false;
      const uint8_t planes = bmhd[8];
      if (!havePalette && planes != kTruePlanes) return false;
      iff.pbm = pbm;
      iff.compressed = bmhd[10] == 1;
      iff.planes = planes;
      iff.bodyOffset = static_cast<uint32_t>(position);
      imageInfo.width = BigEndian16(bmhd);
      imageInfo.height = BigEndian16(bmhd + 2);
      imageInfo.bitsPerPixel = planes;
      imageInfo.bytesPerPixel = static_cast<uint8_t>((planes + 7) / 8);
      imageInfo.rowsInOrder = true;
      imageInfo.decoderPlacesRows = false;
      const uint32_t pixelRowBytes = uint32_t{imageInfo.width} * imageInfo.bytesPerPixel;
      if (planes == kTruePlanes) {
        imageInfo.colourCode = kColourTruecolor24;
        imageInfo.isGrey = false;
        imageInfo.bytesPerRow = pixelRowBytes;
      } else {
        imageInfo.colourCode = static_cast<uint16_t>(1u << planes);
        imageInfo.isGrey = GreyPaletteTest();
        // The delivered row is one byte per pixel, whatever the plane bytes.
        imageInfo.bytesPerRow = (imageInfo.width + 7u) / 8u * planes;
        if (imageInfo.bytesPerRow < pixelRowBytes) imageInfo.bytesPerRow = pixelRowBytes;
      }
      imageInfo.formatCode = imageInfo.isGrey ? 5 : 133;
      imageInfo.formatVariant = pbm ? 1 : 0;
      return true;
    }
    position += uint64_t{length} + (length & 1);
  }
}

bool BeginIff() {
  if (!SeekImageFile(iff.bodyOffset)) return false;
  if (!BeginOutput()) return false;
  decodeSteps.rowLoop = iff.pbm ? DecodePbmBody : DecodeIlbmBody;
  imageInfo.formatLabel =
      (output.colourCountText + output.colourLetter + (iff.pbm ? " DP2e" : " ILBM")).substr(0, 9);
  return true;
}

void DecodeIlbmBody() {
  const uint32_t width = output.sourceWidth;
  const uint32_t planeRowBytes = 2 * ((width + 15) / 16);
  const bool truePlanes = iff.planes == kTruePlanes;
  while (!output.stopDecoding) {
    for (unsigned plane = 0; plane < iff.planes; ++plane) {
      if (!ReadRowBytes(iff.planeRow.data(), planeRowBytes)) {
        output.stopDecoding = true;
        return;
      }
      if (truePlanes)
        SpreadTruePlane(output.rowBuffer, width, plane);
      else
        SpreadIndexPlane(output.rowBuffer, width, plane);
    }
    NextRow();
  }
}

void DecodePbmBody() {
  const uint32_t rowBytes = uint32_t{output.sourceWidth} * imageInfo.bytesPerPixel;
  while (!output.stopDecoding) {
    if (!ReadRowBytes(output.rowBuffer, rowBytes)) {
      output.stopDecoding = true;
      return;
    }
    NextRow();
  }
}

}  // namespace viewer
