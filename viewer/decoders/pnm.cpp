// The PNM decoder. PnmRegister puts PnmHandler into the chain; PnmProbe
// reads the 31-byte header and installs BeginPnm, which installs the row loop
// of the kind: ReadTextBits (P1), ReadTextSamples (P2, P3), ReadRawBits
// (P4), ReadRawGreys (P5) or ReadRawPixmap (P6).
//
// Every row loop reads straight from the input buffer and never past the
// bytes the file still has: when the data end inside a row, what was read of
// it is delivered (the rest zero) and decoding stops.
#include "viewer/decoders/pnm.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/packed_pixels.h"
#include "viewer/decoders/pixel_order.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

namespace {

// The PNM kind: the magic digit, plus 1 for the binary forms, so that bits
// 0-1 give the family and bit 2 the binary form.
enum PnmKind : uint8_t {
  kTextBitmap = 1,
  kTextGreymap = 2,
  kTextPixmap = 3,
  kRawBitmap = 5,
  kRawGreymap = 6,
  kRawPixmap = 7,
};
constexpr uint8_t kRawForm = 4;
constexpr uint8_t kFamilyBitmap = 1, kFamilyPixmap = 3;
constexpr uint8_t kFormatPnm = 7, kColourFormat = 128;
constexpr int kHeaderBytes = 31;
constexpr uint32_t kMaxSize = 65535;
// Binary samples above this take two bytes, which the rows do not carry.
constexpr uint32_t kMaxByteSample = 255;

struct PnmState {
  FormatHandler previousHandler = NoFormat;
  uint8_t kind = 0;
  uint32_t dataOffset = 0;  // the first byte after the header
  // A text sample whose digits may go on in the next buffer of the file.
  uint8_t sample = 0;
  bool inSample = false;
};
PnmState pnm;

bool PnmHandler() { return PnmProbe() || pnm.previousHandler(); }

// ---- The header ----

// The LF that ends the line starting at `from`, or -1 when the header holds
// none; with CR LF line ends a CR must stand before it.
int LineEnd(const uint8_t* header, int from, bool crlf) {
  for (int i = from; i < kHeaderBytes; ++i) {
    if (header[i] != '\n') continue;
    if (crlf && (i == from || header[i - 1] != '\r')) return -1;
    return i;
  }
  return -1;
}

// The decimal numbers of a line separated by blanks; false when a word is no
// number, is above 65535, or there are more than `capacity` words.
bool LineNumbers(const uint8_t* text, int length, uint32_t* values, int capacity, int& count) {
  count = 0;
  int i = 0;
  for (;;) {
    while (i < length && text[i] == ' ') ++i;
    if (i == length) return true;
    if (count == capacity) return false;
    uint32_t value = 0;
    for (; i < length && text[i] != ' '; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      if (value > kMaxSize) return false;
    }
    values[count++] = value;
  }
}

// ---- Reading the data ----

uint32_t Unread() {
  const ImageInput& in = imageInput;
  return in.inputFill > in.inputPos ? in.inputFill - in.inputPos : 0;
}

// The unread bytes of the input buffer after a refill when fewer than
// `wanted` (at most the buffer size) are there; fewer only at the end of the
// data, none after it.
uint32_t BufferedInput(uint32_t wanted) {
  if (Unread() < wanted) RefillInput();
  return imageInput.inputBuffer ? Unread() : 0;
}

const uint8_t* InputAt() { return imageInput.inputBuffer + imageInput.inputPos; }
void Consume(uint32_t count) { imageInput.inputPos += count; }

// Hands a row of `filled` of its `rowBytes` bytes to the output stage; a row
// cut short by the end of the data is completed with zeros and ends the
// decoding, an empty one is not delivered. False when decoding is to stop.
bool DeliverRow(uint32_t filled, uint32_t rowBytes) {
  if (filled == 0) {
    output.stopDecoding = true;
    return false;
  }
  if (filled < rowBytes) std::memset(output.rowBuffer + filled, 0, rowBytes - filled);
  NextRow();
  if (filled < rowBytes) output.stopDecoding = true;
  return !output.stopDecoding;
}

// Eight bitmap pixels per byte, most significant bit first: a 0 bit (white)
// becomes entry 1, a 1 bit (black) entry 0.
void ExpandBits(const uint8_t* bits, uint32_t pixels, uint8_t* row) {
  const uint32_t whole = pixels / 8;
  for (uint32_t i = 0; i < whole; ++i) {
    const uint64_t eight = kPackedSpread.depth1[bits[i]] ^ 0x0101010101010101u;
    std::memcpy(row + 8 * i, &eight, 8);  // little-endian: pixel 8i in the lowest byte
  }
  for (uint32_t x = whole * 8; x < pixels; ++x) row[x] = ((bits[x / 8] >> (7 - x % 8)) & 1) ^ 1;
}

// ---- Row loops ----

// P1: every "0" or "1" is one pixel; everything else is skipped.
void ReadTextBits() {
  const uint32_t width = output.sourceWidth;
  do {
    uint8_t* row = output.rowBuffer;
    uint32_t x = 0;
    while (x < width) {
      const uint32_t available = BufferedInput(1);
      if (available == 0) break;
      const uint8_t* text = InputAt();
      uint32_t used = 0;
      while (used < available && x < width) {
        const uint8_t c = text[used++];
        if (c == '0' || c == '1') row[x++] = c == '0' ? 1 : 0;
      }
      Consume(used);
    }
    if (!DeliverRow(x, width)) return;
  } while (!output.stopDecoding);
}

// P2, P3: a run of digits is one sample (modulo 256); everything else
// separates. Pixmap samples come red, green, blue and are stored blue first.
void ReadTextSamples() {
  const bool pixmap = (pnm.kind & 3) == kFamilyPixmap;
  const uint32_t rowBytes = uint32_t{output.sourceWidth} * (pixmap ? 3 : 1);
  do {
    uint8_t* row = output.rowBuffer;
    uint32_t filled = 0;
    // Pixmap samples go to byte + 2, + 1, + 0 of their pixel.
    uint32_t pixelStart = 0, component = 0;
    auto store = [&](uint8_t value) {
      if (pixmap) {
        row[pixelStart + 2 - component] = value;
        if (++component == 3) {
          component = 0;
          pixelStart += 3;
        }
      } else {
        row[filled] = value;
      }
      ++filled;
    };
    while (filled < rowBytes) {
      const uint32_t available = BufferedInput(1);
      if (available == 0) {
        // The last sample of the file may end with the file.
        if (pnm.inSample) store(pnm.sample);
        pnm.inSample = false;
        break;
      }
      const uint8_t* text = InputAt();
      uint32_t used = 0;
      while (used < available && filled < rowBytes) {
        const uint8_t c = text[used++];
        if (c >= '0' && c <= '9') {
          pnm.sample = static_cast<uint8_t>(pnm.sample * 10 + (c - '0'));
          pnm.inSample = true;
        } else if (pnm.inSample) {
          store(pnm.sample);
          pnm.sample = 0;
          pnm.inSample = false;
        }
      }
      Consume(used);
    }
    if (pixmap && component != 0) {
      // A pixel cut short keeps the samples it has; the others are zero.
      std::memset(row + pixelStart, 0, 3 - component);
      filled = pixelStart + 3;
    }
    if (!DeliverRow(filled, rowBytes)) return;
  } while (!output.stopDecoding);
}

// P4: ceil(width / 8) bytes a row.
void ReadRawBits() {
  const uint32_t width = output.sourceWidth;
  const uint32_t packedBytes = (width + 7) / 8;
  do {
    const uint32_t count = std::min(packedBytes, BufferedInput(packedBytes));
    const uint32_t pixels = std::min(width, count * 8);
    ExpandBits(InputAt(), pixels, output.rowBuffer);
    Consume(count);
    if (!DeliverRow(pixels, width)) return;
  } while (!output.stopDecoding);
}

// P5: the rows as stored.
void ReadRawGreys() {
  const uint32_t rowBytes = output.sourceWidth;
  do {
    const uint32_t count = std::min(rowBytes, BufferedInput(rowBytes));
    std::memcpy(output.rowBuffer, InputAt(), count);
    Consume(count);
    if (!DeliverRow(count, rowBytes)) return;
  } while (!output.stopDecoding);
}

// P6: red, green, blue become blue, green, red.
void ReadRawPixmap() {
  const uint32_t rowBytes = uint32_t{output.sourceWidth} * 3;
  do {
    const uint32_t count = std::min(rowBytes, BufferedInput(rowBytes));
    const uint32_t pixelBytes = count - count % 3;
    const uint8_t* source = InputAt();
    uint8_t* row = output.rowBuffer;
    SwapRedBlue(source, row, pixelBytes);
    uint32_t filled = pixelBytes;
    if (count > pixelBytes) {
      // A pixel cut short keeps the samples it has; the others are zero.
      row[pixelBytes] = 0;
      row[pixelBytes + 1] = count - pixelBytes == 2 ? source[pixelBytes + 1] : 0;
      row[pixelBytes + 2] = source[pixelBytes];
      filled = pixelBytes + 3;
    }
    Consume(count);
    if (!DeliverRow(filled, rowBytes)) return;
  } while (!output.stopDecoding);
}

}  // namespace

void PnmRegister() { pnm.previousHandler = RegisterFormat(PnmHandler); }

bool PnmProbe() {
  decodeSteps.beginDecode = BeginPnm;
  uint8_t header[kHeaderBytes];
  if (!SeekImageFile(0) || !ReadImageFile(header, kHeaderBytes)) return false;
  if (header[0] != 'P' || header[1] < '1' || header[1] > '6') return false;
  const uint8_t digit = static_cast<uint8_t>(header[1] - '0');
  const uint8_t kind = static_cast<uint8_t>(digit >= 4 ? digit + 1 : digit);
  const uint8_t family = kind & 3;

  bool crlf = false;
  int text = 3;
  if (header[2] == '\r' && header[3] == '\n') {
    crlf = true;
    text = 4;
  } else if (header[2] != '\n') {
    return false;
  }
  const int lineEndBytes = crlf ? 2 : 1;

  const int sizeEnd = LineEnd(header, text, crlf);
  if (sizeEnd < 0) return false;
  uint32_t size[2] = {};
  int words = 0;
  if (!LineNumbers(header + text, sizeEnd + 1 - lineEndBytes - text, size, 2, words) || words != 2) return false;
  // An empty image has nothing to show.
  if (size[0] == 0 || size[1] == 0) return false;
  int dataStart = sizeEnd + 1;

  if (family != kFamilyBitmap) {
    const int maxEnd = LineEnd(header, dataStart, crlf);
    if (maxEnd < 0) return false;
    // The maximum sample value is not used, but binary samples of two bytes
    // would be read as pixels of one: such files are refused.
    uint32_t maximum = 0;
    int count = 0;
    if ((kind & kRawForm) &&
        LineNumbers(header + dataStart, maxEnd + 1 - lineEndBytes - dataStart, &maximum, 1, count) &&
        count == 1 && maximum > kMaxByteSample)
      return false;
    dataStart = maxEnd + 1;
  }
  pnm.kind = kind;
  pnm.dataOffset = static_cast<uint32_t>(dataStart);
  if (!SeekImageFile(pnm.dataOffset)) return false;

  const bool pixmap = family == kFamilyPixmap;
  imageInfo.width = static_cast<uint16_t>(size[0]);
  imageInfo.height = static_cast<uint16_t>(size[1]);
  imageInfo.rowsInOrder = true;
  imageInfo.decoderPlacesRows = false;
  imageInfo.bytesPerPixel = pixmap ? 3 : 1;
  imageInfo.bytesPerRow = uint32_t{imageInfo.width} * imageInfo.bytesPerPixel;
  imageInfo.isGrey = !pixmap;
  imageInfo.formatCode = pixmap ? kFormatPnm + kColourFormat : kFormatPnm;
  imageInfo.formatVariant = kind;
  if (family == kFamilyBitmap) {
    imageInfo.colourCode = 2;
    imageInfo.bitsPerPixel = 1;
    std::memset(imageInfo.palette.data(), 0, 3);        // 0: black
    std::memset(imageInfo.palette.data() + 3, 255, 3);  // 1: white
  } else if (!pixmap) {
    imageInfo.colourCode = 256;
    imageInfo.bitsPerPixel = 8;
    FillGreyPalette();
  } else {
    imageInfo.colourCode = kColourTruecolor24;
    imageInfo.bitsPerPixel = 24;
  }
  return true;
}

bool BeginPnm() {
  // The data are read from their start, wherever the file was left since the
  // probe.
  if (!SeekImageFile(pnm.dataOffset)) return false;
  if (!BeginOutput()) return false;
  pnm.sample = 0;
  pnm.inSample = false;
  switch (pnm.kind) {
    case kTextBitmap: decodeSteps.rowLoop = ReadTextBits; break;
    case kTextGreymap:
    case kTextPixmap: decodeSteps.rowLoop = ReadTextSamples; break;
    case kRawBitmap: decodeSteps.rowLoop = ReadRawBits; break;
    case kRawGreymap: decodeSteps.rowLoop = ReadRawGreys; break;
    default: decodeSteps.rowLoop = ReadRawPixmap; break;
  }
  static constexpr const char* kFamilies[] = {"", "PBM", "PGM", "PPM"};
  imageInfo.formatLabel = std::string((pnm.kind & kRawForm) ? "  raw " : "ascii ") + kFamilies[pnm.kind & 3];
  return true;
}

}  // namespace viewer
