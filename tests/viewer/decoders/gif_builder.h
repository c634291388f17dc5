// GIF files put together byte by byte for the GIF decoder's tests: the
// screen descriptor, colour tables, image descriptors and LZW codes packed
// with the code widths a decoder expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gif_builder {


// Colour table of 2^(sizeCode + 1) entries; entry i is (i, 255 - i, 7 i)
// (or (i, i, i) when grey).
std::string ColourTable(int sizeCode, bool grey = false);

// Signature and logical screen descriptor, with a global table of the size
// code when tableSizeCode >= 0 (a table-less header keeps the size code 0).
std::string Screen(uint16_t width, uint16_t height, int tableSizeCode, bool grey = false,
                   const char* signature = "GIF89a");

// Image separator and descriptor, with a local table when localSizeCode >= 0.
std::string Descriptor(uint16_t width, uint16_t height, bool interlaced, int localSizeCode = -1);

// The codes packed least significant bit first, each as wide as a decoder
// reading them would expect (the width grows as the table fills and starts
// again after a clear code).
std::string PackCodes(const std::vector<uint32_t>& codes, uint8_t minimumCodeSize);

// Pixels as a code stream of roots only: a clear code first and before the
// table would fill, then every pixel, then the end code.
std::vector<uint32_t> RootCodes(const std::vector<uint8_t>& pixels, uint8_t minimumCodeSize);

// Data sub-blocks of at most blockSize bytes, ended by a zero-length block
// when terminated.
std::string SubBlocks(const std::string& data, size_t blockSize = 255, bool terminated = true);

// The image data: the minimum code size byte and the sub-blocks of the codes.
std::string ImageData(const std::vector<uint32_t>& codes, uint8_t minimumCodeSize, size_t blockSize = 255);

// The rows of an image of the given height in the order an interlaced GIF
// stores them.
std::vector<uint16_t> InterlacedOrder(uint16_t height);

// A whole one-image file; pixels are given top row first and are stored
// interlaced when asked.
std::string SimpleGif(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels, bool interlaced,
                      int tableSizeCode = 7, uint8_t minimumCodeSize = 8, bool grey = false);


// ---- Definitions ----


inline void PutWord(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

inline std::string ColourTable(int sizeCode, bool grey) {
  std::string table;
  for (int i = 0; i < (2 << sizeCode); ++i) {
    table += static_cast<char>(i);
    table += static_cast<char>(grey ? i : 255 - i);
    table += static_cast<char>(grey ? i : 7 * i);
  }
  return table;
}

inline std::string Screen(uint16_t width, uint16_t height, int tableSizeCode, bool grey, const char* signature) {
  std::string out = signature;
  PutWord(out, width);
  PutWord(out, height);
  out += static_cast<char>(tableSizeCode >= 0 ? 0x80 | 0x70 | tableSizeCode : 0x70);
  out += '\0';  // background
  out += '\0';  // aspect ratio
  if (tableSizeCode >= 0) out += ColourTable(tableSizeCode, grey);
  return out;
}

inline std::string Descriptor(uint16_t width, uint16_t height, bool interlaced, int localSizeCode) {
  std::string out = ",";
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, width);
  PutWord(out, height);
  uint8_t flags = interlaced ? 0x40 : 0;
  if (localSizeCode >= 0) flags |= static_cast<uint8_t>(0x80 | localSizeCode);
  out += static_cast<char>(flags);
  if (localSizeCode >= 0) out += ColourTable(localSizeCode);
  return out;
}

inline std::string PackCodes(const std::vector<uint32_t>& codes, uint8_t minimumCodeSize) {
  const uint32_t clear = 1u << minimumCodeSize;
  uint32_t width = minimumCodeSize + 1u, next = clear + 2;
  bool first = true;
  std::string out;
  uint64_t bits = 0;
  uint32_t count = 0;
  for (uint32_t code : codes) {
    bits |= uint64_t{code} << count;
    count += width;
    while (count >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
    if (code == clear) {
      width = minimumCodeSize + 1u;
      next = clear + 2;
      first = true;
      continue;
    }
    if (!first && next < 4096) ++next;
    first = false;
    if (next >= (1u << width) && width < 12) ++width;
  }
  if (count > 0) out += static_cast<char>(bits & 0xFF);
  return out;
}

inline std::vector<uint32_t> RootCodes(const std::vector<uint8_t>& pixels, uint8_t minimumCodeSize) {
  const uint32_t clear = 1u << minimumCodeSize;
  std::vector<uint32_t> codes{clear};
  uint32_t sinceClear = 0;
  for (uint8_t pixel : pixels) {
    if (++sinceClear == 1000) {
      codes.push_back(clear);
      sinceClear = 1;
    }
    codes.push_back(pixel);
  }
  codes.push_back(clear + 1);
  return codes;
}

inline std::string SubBlocks(const std::string& data, size_t blockSize, bool terminated) {
  std::string out;
  for (size_t at = 0; at < data.size(); at += blockSize) {
    const std::string block = data.substr(at, blockSize);
    out += static_cast<char>(block.size());
    out += block;
  }
  if (terminated) out += '\0';
  return out;
}

inline std::string ImageData(const std::vector<uint32_t>& codes, uint8_t minimumCodeSize, size_t blockSize) {
  return std::string(1, static_cast<char>(minimumCodeSize)) + SubBlocks(PackCodes(codes, minimumCodeSize), blockSize);
}

inline std::vector<uint16_t> InterlacedOrder(uint16_t height) {
  std::vector<uint16_t> order;
  const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int row = starts[pass]; row < height; row += steps[pass]) order.push_back(static_cast<uint16_t>(row));
  return order;
}

inline std::string SimpleGif(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels, bool interlaced,
                      int tableSizeCode, uint8_t minimumCodeSize, bool grey) {
  std::vector<uint8_t> stream;
  if (interlaced) {
    for (uint16_t row : InterlacedOrder(height))
      stream.insert(stream.end(), pixels.begin() + row * width, pixels.begin() + (row + 1) * width);
  } else {
    stream = pixels;
  }
  return Screen(width, height, tableSizeCode, grey) + Descriptor(width, height, interlaced) +
         ImageData(RootCodes(stream, minimumCodeSize), minimumCodeSize) + ";";
}

}  // namespace gif_builder
