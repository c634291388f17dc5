// The PNG cases: the 4000x3000 plasma as 8-bit RGB, as a 256-colour palette
// image and as interlaced RGB, made with ImageMagick; decoded by our chain
// and output stage (truecolor, or the palette mode for the palette image)
// into a sink that discards the rows, against libpng reading every row into
// a buffer with its CRC and Adler-32 checks off (ours checks neither in the
// image data).
#include <cstdio>
#include <string>
#include <vector>

#if defined(LYV_HAVE_LIBPNG)
#include <png.h>
#endif

#include "bench/bench_case.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/png.h"
#include "viewer/output/output_pipeline.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

struct PngFile {
  const char* name;     // 8.3 name in the bench folder
  const char* options;  // convert options after the source
  uint8_t outputMode;   // ours: 5 truecolor, 3 the 256-colour palette mode
};
constexpr PngFile kPngFiles[] = {
    {"RGB8.PNG", "PNG24:", 5},
    {"PAL8.PNG", "-colors 256 PNG8:", 3},
    {"ILACE.PNG", "-interlace PNG PNG24:", 5},
};

bool MakePngFiles(const fs::path& folder) {
  const fs::path source = PlasmaSource(folder);
  if (source.empty()) return false;
  for (const PngFile& f : kPngFiles) {
    // The options end in the output format's prefix, which the name follows.
    if (!MakeOnce(folder / f.name, "convert '" + source.string() + "' " + f.options + "%o")) return false;
  }
  return true;
}


// ---- Theirs: libpng ----

#if defined(LYV_HAVE_LIBPNG)
bool DecodeTheirs(const fs::path& path) {
  FILE* input = std::fopen(path.c_str(), "rb");
  if (!input) return false;
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  bool ok = false;
  if (setjmp(png_jmpbuf(read)) == 0) {
    png_init_io(read, input);
    png_set_crc_action(read, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#if defined(PNG_IGNORE_ADLER32)
    png_set_option(read, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(read, info);
    const int passes = png_set_interlace_handling(read);
    png_read_update_info(read, info);
    const size_t rowBytes = png_get_rowbytes(read, info);
    const uint32_t height = png_get_image_height(read, info);
    if (passes == 1) {
      std::vector<uint8_t> row(rowBytes);
      for (uint32_t y = 0; y < height; ++y) png_read_row(read, row.data(), nullptr);
    } else {
      // Interlaced rows are put together in the whole image.
      std::vector<uint8_t> image(rowBytes * height);
      std::vector<png_bytep> rows(height);
      for (uint32_t y = 0; y < height; ++y) rows[y] = image.data() + rowBytes * y;
      png_read_image(read, rows.data());
    }
    png_read_end(read, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&read, &info, nullptr);
  std::fclose(input);
  return ok;
}
#endif

}  // namespace

bool AddPngCases(const fs::path& folder, std::vector<BenchCase>& cases) {
#if !defined(LYV_HAVE_LIBPNG)
  (void)folder;
  (void)cases;
  std::fprintf(stderr, "lyvbench: libpng not found, no PNG cases\n");
  return true;
#else
  if (!MakePngFiles(folder)) {
    std::fprintf(stderr, "lyvbench: cannot make the PNG images (ImageMagick's convert is needed)\n");
    return false;
  }
  const char* names[] = {"png_rgb8", "png_palette", "png_interlaced"};
  for (size_t i = 0; i < std::size(kPngFiles); ++i) {
    const PngFile& f = kPngFiles[i];
    const fs::path path = folder / f.name;
    cases.push_back({names[i], [&f] { return DecodeThroughChain(f.name, viewer::PngRegister, f.outputMode, false); },
                     [path] { return DecodeTheirs(path); }});
  }
  return true;
#endif
}

}  // namespace bench
