// The PNG decoder. The probe checks the signature and the header chunk,
// walks the chunks up to the first IDAT (PLTE, tRNS and bKGD are kept,
// private ancillary chunks skipped, every CRC compared) and checks the zlib
// header; it leaves the file behind that header. BeginPng prepares the
// output stage and the decoder's memory; RunPng runs the inflater with
// FeedIdat as its input and a sink that cuts the output into rows, undoes
// their filters, converts them and hands them on (straight to the output
// stage, or through the Adam7 passes of png_interlace).
#include "viewer/decoders/png.h"

#include <algorithm>
#include <cstring>

#include "platform/checksum.h"
#include "platform/dos/conventional_memory.h"
#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/inflate.h"
#include "viewer/decoders/png_interlace.h"
#include "viewer/decoders/png_rows.h"
#include "viewer/decoders/png_state.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

PngState png;

namespace {

namespace dos = platform::dos;

constexpr uint8_t kSignature[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
constexpr uint16_t kStopInflate = 100;
constexpr uint32_t kTempWriteBytes = 32768;

uint32_t ChunkType(const char* name) { return BigEndian32(reinterpret_cast<const uint8_t*>(name)); }

// Reads a chunk's data (count bytes, into destination or, when null, in
// pieces into the input buffer's memory) and its CRC; true when the CRC
// over the type and the data matches.
bool ReadChunkChecked(const uint8_t* type, uint32_t count, uint8_t* destination) {
  uint32_t crc = platform::Crc32(type, 4);
  if (destination != nullptr) {
    if (!ReadImageFile(destination, count)) return false;
    crc = platform::Crc32(destination, count, crc);
  } else {
    uint8_t* scratch = imageInput.inputBuffer;
    if (scratch == nullptr) return false;
    while (count > 0) {
      const uint32_t piece = std::min(count, kInputBufferBytes);
      if (!ReadImageFile(scratch, piece)) return false;
      crc = platform::Crc32(scratch, piece, crc);
      count -= piece;
    }
  }
  uint8_t stored[4];
  return ReadImageFile(stored, 4) && BigEndian32(stored) == crc;
}

// The colour types and depths the decoder takes, with their filter distance.
bool DescribeColourType(uint8_t type, uint8_t depth) {
  const bool wide = depth == 16;
  switch (type) {
    case 0:
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false;
      imageInfo.bytesPerPixel = 1;
      imageInfo.colourCode = wide ? 256 : static_cast<uint16_t>(1u << depth);
      imageInfo.bitsPerPixel = wide ? 8 : depth;
      png.filterDistance = (depth + 7u) / 8;
      return true;
    case 3:
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
      imageInfo.bytesPerPixel = 1;
      imageInfo.colourCode = static_cast<uint16_t>(1u << depth);
      imageInfo.bitsPerPixel = depth;
      png.filterDistance = 1;
      return true;
    case 2:
    case 4:
    case 6:
      if (depth != 8 && depth != 16) return false;
      imageInfo.bytesPerPixel = type == 4 ? 1 : 3;
      imageInfo.colourCode = type == 4 ? 256 : kColourTruecolor24;
      imageInfo.bitsPerPixel = type == 4 ? 8 : 24;
      png.filterDistance = (type == 2 ? 3u : type == 4 ? 2u : 4u) * (wide ? 2 : 1);
      return true;
    default:
      return false;
  }
}

uint32_t RawRowBytes(uint32_t pixels) {
  if (png.colourType == 0 || png.colourType == 3) return (pixels * png.bitDepth + 7) / 8;
  return pixels * png.filterDistance;
}

// A zlib header the inflater can follow: deflate with a window of at most
// 32 KB, a valid check value and no preset dictionary (RFC 1950).
bool ZlibHeaderUsable(uint8_t cmf, uint8_t flg) {
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256u + flg) % 31 == 0 && (flg & 0x20) == 0;
}

// The two zlib header bytes at the start of the IDAT data, which may run on
// into the following chunks.
bool ReadZlibHeader(uint32_t idatLength, uint8_t header[2]) {
  uint32_t remaining = idatLength;
  for (int got = 0; got < 2;) {
    while (remaining == 0) {
      uint8_t trailer[12];
      if (!ReadImageFile(trailer, 12)) return false;
      remaining = BigEndian32(trailer + 4);
    }
    const uint32_t take = std::min<uint32_t>(remaining, 2 - got);
    if (!ReadImageFile(header + got, take)) return false;
    got += static_cast<int>(take);
    remaining -= take;
  }
  png.chunkRemaining = remaining;
  return true;
}

// tRNS on a palette: each entry is blended over the background entry in
// index order; on grey images of up to 8 bits the transparent grey level
// becomes the background's.
void ApplyTransparency() {
  if (png.transparencyLength == 0) return;
  if (png.colourType == 3) {
    uint8_t* palette = imageInfo.palette.data();
    const uint8_t* background = palette + 3 * png.background[0];
    for (uint32_t i = 0; i < png.transparencyLength; ++i) {
      const uint32_t a = png.transparency[i];
      for (int c = 0; c < 3; ++c)
        palette[3 * i + c] = static_cast<uint8_t>((palette[3 * i + c] * a + background[c] * (255 - a)) >> 8);
    }
  } else if (png.colourType == 0 && png.bitDepth <= 8) {
    const uint32_t step = 255 / (imageInfo.colourCode - 1u);
    std::memset(&imageInfo.palette[3 * png.transparency[1]], static_cast<int>(png.background[1] * step & 0xFF), 3);
  }
}

// The chunks between the header and the first IDAT; false refuses.
bool WalkChunks() {
  bool havePalette = false;
  for (;;) {
    uint8_t head[8];
    if (!ReadImageFile(head, 8)) return false;
    const uint32_t length = BigEndian32(head);
    const uint32_t type = BigEndian32(head + 4);
    if (type == ChunkType("IDAT")) {
      if (png.colourType == 3 && !havePalette) return false;
      uint8_t zlib[2];
      return ReadZlibHeader(length, zlib) && ZlibHeaderUsable(zlib[0], zlib[1]);
    }
    if (type == ChunkType("PLTE")) {
      if (length < 3 || length > 768 || length % 3 != 0) return false;
      if (!ReadChunkChecked(head + 4, length, imageInfo.palette.data())) return false;
      havePalette = true;
      if (png.colourType == 3) {
        imageInfo.colourCode = static_cast<uint16_t>(length / 3);
        imageInfo.isGrey = GreyPaletteTest();
      }
    } else if (type == ChunkType("tRNS")) {
      if (length < 1 || length > 256) return false;
      png.transparency.fill(255);
      if (!ReadChunkChecked(head + 4, length, png.transparency.data())) return false;
      png.transparencyLength = static_cast<uint16_t>(length);
    } else if (type == ChunkType("bKGD")) {
      if (length < 1 || length > 6) return false;
      png.background.fill(0);
      if (!ReadChunkChecked(head + 4, length, png.background.data())) return false;
    } else if (head[4] & 0x20) {
      if (!ReadChunkChecked(head + 4, length, nullptr)) return false;
    } else {
      return false;  // a critical chunk the decoder does not know
    }
  }
}

bool PngHandler() { return PngProbe() || png.previousHandler(); }

void SwapRows() { std::swap(png.currentRow, png.previousRow); }

// A complete raw row is unfiltered in currentRow: convert it to where it
// goes and make it the previous row.
void ConvertRow(uint8_t* destination) {
  const PngPixelFormat format{png.colourType, png.bitDepth, png.background.data()};
  ConvertPngRow(format, png.currentRow, destination, png.rowPixels);
  SwapRows();
}

// Cuts the inflater's output into rows: a row wholly inside the piece is
// unfiltered straight from the inflater's buffer, a row split between
// pieces is gathered in currentRow first.
uint16_t TakeRows(const uint8_t* window, uint32_t count, bool interlaced) {
  uint32_t pos = 0;
  while (pos < count) {
    if (output.stopDecoding || png.pass >= png.endPass) return kStopInflate;
    const uint32_t need = png.rawRowBytes + 1;
    if (png.rowFilled == 0 && count - pos >= need) {
      UnfilterRow(window[pos], window + pos + 1, png.currentRow, png.previousRow, png.rawRowBytes,
                  png.filterDistance);
      pos += need;
    } else {
      if (png.rowFilled == 0) {
        png.filterType = window[pos++];
        png.rowFilled = 1;
        continue;
      }
      const uint32_t take = std::min(need - png.rowFilled, count - pos);
      std::memcpy(png.currentRow + png.rowFilled - 1, window + pos, take);
      pos += take;
      png.rowFilled += take;
      if (png.rowFilled < need) break;
      UnfilterRow(png.filterType, png.currentRow, png.currentRow, png.previousRow, png.rawRowBytes,
                  png.filterDistance);
    }
    png.rowFilled = 0;
    if (interlaced) {
      ConvertRow(PassRowDestination());
      PassRowDone();
    } else {
      ConvertRow(output.rowBuffer);
      NextRow();
    }
  }
  return 0;
}

uint16_t SinkRows(const uint8_t* bytes, uint32_t count) { return TakeRows(bytes, count, false); }
// Interlaced images: the kept passes, combined rows (full size and preview
// mode 6) or pass 0 alone (preview mode 0); png_interlace tells them apart.
uint16_t SinkPasses(const uint8_t* bytes, uint32_t count) { return TakeRows(bytes, count, true); }

// The inflater's input: the IDAT data in the input buffer, chunk by chunk.
// The chunks after the first IDAT are not examined; their data all count as
// compressed data, and their CRCs are not compared.
uint16_t FeedIdat() {
  imageInput.inputPos = inflate.inputEnd;
  while (png.chunkRemaining == 0) {
    uint8_t trailer[12];  // the CRC, the next chunk's length and type
    ReadBytes(trailer, sizeof trailer);
    if (TakeIoResult() != 0) return kStopInflate;
    png.chunkRemaining = BigEndian32(trailer + 4);
  }
  if (imageInput.inputPos >= imageInput.inputFill) {
    RefillInput();
    if (TakeIoResult() != 0) return kStopInflate;
  }
  // At the end of the file the range would stay empty and the inflater ask
  // again for ever; the data the inflater wants are not there.
  if (imageInput.inputPos >= imageInput.inputFill) {
    imageInput.readPastEnd = true;
    return kStopInflate;
  }
  const uint32_t count = std::min(imageInput.inputFill - imageInput.inputPos, png.chunkRemaining);
  inflate.input = imageInput.inputBuffer;
  inflate.inputPos = imageInput.inputPos;
  inflate.inputEnd = imageInput.inputPos + count;
  png.chunkRemaining -= count;
  return 0;
}

}  // namespace

void StartPngRows(uint32_t pixels) {
  png.rowPixels = pixels;
  png.rawRowBytes = RawRowBytes(pixels);
  png.rowFilled = 0;
  if (png.previousRow != nullptr) std::memset(png.previousRow, 0, png.rawRowBytes);
}

void PngRegister() {
  png.previousHandler = RegisterFormat(PngHandler);
  png.rowBlock = nullptr;
  png.windowBlock = nullptr;
  png.writeBuffer = nullptr;
  png.currentRow = png.previousRow = png.passRow = nullptr;
}

bool PngProbe() {
  decodeSteps.beginDecode = BeginPng;
  if (!SeekImageFile(0)) return false;
  uint8_t header[16];
  if (!ReadImageFile(header, sizeof header) || std::memcmp(header, kSignature, sizeof header) != 0) return false;
  uint8_t ihdr[13];
  if (!ReadChunkChecked(header + 12, sizeof ihdr, ihdr)) return false;
  const uint32_t width = BigEndian32(ihdr), height = BigEndian32(ihdr + 4);
  const uint8_t depth = ihdr[8], type = ihdr[9];
  if (ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1) return false;
  // The image description holds 16-bit sizes; an empty image has no rows.
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;

  const uint32_t fileSize = imageInfo.fileSize;
  const uint8_t outputMode = imageInfo.outputMode;
  imageInfo = ImageInfo{};
  imageInfo.fileSize = fileSize;
  imageInfo.outputMode = outputMode;
  png.bitDepth = depth;
  png.colourType = type;
  png.interlaced = ihdr[12] == 1;
  if (!DescribeColourType(type, depth)) return false;
  imageInfo.width = static_cast<uint16_t>(width);
  imageInfo.height = static_cast<uint16_t>(height);
  imageInfo.rowsInOrder = !png.interlaced;
  imageInfo.decoderPlacesRows = png.interlaced;
  imageInfo.bytesPerRow = RawRowBytes(width) + png.filterDistance;
  if (imageInfo.bytesPerRow > kMaxRowBytes) return false;
  imageInfo.isGrey = type == 0 || type == 4;

  png.transparency.fill(255);
  png.transparencyLength = 0;
  png.background.fill(0);
  png.chunkRemaining = 0;
  if (!WalkChunks()) return false;

  if (type == 0 || type == 4) FillGreyPalette(imageInfo.colourCode);
  imageInfo.formatCode = imageInfo.isGrey ? 9 : 137;
  ApplyTransparency();
  return true;
}

bool BeginPng() {
  if (!BeginOutput()) return false;
  decodeSteps.rowLoop = RunPng;
  imageInfo.formatLabel = (output.colourCountText + output.colourLetter + " PNG").substr(0, 9);

  png.rowCapacity = imageInfo.bytesPerRow;
  const uint32_t rowBytes = kPngRowLead + png.rowCapacity;
  const uint32_t passBytes = std::max<uint32_t>(uint32_t{output.sourceWidth} * imageInfo.bytesPerPixel, 16);
  png.rowBlock = static_cast<uint8_t*>(dos::AllocateBytes(2 * rowBytes + passBytes));
  png.windowBlock = static_cast<uint8_t*>(dos::AllocateBytes(kInflateBufferBytes));
  // Interlaced images outside the smallest preview write their kept passes.
  png.writeCapacity = std::max(kTempWriteBytes, passBytes);
  if (png.interlaced && imageInfo.outputMode != 0)
    png.writeBuffer = static_cast<uint8_t*>(dos::AllocateBytes(png.writeCapacity));
  if (png.rowBlock == nullptr || png.windowBlock == nullptr ||
      (png.interlaced && imageInfo.outputMode != 0 && png.writeBuffer == nullptr)) {
    FreePngBuffers();
    return false;
  }
  std::memset(png.rowBlock, 0, 2 * rowBytes);
  png.currentRow = png.rowBlock + kPngRowLead;
  png.previousRow = png.rowBlock + rowBytes + kPngRowLead;
  png.passRow = png.rowBlock + 2 * rowBytes;
  output.endHook = FreePngBuffers;
  return true;
}

void RunPng() {
  inflate.inflateBuffer = png.windowBlock;
  inflate.inflateFeed = FeedIdat;
  inflate.input = imageInput.inputBuffer;
  inflate.inputPos = inflate.inputEnd = imageInput.inputPos;
  png.pass = 0;
  png.endPass = kPngPasses;
  bool ready = true;
  if (png.interlaced) {
    inflate.inflateSink = SinkPasses;
    ready = StartPasses();
  } else {
    inflate.inflateSink = SinkRows;
    StartPngRows(output.sourceWidth);
  }
  if (ready && inflate.inflateBuffer != nullptr && inflate.input != nullptr) Inflate();
  if (png.interlaced) EndPasses();
  // Rows the data did not fill are delivered as their buffers are; the count
  // only guards against a stage that never says stop.
  for (uint32_t guard = 0; !output.stopDecoding && guard < 4u * 65536; ++guard) {
    if (png.interlaced)
      DeliverPlacedRow();
    else
      NextRow();
  }
}

void FreePngBuffers() {
  EndPasses();
  if (png.rowBlock != nullptr) dos::FreeBytes(png.rowBlock);
  if (png.windowBlock != nullptr) dos::FreeBytes(png.windowBlock);
  if (png.writeBuffer != nullptr) dos::FreeBytes(png.writeBuffer);
  png.rowBlock = png.windowBlock = png.writeBuffer = nullptr;
  png.currentRow = png.previousRow = png.passRow = nullptr;
}

}  // namespace viewer
