// PNG files put together byte by byte: chunks with their CRC, the header,
// a zlib stream of stored blocks, and the raw rows of an 8-bit RGB image,
// plain or in Adam7 passes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/checksum.h"

namespace png_builder {

inline void Put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  Put32(chunk, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  chunk += body;
  Put32(chunk, platform::Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  return chunk;
}

inline std::string Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
  std::string data;
  Put32(data, width);
  Put32(data, height);
  data += static_cast<char>(depth);
  data += static_cast<char>(type);
  data += std::string(2, '\0');
  data += static_cast<char>(interlace);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", data);
}

// A zlib stream of stored blocks (no compression) behind the given header
// bytes (by default a valid one).
inline std::string StoredZlib(const std::string& raw, uint8_t cmf = 0x78, uint8_t flg = 0x01) {
  std::string out;
  out += static_cast<char>(cmf);
  out += static_cast<char>(flg);
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    out += static_cast<char>(at + n == raw.size() ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  Put32(out, platform::Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
  return out;
}

// An 8-bit RGB image of a gradient (red across, green down), its rows with
// filter type 0, in Adam7 pass order when interlaced.
inline std::string RgbFile(uint32_t width, uint32_t height, bool interlaced) {
  struct Pass {
    uint32_t firstRow, rowStep, firstColumn, columnStep;
  };
  const Pass plain[] = {{0, 1, 0, 1}};
  const Pass adam7[] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4}, {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
  std::string raw;
  auto addPass = [&](const Pass& pass) {
    if (pass.firstColumn >= width || pass.firstRow >= height) return;
    for (uint32_t y = pass.firstRow; y < height; y += pass.rowStep) {
      raw += '\0';
      for (uint32_t x = pass.firstColumn; x < width; x += pass.columnStep) {
        raw += static_cast<char>(x * 255 / std::max<uint32_t>(width - 1, 1));
        raw += static_cast<char>(y * 255 / std::max<uint32_t>(height - 1, 1));
        raw += static_cast<char>((x + y) & 0xFF);
      }
    }
  };
  if (interlaced) {
    for (const Pass& pass : adam7) addPass(pass);
  } else {
    addPass(plain[0]);
  }
  return Header(width, height, 8, 2, interlaced ? 1 : 0) + Chunk("IDAT", StoredZlib(raw)) + Chunk("IEND", "");
}

}  // namespace png_builder
