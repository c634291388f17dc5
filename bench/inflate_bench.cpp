// The inflate cases: the image data of two 12-megapixel PNG files made with
// ImageMagick (the photo-like plasma and a screenshot-like picture of text
// and flat areas), inflated by ours through a feed over the IDAT chunks as the
// PNG decoder gives them, into its output buffer (the 32 KB window and a
// 64 KB piece), and by zlib's raw inflate into a 32 KB buffer;
// with libdeflate, also by its whole-buffer decompressor into one buffer for
// all the output (touched once beforehand, so that no page is new to it).
#include <zlib.h>
#ifdef LYV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_case.h"
#include "viewer/decoders/inflate.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Lines of a directory listing, drawn as text and tiled over the screen's windows.
constexpr const char* kListingCommand =
    "T=$(seq 1 12 | awk '{printf \"%05d  -rw-r--r--  IMAGE%03d.PNG  %7d bytes  colour type %d, depth 8, "
    "filter %d\\n\", $1*13, $1, $1*3771, $1%7, $1%5}') && "
    "convert -background white -fill black -pointsize 15 label:\"$T\" %o";

bool MakeFiles(const fs::path& folder) {
  const fs::path plasma = PlasmaSource(folder);
  if (plasma.empty()) return false;
  if (!MakeOnce(folder / "INFPHOTO.PNG", "convert '" + plasma.string() + "' PNG24:%o")) return false;
  const fs::path listing = folder / "inflisting.png";
  if (!MakeOnce(listing, kListingCommand)) return false;
  const std::string text = "'" + listing.string() + "'";
  return MakeOnce(folder / "INFSHOT.PNG",
                  "convert -size 4000x3000 xc:'#d8dce0' -fill '#2a4d8f' -draw 'rectangle 0,0 3999,48' "
                  "\\( -size 1900x2850 tile:" + text + " \\) -geometry +60+90 -composite "
                  "\\( " + text + " -resize 130% -fill '#4060a0' -tint 60 -write mpr:t2 +delete "
                  "-size 1900x1390 tile:mpr:t2 \\) -geometry +2040+90 -composite "
                  "-fill '#f4f4f4' -draw 'rectangle 2040,1560 3940,2940' "
                  "-fill '#c03030' -draw 'circle 3000,2200 3000,1800' PNG24:%o");
}

uint32_t BigEndian32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The deflate stream of a PNG file: its IDAT chunks' data without the two
// bytes of the zlib header, one piece per chunk.
struct IdatStream {
  std::vector<Bytes> pieces;
  Bytes whole;
  uint64_t rawBytes = 0;  // filter bytes and rows
};

bool ReadIdat(const fs::path& path, IdatStream& stream) {
  std::ifstream file(path, std::ios::binary);
  const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (png.size() < 33) return false;
  const uint64_t width = BigEndian32(&png[16]), height = BigEndian32(&png[20]);
  stream.rawBytes = height * (1 + width * 3);
  size_t skip = 2;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = BigEndian32(&png[at]);
    if (at + 12 + length > png.size()) return false;
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0 && length > skip) {
      stream.pieces.emplace_back(png.begin() + at + 8 + skip, png.begin() + at + 8 + length);
      stream.whole.insert(stream.whole.end(), stream.pieces.back().begin(), stream.pieces.back().end());
      skip = 0;
    }
    at += 12 + length;
  }
  return !stream.pieces.empty();
}

// ---- Ours ----

const IdatStream* current = nullptr;
size_t nextPiece = 0;
uint64_t delivered = 0;

uint16_t FeedPieces() {
  if (nextPiece >= current->pieces.size()) return 100;
  const Bytes& piece = current->pieces[nextPiece++];
  viewer::inflate.input = piece.data();
  viewer::inflate.inputPos = 0;
  viewer::inflate.inputEnd = static_cast<uint32_t>(piece.size());
  return 0;
}

uint16_t CountBytes(const uint8_t*, uint32_t count) {
  delivered += count;
  return 0;
}

bool InflateOurs(const IdatStream& stream, Bytes& buffer) {
  current = &stream;
  nextPiece = 0;
  delivered = 0;
  viewer::inflate.inflateBuffer = buffer.data();
  viewer::inflate.inflateFeed = FeedPieces;
  viewer::inflate.inflateSink = CountBytes;
  viewer::inflate.inputPos = viewer::inflate.inputEnd = 0;
  return viewer::Inflate() == viewer::kInflateDone && delivered == stream.rawBytes;
}

// ---- Theirs: zlib's raw inflate ----

bool InflateTheirs(const IdatStream& stream, Bytes& window) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<uint8_t*>(stream.whole.data());
  z.avail_in = static_cast<uInt>(stream.whole.size());
  uint64_t total = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = window.data();
    z.avail_out = static_cast<uInt>(window.size());
    result = inflate(&z, Z_NO_FLUSH);
    total += window.size() - z.avail_out;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END && total == stream.rawBytes;
}

#ifdef LYV_HAVE_LIBDEFLATE
// ---- Theirs: libdeflate, the whole stream at once ----

bool InflateLibdeflate(const IdatStream& stream, Bytes& output) {
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) return false;
  size_t produced = 0;
  const libdeflate_result result = libdeflate_deflate_decompress(
      decompressor, stream.whole.data(), stream.whole.size(), output.data(), output.size(), &produced);
  return result == LIBDEFLATE_SUCCESS && produced == stream.rawBytes;
}
#endif

}  // namespace

bool AddInflateCases(const fs::path& folder, std::vector<BenchCase>& cases) {
  if (!MakeFiles(folder)) {
    std::fprintf(stderr, "lyvbench: cannot make the PNG files for inflate (ImageMagick's convert is needed)\n");
    return false;
  }
  static Bytes buffer(viewer::kInflateBufferBytes);
  static Bytes window(viewer::kInflateWindowBytes);
  struct Case {
    const char* file;
    const char* name;
  };
  for (const Case& c : {Case{"INFPHOTO.PNG", "inflate_photo"}, Case{"INFSHOT.PNG", "inflate_shot"}}) {
    auto* stream = new IdatStream;  // lives as long as the cases
    if (!ReadIdat(folder / c.file, *stream)) {
      std::fprintf(stderr, "lyvbench: no image data in %s\n", c.file);
      return false;
    }
    cases.push_back({c.name, [stream] { return InflateOurs(*stream, buffer); },
                     [stream] { return InflateTheirs(*stream, window); }});
#ifdef LYV_HAVE_LIBDEFLATE
    auto* output = new Bytes(stream->rawBytes, 1);  // lives as long as the cases
    cases.push_back({std::string(c.name) + "_libdeflate", [stream] { return InflateOurs(*stream, buffer); },
                     [stream, output] { return InflateLibdeflate(*stream, *output); }});
#endif
  }
  return true;
}

}  // namespace bench
