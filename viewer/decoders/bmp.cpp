// The BMP decoder. The probe walks an OS/2 bitmap array to its last element,
// reads the core (12-byte) or Windows information header and the colour
// table, and leaves the file at the pixel data; the begin routine picks the
// row loop of the variant. Rows are bottom-up, so the output stage numbers
// them from the last row upwards.
//
// Run-length rows place pixels at output.rowColumn; pixels at or beyond the
// row width are dropped, and the column never grows past the width, so a
// long run or delta cannot leave the row buffer.
#include "viewer/decoders/bmp.h"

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

enum BmpVariant : uint8_t {
  kVariantWindows = 0,
  kVariantWindowsRle = 1,
  kVariantOs2 = 2,
  kVariantArray = 3,
};
constexpr char kVariantLetters[] = {'w', 'c', 'o', 'a'};

enum BmpCompression : uint32_t { kNoCompression = 0, kRle8 = 1, kRle4 = 2 };

constexpr uint32_t kFirstReadBytes = 26;  // file header and the first 12 bytes of the information header
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kArrayHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;  // the part of a longer header that is read

struct BmpState {
  FormatHandler previousHandler = NoFormat;
  uint32_t compression = kNoCompression;
  uint32_t pixelOffset = 0;
};
BmpState bmp;


bool BmpHandler() { return BmpProbe() || bmp.previousHandler(); }

bool IsType(const uint8_t* header, char second) { return header[0] == 'B' && header[1] == second; }

// Follows a bitmap array to the "BM" header of its last element; header holds
// the first 26 bytes read at offset 0 and ends with those of the bitmap.
// Returns false on a read error, an unknown type or a next-element offset that
// does not lead past the element just read (so a chain can never loop).
bool FindBitmap(uint8_t* header, uint32_t& bitmapStart, uint8_t& variant) {
  uint64_t elementStart = 0;
  while (!IsType(header, 'M')) {
    if (!IsType(header, 'A')) return false;
    variant = kVariantArray;
    const uint32_t next = LittleEndian32(header + 6);
    if (next != 0) {
      // Offsets count from the start of the file, as the array format defines
      // them; for the first element both readings agree.
      if (next < elementStart + kFirstReadBytes) return false;
      elementStart = next;
      if (!SeekImageFile(next) || !ReadImageFile(header, kFirstReadBytes)) return false;
    } else {
      // The last element: its bitmap follows the 14-byte array header.
      std::memmove(header, header + kArrayHeaderBytes, kFirstReadBytes - kArrayHeaderBytes);
      if (!ReadImageFile(header + (kFirstReadBytes - kArrayHeaderBytes), kArrayHeaderBytes)) return false;
      elementStart += kArrayHeaderBytes;
    }
  }
  if (elementStart > UINT32_MAX - kFileHeaderBytes) return false;
  bitmapStart = static_cast<uint32_t>(elementStart);
  return true;
}

bool SupportedBits(uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24; }

// The colour table: blue, green, red (and a fourth byte in Windows bitmaps).
bool ReadColourTable(uint64_t offset, uint32_t entryBytes) {
  std::array<uint8_t, 256 * 4> table{};
  const uint32_t entries = imageInfo.colourCode;
  if (offset > UINT32_MAX || !SeekImageFile(static_cast<uint32_t>(offset)) ||
      !ReadImageFile(table.data(), entries * entryBytes))
    return false;
  imageInfo.palette.fill(0);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* entry = &table[i * entryBytes];
    imageInfo.palette[i * 3 + 0] = entry[2];
    imageInfo.palette[i * 3 + 1] = entry[1];
    imageInfo.palette[i * 3 + 2] = entry[0];
  }
  return true;
}

// ---- Run-length rows ----

// Moves the column on, never past the row width.
void AdvanceColumn(uint32_t count) {
  output.rowColumn = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{output.rowColumn} + count, output.sourceWidth));
}

// Writes count pixels at the column (the pixels left of the width only) and
// moves the column on. pixel(k) gives the k-th pixel.
template <class PixelOf>
void PlacePixels(uint32_t count, PixelOf pixel) {
  const uint32_t column = output.rowColumn, width = output.sourceWidth;
  const uint32_t kept = column < width ? std::min(count, width - column) : 0;
  uint8_t* row = output.rowBuffer;
  if (row != nullptr)
    for (uint32_t k = 0; k < kept; ++k) row[column + k] = pixel(k);
  AdvanceColumn(count);
}

// An absolute run of count pixels: one byte each (8 bits) or two pixels per
// byte, high nibble first (4 bits); the data are padded to a whole word.
bool AbsoluteRun(uint32_t count, bool fourBits) {
  std::array<uint8_t, 256> data{};
  const uint32_t bytes = fourBits ? (count + 1) / 2 : count;
  const uint32_t padded = bytes + (bytes & 1);
  if (TakeInputBytes(data.data(), padded) != padded) return false;
  if (fourBits)
    PlacePixels(count, [&](uint32_t k) { return static_cast<uint8_t>(k & 1 ? data[k / 2] & 0x0F : data[k / 2] >> 4); });
  else
    PlacePixels(count, [&](uint32_t k) { return data[k]; });
  return true;
}

// A delta: dx columns on and dy rows up; the row changes stop as soon as the
// output stage says the image is complete.
bool Delta() {
  uint8_t dx = 0, dy = 0;
  if (!TakeInputByte(dx) || !TakeInputByte(dy)) return false;
  if (dy == 0) {
    AdvanceColumn(dx);
    return true;
  }
  const uint32_t column = uint32_t{output.rowColumn} + dx;
  for (uint32_t i = 0; i < dy && !output.stopDecoding; ++i) NextRow();
  output.rowColumn = 0;
  AdvanceColumn(column);
  return true;
}

// The end of the bitmap or of the data: the row in progress is kept when it
// got pixels (a full row has had its NextRow already).
void EndDecoding() {
  if (output.rowColumn > 0 && !output.stopDecoding) NextRow();
  output.stopDecoding = true;
}

// One code; false when the data ended inside it.
bool RunCode(uint8_t n, uint8_t v, bool fourBits) {
  if (n > 0) {
    if (fourBits)
      PlacePixels(n, [v](uint32_t k) { return static_cast<uint8_t>(k & 1 ? v & 0x0F : v >> 4); });
    else
      PlacePixels(n, [v](uint32_t) { return v; });
    return true;
  }
  switch (v) {
    case 0:  // end of line
      AdvanceColumn(output.sourceWidth);
      return true;
    case 1:  // end of bitmap: a row in progress is the last one delivered
      EndDecoding();
      return true;
    case 2: return Delta();
    default: return AbsoluteRun(v, fourBits);
  }
}

void DecodeRle(bool fourBits) {
  uint8_t n = 0, v = 0;
  if (!TakeInputByte(n) || !TakeInputByte(v)) return EndDecoding();
  while (!output.stopDecoding) {
    if (!RunCode(n, v, fourBits)) return EndDecoding();
    if (output.stopDecoding) return;
    if (!TakeInputByte(n) || !TakeInputByte(v)) return EndDecoding();
    // A full row changes once, whether or not an end-of-line code follows.
    if (output.rowColumn >= output.sourceWidth && !(n == 0 && v == 0)) NextRow();
  }
}

}  // namespace

void BmpRegister() { bmp.previousHandler = RegisterFormat(BmpHandler); }

bool BmpProbe() {
  decodeSteps.beginDecode = BeginBmp;
  std::array<uint8_t, kFirstReadBytes> header{};
  if (!SeekImageFile(0) || !ReadImageFile(header.data(), kFirstReadBytes)) return false;
  uint8_t variant = kVariantOs2;
  uint32_t bitmapStart = 0;
  if (!FindBitmap(header.data(), bitmapStart, variant)) return false;

  const uint8_t* info = header.data() + kFileHeaderBytes;
  const uint32_t headerSize = LittleEndian32(info);
  uint32_t width = 0, height = 0, planes = 0, bits = 0, coloursUsed = 0;
  bmp.compression = kNoCompression;
  if (headerSize == kCoreHeaderBytes) {
    width = LittleEndian16(info + 4);
    height = LittleEndian16(info + 6);
    planes = LittleEndian16(info + 8);
    bits = LittleEndian16(info + 10);
    if (planes != 1 || !SupportedBits(bits)) return false;
  } else {
    if (headerSize < kCoreHeaderBytes) return false;
    // Fields a short header does not have read as 0.
    std::array<uint8_t, kInfoHeaderBytes> windows{};
    std::memcpy(windows.data(), info, kCoreHeaderBytes);
    const uint32_t rest = std::min(headerSize, kInfoHeaderBytes) - kCoreHeaderBytes;
    if (!ReadImageFile(windows.data() + kCoreHeaderBytes, rest)) return false;
    width = LittleEndian16(&windows[4]);
    height = LittleEndian16(&windows[8]);
    planes = LittleEndian16(&windows[12]);
    bits = LittleEndian16(&windows[14]);
    bmp.compression = LittleEndian32(&windows[16]);
    coloursUsed = LittleEndian32(&windows[32]);
    if (planes != 1 || bmp.compression > kRle4 || !SupportedBits(bits)) return false;
    if ((bmp.compression == kRle8 && bits != 8) || (bmp.compression == kRle4 && bits != 4)) return false;
    if (bits <= 8 && coloursUsed > 256) return false;
    variant = bmp.compression == kNoCompression ? kVariantWindows : kVariantWindowsRle;
  }
  if (width == 0 || height == 0) return false;

  imageInfo.width = static_cast<uint16_t>(width);
  imageInfo.height = static_cast<uint16_t>(height);
  imageInfo.bitsPerPixel = static_cast<uint8_t>(bits);
  imageInfo.bytesPerPixel = static_cast<uint8_t>((bits + 7) / 8);
  imageInfo.rowsInOrder = false;
  imageInfo.decoderPlacesRows = false;
  imageInfo.formatVariant = variant;
  if (bits <= 8) {
    imageInfo.colourCode = static_cast<uint16_t>(coloursUsed != 0 ? coloursUsed : 1u << bits);
    const uint32_t entryBytes = variant >= kVariantOs2 ? 3 : 4;
    if (!ReadColourTable(uint64_t{bitmapStart} + kFileHeaderBytes + headerSize, entryBytes)) return false;
    imageInfo.isGrey = GreyPaletteTest();
  } else {
    imageInfo.colourCode = kColourTruecolor24;
    imageInfo.isGrey = false;
  }
  const uint32_t dataBytes = bits >= 8 ? width * imageInfo.bytesPerPixel : (width * bits + 7) / 8;
  imageInfo.bytesPerRow = (dataBytes + 3) & ~3u;
  bmp.pixelOffset = LittleEndian32(header.data() + 10);
  if (!SeekImageFile(bmp.pixelOffset)) return false;
  imageInfo.formatCode = imageInfo.isGrey ? 3 : 131;
  return true;
}

bool BeginBmp() {
  if (!SeekImageFile(bmp.pixelOffset) || !BeginOutput()) return false;
  if (imageInfo.formatVariant == kVariantWindowsRle)
    decodeSteps.rowLoop = bmp.compression == kRle8 ? DecodeRle8 : DecodeRle4;
  else
    decodeSteps.rowLoop = imageInfo.bitsPerPixel < 8 ? ReadLowBitRows : ReadRows;
  const std::string label = output.colourCountText + output.colourLetter + " " +
                            kVariantLetters[imageInfo.formatVariant & 3] + "BMP";
  imageInfo.formatLabel = label.substr(0, 9);
  return true;
}

// The packed row (with its padding) is read into the row buffer, which
// holds at least both the packed row and one byte per pixel.
void ReadLowBitRows() {
  ReadRowsThen([](uint8_t* row) { UnpackPixelsInPlace(row, output.sourceWidth, imageInfo.bitsPerPixel); });
}

void DecodeRle8() { DecodeRle(false); }
void DecodeRle4() { DecodeRle(true); }

}  // namespace viewer
