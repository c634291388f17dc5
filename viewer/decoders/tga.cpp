// The Targa decoder. The header carries no signature, so the probe accepts
// only consistent combinations of map type, image type, map entry size and
// pixel depth, and only those that give a defined image: a colour-mapped image
// needs 8-bit indices and a map of 2 to 256 entries, a true-colour image 15,
// 16, 24 or 32 bits, a greyscale image 8 bits.
//
// Pixels are delivered as stored (indices, little-endian 15-bit words,
// blue-green-red, blue-green-red-alpha); the output stage converts them and
// drops the alpha byte. Descriptor bit 5 clear means the first row in the
// file is the bottom row, which the output stage numbers downwards.
//
// Run-length packets may cross row ends. Both row loops stop as soon as the
// data have run out or the last row is delivered, so a short file or a run
// past the last row never costs more than the bytes it has.
#include "viewer/decoders/tga.h"

#include <cstring>

#include "viewer/decoders/byte_order.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint8_t kDescriptorTopDown = 0x20;
constexpr uint8_t kRleTypes = 8;  // types 9 to 11 are 1 to 3 plus 8

enum TgaKind : uint8_t { kColourMapped = 1, kTrueColour = 2, kGreyscale = 3 };

struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t mapType = 0;
  uint8_t imageType = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntrySize = 0;
  uint16_t width = 0, height = 0;
  uint8_t depth = 0;
  uint8_t descriptor = 0;
};

struct TgaState {
  FormatHandler previousHandler = NoFormat;
  uint8_t imageType = 0;
  uint32_t dataOffset = 0;  // first pixel byte
};
TgaState tga;


TgaHeader ParseHeader(const uint8_t* bytes) {
  TgaHeader h;
  h.idLength = bytes[0];
  h.mapType = bytes[1];
  h.imageType = bytes[2];
  h.mapLength = LittleEndian16(bytes + 5);
  h.mapEntrySize = bytes[7];
  h.width = LittleEndian16(bytes + 12);
  h.height = LittleEndian16(bytes + 14);
  h.depth = bytes[16];
  h.descriptor = bytes[17];
  return h;
}

bool KnownImageType(uint8_t type) { return (type >= 1 && type <= 3) || (type >= 9 && type <= 11); }

bool ReadableEntrySize(uint8_t size) { return size == 15 || size == 16 || size == 24 || size == 32; }

// The header rules of the format.
bool HeaderConsistent(const TgaHeader& h) {
  if (h.mapType > 1 || !KnownImageType(h.imageType)) return false;
  if (h.mapType == 1 && h.mapEntrySize != 0 && !ReadableEntrySize(h.mapEntrySize)) return false;
  return h.mapLength <= 256 && h.depth >= 8 && h.depth <= 32;
}

// The combinations that give a defined image.
bool ImageDefined(const TgaHeader& h) {
  if (h.width == 0 || h.height == 0) return false;
  switch (h.imageType & 7) {
    case kColourMapped: return h.mapType == 1 && h.mapLength >= 2 && h.depth == 8;
    case kTrueColour: return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    default: return h.depth == 8;
  }
}

// Map entries into the palette: 15/16-bit words (red in bits 10-14) widened
// by a shift of 3, blue-green-red triples, or quadruples with a fourth byte
// that is ignored.
void ConvertColourMap(const uint8_t* map, uint16_t entries, uint8_t entrySize) {
  imageInfo.palette.fill(0);
  const unsigned entryBytes = (entrySize + 7u) / 8u;
  for (unsigned i = 0; i < entries; ++i) {
    const uint8_t* entry = map + i * entryBytes;
    uint8_t* rgb = &imageInfo.palette[i * 3];
    if (entryBytes == 2) {
      const uint16_t w = LittleEndian16(entry);
      rgb[0] = static_cast<uint8_t>((w & 0x7C00) >> 7);
      rgb[1] = static_cast<uint8_t>((w & 0x03E0) >> 2);
      rgb[2] = static_cast<uint8_t>((w * 8) & 0xFF);
    } else {
      rgb[0] = entry[2];
      rgb[1] = entry[1];
      rgb[2] = entry[0];
    }
  }
}

bool TgaHandler() { return TgaProbe() || tga.previousHandler(); }

// Writes count copies of one pixel: the filled part is copied onto the rest, so a
// run costs a few block copies.
void FillPixels(uint8_t* at, const uint8_t* value, uint32_t pixelBytes, uint32_t count) {
  if (pixelBytes == 1) {
    std::memset(at, value[0], count);
    return;
  }
  const uint32_t total = count * pixelBytes;
  std::memcpy(at, value, pixelBytes);
  for (uint32_t filled = pixelBytes; filled < total;) {
    const uint32_t chunk = filled < total - filled ? filled : total - filled;
    std::memcpy(at + filled, at, chunk);
    filled += chunk;
  }
}

}  // namespace

void TgaRegister() { tga.previousHandler = RegisterFormat(TgaHandler); }

bool TgaProbe() {
  decodeSteps.beginDecode = BeginTga;
  uint8_t bytes[kHeaderBytes];
  if (!SeekImageFile(0) || !ReadImageFile(bytes, kHeaderBytes)) return false;
  const TgaHeader h = ParseHeader(bytes);
  if (!HeaderConsistent(h) || !ImageDefined(h)) return false;
  if (h.idLength != 0 && !SeekImageFile(kHeaderBytes + h.idLength)) return false;

  imageInfo.rowsInOrder = (h.descriptor & kDescriptorTopDown) != 0;
  imageInfo.decoderPlacesRows = false;
  imageInfo.width = h.width;
  imageInfo.height = h.height;
  imageInfo.bitsPerPixel = h.depth;
  imageInfo.bytesPerPixel = static_cast<uint8_t>((h.depth + 7) / 8);
  imageInfo.bytesPerRow = uint32_t{h.width} * imageInfo.bytesPerPixel;

  uint32_t dataOffset = kHeaderBytes + h.idLength;
  if (h.mapType == 1) {
    // Read for every image type, so that the pixels are found behind it.
    if (!ReadableEntrySize(h.mapEntrySize)) return false;
    uint8_t map[256 * 4];
    const uint32_t mapBytes = (h.mapEntrySize + 7u) / 8u * h.mapLength;
    if (!ReadImageFile(map, mapBytes)) return false;
    ConvertColourMap(map, h.mapLength, h.mapEntrySize);
    dataOffset += mapBytes;
  }

  switch (h.imageType & 7) {
    case kColourMapped:
      imageInfo.colourCode = h.mapLength;
      imageInfo.isGrey = GreyPaletteTest();
      break;
    case kTrueColour:
      imageInfo.isGrey = false;
      imageInfo.colourCode = h.depth == 16 ? kColourHicolor15 : static_cast<uint16_t>(256 + h.depth);
      break;
    default:
      imageInfo.isGrey = true;
      imageInfo.colourCode = 256;
      FillGreyPalette();
      break;
  }
  imageInfo.formatCode = imageInfo.isGrey ? 2 : 130;
  imageInfo.formatVariant = h.imageType;
  tga.imageType = h.imageType;
  tga.dataOffset = dataOffset;
  return true;
}

bool BeginTga() {
  // The file may have moved since the probe (another probe, a palette file).
  if (!SeekImageFile(tga.dataOffset)) return false;
  if (!BeginOutput()) return false;
  const bool compressed = tga.imageType > kRleTypes;
  decodeSteps.rowLoop = compressed ? DecodeTgaRle : ReadRows;
  const std::string compression = compressed ? "c" : " ";
  if ((tga.imageType & 7) == kGreyscale)
    imageInfo.formatLabel = "grey " + compression + "TGA";
  else
    imageInfo.formatLabel = (output.colourCountText + output.colourLetter + " " + compression + "TGA").substr(0, 9);
  return true;
}

void DecodeTgaRle() {
  const uint32_t pixelBytes = imageInfo.bytesPerPixel;
  const uint32_t rowWidth = output.sourceWidth;
  const uint32_t longestPacket = 1 + 128 * pixelBytes;
  uint8_t packet[1 + 128 * 4];
  ImageInput& in = imageInput;
  while (!output.stopDecoding) {
    // A packet wholly in the buffer is used where it lies; otherwise it is
    // read with ReadBytes, which refills the buffer.
    const uint8_t* pixels = nullptr;
    uint8_t header = 0;
    if (in.inputPos + longestPacket <= in.inputFill) {
      header = in.inputBuffer[in.inputPos];
      pixels = in.inputBuffer + in.inputPos + 1;
      in.inputPos += 1 + (header >= 128 ? 1 : header + 1u) * pixelBytes;
    } else {
      ReadBytes(&header, 1);
      ReadBytes(packet, static_cast<uint16_t>((header >= 128 ? 1 : header + 1u) * pixelBytes));
      if (InputEnded()) break;
      pixels = packet;
    }
    const bool run = header >= 128;
    uint32_t n = run ? header - 127u : header + 1u;
    // A packet that crosses row ends fills the rows it reaches; it ends with
    // the image's last row.
    while (n > 0 && !output.stopDecoding) {
      const uint32_t room = rowWidth - output.rowColumn;
      const uint32_t take = n < room ? n : room;
      uint8_t* at = output.rowBuffer + output.rowColumn * pixelBytes;
      if (run) {
        FillPixels(at, pixels, pixelBytes, take);
      } else {
        std::memcpy(at, pixels, take * pixelBytes);
        pixels += take * pixelBytes;
      }
      n -= take;
      output.rowColumn = static_cast<uint16_t>(output.rowColumn + take);
      if (output.rowColumn >= rowWidth) NextRow();
    }
  }
  output.stopDecoding = true;
}

}  // namespace viewer
