// The PNM cases: a 4000x3000 photo-like picture as a binary pixmap and grey
// map, and a 1000x750 one in the text forms, decoded through the format
// chain and the output stage (truecolor, or 256 greys) into a sink that
// discards the rows, against netpbm's row reader.
#include <cstdio>
#include <string>

extern "C" {
#include <netpbm/pnm.h>
}

#include "bench/bench_case.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/pnm.h"
#include "viewer/output/output_pipeline.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

struct BenchFile {
  const char* caseName;
  const char* name;     // 8.3 name in the bench folder
  const char* command;  // writes '%o' in the bench folder
  uint8_t outputMode;   // 5 truecolor, 2 greys
};
constexpr BenchFile kFiles[] = {
    {"pnm_raw_ppm_4000x3000", "BIG.PPM", "convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1.2 -depth 8 ppm:%o", 5},
    {"pnm_raw_pgm_4000x3000", "BIG.PGM", "ppmtopgm BIG.PPM > %o", 2},
    {"pnm_text_ppm_1000x750", "TXTPPM.PNM", "pamscale -width 1000 -height 750 BIG.PPM | pnmtoplainpnm > %o", 5},
    {"pnm_text_pgm_1000x750", "TXTPGM.PNM", "pamscale -width 1000 -height 750 BIG.PGM | pnmtoplainpnm > %o", 2},
};




// ---- Theirs: netpbm's row reader ----

bool DecodeTheirs(const fs::path& path) {
  FILE* input = std::fopen(path.c_str(), "rb");
  if (!input) return false;
  int columns = 0, rows = 0, format = 0;
  xelval maximum = 0;
  pnm_readpnminit(input, &columns, &rows, &maximum, &format);
  xel* row = pnm_allocrow(columns);
  for (int y = 0; y < rows; ++y) pnm_readpnmrow(input, row, columns, maximum, format);
  pnm_freerow(row);
  std::fclose(input);
  return true;
}

}  // namespace

bool AddPnmCases(const fs::path& folder, std::vector<BenchCase>& cases) {
  pm_init("lyvbench", 0);
  for (const BenchFile& f : kFiles) {
    const fs::path target = folder / f.name;
    if (!fs::exists(target)) std::fprintf(stderr, "lyvbench: making %s (once)...\n", f.name);
    if (!MakeOnce(target, "cd '" + folder.string() + "' && " + f.command)) {
      std::fprintf(stderr, "lyvbench: cannot make the PNM images (ImageMagick's convert and netpbm are needed)\n");
      return false;
    }
  }
  for (const BenchFile& f : kFiles) {
    const fs::path path = folder / f.name;
    cases.push_back({f.caseName, [&f] { return DecodeThroughChain(f.name, viewer::PnmRegister, f.outputMode); },
                     [path] { return DecodeTheirs(path); }});
  }
  return true;
}

}  // namespace bench
