// Snapshots as PNG files (RGB, 8 bits per sample, no interlace). The image
// data is a zlib stream of stored deflate blocks with filter type 0 on every
// row: a snapshot is for checking a screen, not for keeping it small.
#include "platform/video/snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "platform/checksum.h"
#include "platform/video/scanout.h"

namespace platform::video {
namespace {

// Builds the whole PNG in memory before it opens the host file. WriteSnapshot fills a Frame
// through Scanout, and EncodePng turns its pixels into rows, has ZlibStored wrap them and appends
// the chunks with PutChunk. The order of those appends is the order in the file, and nothing is
// kept between calls.
constexpr size_t kStoredBlockMaximum = 65535;

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length field counts the data alone, while the CRC covers type and data. typeStart is an
// index and not a pointer because the inserts can move the vector's storage.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + typeStart, out.size() - typeStart));
}

// A block's length goes out low byte first, then its complement, so it has to fit 16 bits. A
// 640x400 picture has 768400 raw bytes: eleven blocks of 65535 and a last one of 47515.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32 KB window, no preset dictionary
  size_t position = 0;
  // The test stands at the end so that empty input still gets one final block of length 0.
  do {
    const size_t length = std::min(raw.size() - position, kStoredBlockMaximum);
    const bool last = position + length == raw.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length & 0xFF));
    out.push_back(static_cast<uint8_t>((~length >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(position),
               raw.begin() + static_cast<std::ptrdiff_t>(position + length));
    position += length;
  } while (position < raw.size());
  // The checksum covers the raw bytes without the block headers and, unlike the lengths, goes out
  // high byte first.
  PutBigEndian(out, Adler32(raw.data(), raw.size()));
  return out;
}

std::vector<uint8_t> EncodePng(const Frame& frame, std::string_view title) {
  const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back(0);
    const auto row = frame.rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(frame.width));
  PutBigEndian(header, static_cast<uint32_t>(frame.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  PutChunk(png, "IHDR", header);
  if (!title.empty()) {
    std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0};
    text.insert(text.end(), title.begin(), title.end());
    PutChunk(png, "tEXt", text);
  }
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

bool WriteSnapshot(const std::string& hostPath, std::string_view title) {
  Frame frame;
  Scanout(frame);
  const std::vector<uint8_t> png = EncodePng(frame, title);
  std::FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Closing flushes what fwrite buffered, so a write error may show only here. The file is closed
  // after a short write too, and what was written stays on disk.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

}  // namespace platform::video
