// Files that carry a JPEG thumbnail inside another format, made from the
// samples: a PNG with an eXIf chunk holding photo.jpg, and a GIF with a
// comment extension holding it (in sub-blocks that end at the JPEG's segment
// boundaries, so its headers read as a whole). Each has a plain twin without
// the thumbnail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/png_builder.h"
#include "support/test_support.h"

namespace thumbnail_files {

inline std::string Sample(const std::string& name) {
  return testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/" + name);
}

inline std::string Thumbnail() { return Sample("photo.jpg"); }

inline std::string PlainPng() { return Sample("truecolor.png"); }

// The eXIf chunk right after IHDR: a TIFF header, then the JPEG stream.
inline std::string PngWithThumbnail() {
  const std::string png = PlainPng();
  const std::string chunk = png_builder::Chunk("eXIf", std::string("MM\0*\0\0\0\x08", 8) + Thumbnail());
  constexpr size_t kBehindHeader = 8 + 25;
  return png.substr(0, kBehindHeader) + chunk + png.substr(kBehindHeader);
}

inline std::string PlainGif() { return Sample("palette.gif"); }

// The comment extension right after the screen descriptor and global table.
inline std::string GifWithThumbnail() {
  const std::string gif = PlainGif();
  const uint8_t flags = static_cast<uint8_t>(gif[10]);
  const size_t behindTable = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
  const std::string jpeg = Thumbnail();
  std::string comment = "\x21\xFE";
  // One sub-block per segment up to the scan (SOI and APP0 together), then
  // the entropy data in blocks of 255.
  size_t at = 0;
  auto block = [&](size_t size) {
    comment += static_cast<char>(size);
    comment += jpeg.substr(at, size);
    at += size;
  };
  size_t segment = 2;
  while (segment + 4 <= jpeg.size()) {
    const uint8_t marker = static_cast<uint8_t>(jpeg[segment + 1]);
    const size_t length = static_cast<uint8_t>(jpeg[segment + 2]) << 8 | static_cast<uint8_t>(jpeg[segment + 3]);
    block(segment + 2 + length - at);
    segment += 2 + length;
    if (marker == 0xDA) break;
  }
  while (at < jpeg.size()) block(std::min<size_t>(255, jpeg.size() - at));
  comment += '\0';
  return gif.substr(0, behindTable) + comment + gif.substr(behindTable);
}

// Each file with a thumbnail beside its plain twin, with the name the tests
// give it.
struct Twin {
  const char* name;
  std::string withThumbnail, plain;
};
inline std::vector<Twin> Twins() {
  return {{"EXIF.PNG", PngWithThumbnail(), PlainPng()}, {"COMMENT.GIF", GifWithThumbnail(), PlainGif()}};
}

}  // namespace thumbnail_files
