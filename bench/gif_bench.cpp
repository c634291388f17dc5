// The GIF cases: a 12-megapixel 256-colour plasma, plain and interlaced,
// made with ImageMagick, decoded by our decoder through the format chain and
// the output stage in 256-colour mode (palette indices) into a sink that
// discards the rows, against giflib reading the image line by line.
#include <cstdio>

#include "bench/bench_case.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/gif.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

#if LYV_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kPaletteMode = 3;

struct BenchFile {
  const char* caseName;
  const char* name;       // 8.3 name in the bench folder
  const char* interlace;  // ImageMagick's -interlace value
};
constexpr BenchFile kFiles[] = {
    {"gif_plasma256", "PLASMA.GIF", "none"},
    {"gif_plasma256_interlaced", "PLASMAI.GIF", "GIF"},
};

bool MakeFiles(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path source = folder / "plasma256.miff";
  std::fprintf(stderr, "%s", fs::exists(source) ? "" : "lyvbench: making the 4000x3000 256-colour image (once)...\n");
  if (!MakeOnce(source, "convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1.2 -colors 256 %o")) return false;
  for (const BenchFile& f : kFiles)
    if (!MakeOnce(folder / f.name, "convert '" + source.string() + "' -interlace " + f.interlace + " %o")) return false;
  return true;
}




#if LYV_HAVE_GIFLIB
// ---- Theirs: giflib, one line at a time ----

bool DecodeTheirs(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  bool ok = false;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (DGifGetRecordType(gif, &record) == GIF_OK) {
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) break;
      std::vector<GifPixelType> line(static_cast<size_t>(gif->Image.Width));
      ok = true;
      for (int y = 0; ok && y < gif->Image.Height; ++y) ok = DGifGetLine(gif, line.data(), gif->Image.Width) == GIF_OK;
      break;
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif, &code, &extension) != GIF_OK) break;
      while (extension != nullptr)
        if (DGifGetExtensionNext(gif, &extension) != GIF_OK) break;
    } else if (record == TERMINATE_RECORD_TYPE) {
      break;
    }
  }
  DGifCloseFile(gif, &error);
  return ok;
}
#endif

}  // namespace

bool AddGifCases(const fs::path& folder, std::vector<BenchCase>& cases) {
#if LYV_HAVE_GIFLIB
  if (!MakeFiles(folder)) {
    std::fprintf(stderr, "lyvbench: cannot make the GIF images (ImageMagick's convert is needed)\n");
    return false;
  }
  for (const BenchFile& f : kFiles) {
    const fs::path path = folder / f.name;
    cases.push_back({f.caseName, [&f] { return DecodeThroughChain(f.name, viewer::GifRegister, kPaletteMode); },
                     [path] { return DecodeTheirs(path); }});
  }
#else
  (void)folder;
  (void)cases;
  std::fprintf(stderr, "lyvbench: giflib was not found (Debian: libgif-dev); no GIF cases\n");
#endif
  return true;
}

}  // namespace bench
