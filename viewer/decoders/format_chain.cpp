// The format chain and the directory's file information.
//
// Each decoder module registers once at start-up: it keeps the head it found
// as its previousHandler and becomes the head, so the last module to register
// is probed first. A handler returns its probe's result, or else what its
// previousHandler returns; NoFormat ends every chain.
//
// After a successful probe the directory keeps three bytes per file (format,
// colours, detail) from which FormatInformationText rebuilds the label.
#include "viewer/decoders/format_chain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace viewer {

// A probe may write here before it knows the file is its own, as GifProbe does with beginDecode.
// The steps therefore belong to the open file only after formatChain has returned true.
DecodeSteps decodeSteps;
FormatHandler formatChain = NoFormat;

namespace {

bool skipJpeg = false;  // set while OtherFormatClaims runs

// The low seven bits of a format byte; kColourFormat is added for colour, so a colour BMP is 131
// and a grey one 3.
enum FormatNumber : uint8_t {
  kGif = 0,
  kJpegFast = 1,
  kTarga = 2,
  kBmp = 3,
  kPcx = 4,
  kIff = 5,
  kJpegChain = 6,
  kPnm = 7,
  kPhotoCd = 8,
  kPng = 9,
};
constexpr uint8_t kColourFormat = 128;

// Colours byte of hicolor and truecolor images; detail value of both.
constexpr uint8_t kColoursHicolor = 8;
// Both values index kSizeTexts: 8 gives "32K" and 9 "16M". A palette of 8 or 9 colours has the
// same colours byte, so the detail byte must tell them apart.
constexpr uint8_t kColoursTruecolor = 9;
// Above the 0 to 7 that palettes of 1 to 8 bits per pixel give.
constexpr uint8_t kDetailDirectColour = 9;
constexpr uint8_t kDetailInterlacedGif = 0x08;
constexpr uint8_t kDetailFlag = 0x10;  // interlaced, or the IFF PBM body
constexpr uint8_t kDetailTargaTopDown = 64;
constexpr uint8_t kDetailPnmRaw = 0x04;

// Indexed by bits per pixel minus one up to 7, then by the two direct colour codes. Equal widths
// keep the label's columns aligned.
constexpr const char* kSizeTexts[] = {"  2", "  4", "  8", " 16", " 32", " 64", "128", "256", "32K", "16M"};
constexpr char kBmpVariantLetters[] = {'w', 'c', 'o', 'a'};
constexpr const char* kPnmFamilies[] = {"???", "PBM", "PGM", "PPM"};

std::string SizeText(unsigned index) {
  return index < std::size(kSizeTexts) ? kSizeTexts[index] : "???";
}

// The colours byte as a count in 3 characters; 0 stands for 256.
std::string CountText(uint8_t colours) {
  char text[8];
  std::snprintf(text, sizeof text, "%3u", colours == 0 ? 256u : static_cast<unsigned>(colours));
  return text;
}

// The width is a minimum: 10000 in 4 columns still prints five digits.
std::string RightAligned(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*u", width, value);
  return text;
}

char GreyOrColour(uint8_t format) { return (format & kColourFormat) ? 'c' : 'g'; }

// The remainder by 64 drops the top-down flag: detail 74 is type 10, and with colours 9 it reads
// "16Mc cTGA".
std::string TargaText(const FileInformation& info) {
  const bool colour = (info.format & kColourFormat) != 0;
  const unsigned type = info.detail % 64;
  if (!colour) {
    switch (type) {
      case 1: return CountText(info.colours) + "g  TGA";
      case 3: return "grey  TGA";
      case 9: return CountText(info.colours) + "g cTGA";
      case 11: return "grey cTGA";
      default: return "";
    }
  }
  switch (type) {
    case 1: return CountText(info.colours) + "c  TGA";
    case 2: return SizeText(info.colours) + "c  TGA";
    case 9: return CountText(info.colours) + "c cTGA";
    case 10: return SizeText(info.colours) + "c cTGA";
    case 32: return "HDRp cTGA";
    case 33: return "HDR4 cTGA";
    default: return "";
  }
}

std::string BmpText(const FileInformation& info) {
  const unsigned variant = info.detail >> 4;
  const char letter = variant < std::size(kBmpVariantLetters) ? kBmpVariantLetters[variant] : '?';
  const std::string tail = std::string(1, GreyOrColour(info.format)) + " " + letter + "BMP";
  if (!(info.format & kColourFormat)) return CountText(info.colours) + tail;
  // Bits per pixel minus one, or 9 for direct colour. Detail 0x23 with 16 colours gives " 16c
  // oBMP"; detail 0x09 gives "16Mc wBMP".
  const unsigned bits = info.detail % 16;
  return (bits > 8 ? SizeText(bits) : CountText(info.colours)) + tail;
}

}  // namespace

bool NoFormat() { return false; }
bool NoBeginDecode() { return false; }
void NoRowLoop() {}
void NoRunDecode() {}

void InitFormatChain() {
  formatChain = NoFormat;
  decodeSteps = DecodeSteps{};
}

// A handler may join a chain once. Registered twice in a row, it would get itself back as
// previousHandler and call itself endlessly on a file it refuses.
FormatHandler RegisterFormat(FormatHandler handler) {
  const FormatHandler previous = formatChain;
  // Null becomes NoFormat, so the head can be called without a test.
  formatChain = handler ? handler : NoFormat;
  return previous;
}

// outputMode stays 5 afterwards, and imageInfo and decodeSteps keep what the probes wrote, even
// when the result is false.
bool OtherFormatClaims() {
  skipJpeg = true;
  imageInfo.outputMode = 5;
  const bool claimed = formatChain();
  skipJpeg = false;
  return claimed;
}

bool ChainSkipsJpeg() { return skipJpeg; }

// Needs colourCode and the palette filled first. Zero colours count as grey.
bool GreyPaletteTest() {
  if (imageInfo.colourCode > 256) return false;
  for (unsigned i = 0; i < imageInfo.colourCode; ++i) {
    const uint8_t* entry = &imageInfo.palette[i * 3];
    const uint8_t high = std::max({entry[0], entry[1], entry[2]});
    const uint8_t low = std::min({entry[0], entry[1], entry[2]});
    if (high - low > 7) return false;
  }
  return true;
}

void FillGreyPalette(uint32_t levels) {
  // 16 levels give step 17 and end at 255; 128 levels give step 2 and end at 254, because the
  // division rounds down. One level would divide by zero.
  const uint32_t step = 255 / (levels - 1);
  for (uint32_t i = 0; i < levels; ++i) std::memset(&imageInfo.palette[3 * i], static_cast<int>(i * step), 3);
}

FileInformation FileInformationFromImage() {
  FileInformation info;
  info.format = imageInfo.formatCode;
  info.width = imageInfo.width;
  info.height = imageInfo.height;
  const uint16_t code = imageInfo.colourCode;
  if (code <= 256)
    info.colours = static_cast<uint8_t>(code);  // 256 is kept as 0
  else
    info.colours = code < kColourTruecolor24 ? kColoursHicolor : kColoursTruecolor;
  // An interlaced GIF of 8 bits per pixel starts with 7 and becomes 15 below; the label takes 15 %
  // 8 = 7 for "256" and bit 3 for the "i".
  uint8_t detail = code <= 256 ? static_cast<uint8_t>((imageInfo.bitsPerPixel - 1) & 0x0F) : kDetailDirectColour;
  const bool interlaced = !imageInfo.rowsInOrder;
  // Without the colour bit, grey and colour files share a case.
  switch (imageInfo.formatCode & 0x7F) {
    case kGif:
      if (interlaced) detail |= kDetailInterlacedGif;
      break;
    case kTarga:
      // Replaces the depth, so the variant must stay below 64 to leave the flag's bit free.
      detail = static_cast<uint8_t>(imageInfo.formatVariant + (imageInfo.rowsInOrder ? kDetailTargaTopDown : 0));
      break;
    case kBmp:
      detail = static_cast<uint8_t>((detail & 0x0F) | ((imageInfo.formatVariant & 0x0F) << 4));
      break;
    case kIff:
      if (imageInfo.formatVariant != 0) detail |= kDetailFlag;
      break;
    case kPnm:
      // The low two bits pick the family and bit 2 means raw: 7 reads "  raw PPM".
      detail = imageInfo.formatVariant;
      break;
    default:
      // Bit 4 lies clear of the depth: an interlaced truecolor PNG gets 9 + 16 = 25, and 25 % 16
      // is 9 again.
      if (interlaced) detail |= kDetailFlag;
      break;
  }
  info.detail = detail;
  return info;
}

// Every text that isn't empty has nine characters, which keeps the width and height behind it in
// fixed columns.
std::string FormatInformationText(const FileInformation& info) {
  const char letter = GreyOrColour(info.format);
  switch (info.format) {
    case kGif:
    case kGif | kColourFormat:
      return SizeText(info.detail % 8) + letter + " " + ((info.detail & kDetailInterlacedGif) ? "i" : " ") + "GIF";
    case kJpegFast:
    case kJpegChain:
      return "grey  JPG";
    case kJpegFast | kColourFormat:
    case kJpegChain | kColourFormat:
      return "color JPG";
    case kTarga:
    case kTarga | kColourFormat:
      return TargaText(info);
    case kBmp:
    case kBmp | kColourFormat:
      return BmpText(info);
    case kPcx:
      return SizeText(info.detail % 8) + "g  PCX";
    case kPcx | kColourFormat:
      // Modulo 16 lets the direct colour value 9 through as "16M"; the grey case needs just 0 to
      // 7.
      return SizeText(info.detail % 16) + "c  PCX";
    case kIff:
    case kIff | kColourFormat:
      return SizeText(info.detail % 16) + letter + ((info.detail & kDetailFlag) ? " DP2e" : " ILBM");
    case kPnm:
    case kPnm | kColourFormat:
      return std::string((info.detail & kDetailPnmRaw) ? "  raw " : "ascii ") + kPnmFamilies[info.detail % 4];
    case kPhotoCd | kColourFormat:
      return " PhotoCD ";
    case kPng:
    case kPng | kColourFormat:
      return SizeText(info.detail % 16) + letter + ((info.detail & kDetailFlag) ? " iPNG" : " PiNG");
    default:
      return "";
  }
}

std::string FileInformationText(const FileInformation& info) {
  return FormatInformationText(info) + RightAligned(info.width, 5) + '\x02' + RightAligned(info.height, 4);
}

}  // namespace viewer
