// The BMP cases: a 4000x3000 24-bit bitmap (netpbm's ppmtobmp), the same
// picture reduced to 256 colours, and that one run-length coded (ImageMagick),
// decoded through the format chain and the output stage into a sink that
// discards the rows, against ImageMagick's reader (netpbm has no library
// reader for BMP) filling a pixel buffer, limited to one thread as ours is.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_case.h"
#include "viewer/decoders/bmp.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

namespace bench {

namespace {

namespace fs = std::filesystem;


struct BenchFile {
  const char* name;     // 8.3 name in the bench folder
  const char* command;  // makes %o from plasma.ppm (SRC)
  uint8_t outputMode;
  const char* caseName;
};

}  // namespace

bool AddBmpCases(const fs::path& folder, std::vector<BenchCase>& cases) {
#ifndef LYV_HAVE_MAGICKWAND
  (void)folder;
  (void)cases;
  std::fprintf(stderr, "lyvbench: the BMP cases need ImageMagick's MagickWand library\n");
  return false;
#else
  const fs::path source = PlasmaSource(folder);
  if (source.empty()) return false;
  const std::string src = "'" + source.string() + "'";
  const BenchFile files[] = {
      {"P24.BMP", "ppmtobmp -bpp=24 SRC > %o", 5, "bmp_24bit_truecolor"},
      {"P8.BMP", "convert SRC +dither -colors 256 -type palette -compress None BMP3:%o", 3, "bmp_8bit_palette"},
      {"R8.BMP", "convert SRC +dither -colors 256 -type palette -compress RLE BMP3:%o", 3, "bmp_rle8_palette"},
  };
  for (const BenchFile& f : files) {
    std::string command = f.command;
    command.replace(command.find("SRC"), 3, src);
    if (!MakeOnce(folder / f.name, command + " 2>/dev/null")) {
      std::fprintf(stderr, "lyvbench: cannot make %s (netpbm and ImageMagick are needed)\n", f.name);
      return false;
    }
  }
  for (const BenchFile& f : files) {
    const fs::path path = folder / f.name;
    const uint8_t mode = f.outputMode;
    cases.push_back({f.caseName,
                     [name = std::string(f.name), mode] { return DecodeThroughChain(name, viewer::BmpRegister, mode); },
                     [path] { return ReadWithMagickWand(path.string(), "BGR"); }});
  }
  return true;
#endif
}

}  // namespace bench
