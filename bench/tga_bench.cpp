// The Targa cases: a 12-megapixel 24-bit picture, run-length coded and raw
// (pamtotga), decoded through the format chain and the output stage into
// blue-first truecolor rows that are thrown away, against ImageMagick's
// MagickWand reading the file and exporting its pixels as 8-bit RGB on one
// thread.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_case.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/tga.h"
#include "viewer/output/output_pipeline.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

struct BenchFile {
  const char* name;     // 8.3 name in the bench folder
  const char* source;   // the picture it is made from
  const char* options;  // pamtotga options
  const char* caseName;
};
// The plasma has few runs; its posterized form has long ones.
constexpr BenchFile kFiles[] = {
    {"RLE24.TGA", "plasma.ppm", "-rgb", "tga_rle24"},
    {"RAW24.TGA", "plasma.ppm", "-rgb -norle", "tga_raw24"},
    {"RLEFLAT.TGA", "flat.ppm", "-rgb", "tga_rle24_runs"},
};

bool MakeFiles(const fs::path& folder) {
  const fs::path source = PlasmaSource(folder);
  if (source.empty()) return false;
  if (!MakeOnce(folder / "flat.ppm", "convert '" + source.string() + "' -posterize 5 -depth 8 %o")) return false;
  for (const BenchFile& f : kFiles) {
    const fs::path from = folder / f.source;
    if (!MakeOnce(folder / f.name, std::string("pamtotga ") + f.options + " '" + from.string() + "' > %o")) return false;
  }
  return true;
}


}  // namespace

bool AddTgaCases(const fs::path& folder, std::vector<BenchCase>& cases) {
#ifdef LYV_HAVE_MAGICKWAND
  if (!MakeFiles(folder)) {
    std::fprintf(stderr, "lyvbench: cannot make the Targa images (ImageMagick's convert and netpbm are needed)\n");
    return false;
  }
  for (const BenchFile& f : kFiles) {
    const fs::path path = folder / f.name;
    cases.push_back({f.caseName, [&f] { return DecodeThroughChain(f.name, viewer::TgaRegister, 5); },
                     [path] { return ReadWithMagickWand("TGA:" + path.string(), "RGB"); }});
  }
  return true;
#else
  (void)folder;
  (void)cases;
  std::fprintf(stderr, "lyvbench: the Targa cases need ImageMagick's MagickWand (libmagickwand-dev)\n");
  return false;
#endif
}

}  // namespace bench
