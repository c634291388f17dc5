// The inflater on arbitrary raw deflate data. The last input byte chooses
// how the feed cuts the rest into ranges (one range, or small pieces of
// varying size, each in a block of its own so a read past it is caught); the
// sink checks that every piece but the last is a whole window. When both the
// inflater and zlib finish the stream, their bytes must be the same.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "viewer/decoders/inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Output beyond this stops the sink, to keep every input quick.
constexpr size_t kMaxOutput = 1u << 22;

struct FuzzFeed {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  uint32_t seed = 0;  // 0: one range for everything
  Bytes piece;
  Bytes buffer = Bytes(viewer::kInflateBufferBytes);
  Bytes output;
  bool lastPiece = false;  // a piece shorter than a whole one has been delivered
};
FuzzFeed feed;

uint16_t Feed() {
  if (feed.at >= feed.size) return 100;
  size_t n = feed.size - feed.at;
  if (feed.seed != 0) {
    feed.seed = feed.seed * 1103515245u + 12345u;
    const size_t limit = 1 + ((feed.seed >> 16) % 64);
    if (n > limit) n = limit;
  }
  feed.piece.assign(feed.data + feed.at, feed.data + feed.at + n);
  feed.piece.shrink_to_fit();
  feed.at += n;
  viewer::inflate.input = feed.piece.data();
  viewer::inflate.inputPos = 0;
  viewer::inflate.inputEnd = static_cast<uint32_t>(n);
  return 0;
}

uint16_t Sink(const uint8_t* bytes, uint32_t count) {
  if (count > viewer::kInflatePieceBytes || feed.lastPiece) std::abort();
  if (bytes < feed.buffer.data() || bytes + count > feed.buffer.data() + feed.buffer.size()) std::abort();
  if (count < viewer::kInflatePieceBytes) feed.lastPiece = true;
  feed.output.insert(feed.output.end(), bytes, bytes + count);
  return feed.output.size() > kMaxOutput ? 100 : 0;
}

// zlib's raw inflate of the same bytes; true when it reaches the stream's end.
bool ZlibInflate(const uint8_t* data, size_t size, Bytes& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = static_cast<uInt>(size);
  Bytes chunk(1 << 16);
  int result = Z_OK;
  while (result == Z_OK && out.size() <= kMaxOutput) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk.begin(), chunk.end() - z.avail_out);
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    platform::dos::InitConventionalMemory(560);
    started = true;
  }
  if (size == 0) return 0;
  feed.data = data;
  feed.size = size - 1;
  feed.at = 0;
  feed.seed = data[size - 1];
  feed.output.clear();
  feed.lastPiece = false;
  viewer::inflate.inflateBuffer = feed.buffer.data();
  viewer::inflate.inflateFeed = Feed;
  viewer::inflate.inflateSink = Sink;
  viewer::inflate.input = nullptr;
  viewer::inflate.inputPos = viewer::inflate.inputEnd = 0;
  const uint32_t freeBefore = platform::dos::LargestFreeBytes();
  const uint16_t result = viewer::Inflate();
  if (platform::dos::LargestFreeBytes() != freeBefore) std::abort();
  if (result != 0 && result != 1 && result != 2 && result != 100) std::abort();
  if (result == 0 && feed.output.size() <= kMaxOutput) {
    Bytes theirs;
    // What the inflater finishes, zlib finishes with the same bytes.
    if (!ZlibInflate(data, size - 1, theirs) || theirs != feed.output) std::abort();
  }
  return 0;
}
