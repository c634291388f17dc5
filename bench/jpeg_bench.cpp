// The JPEG cases: 12-megapixel photo-like images in each sampling, made with
// ImageMagick and cjpeg, decoded by the fast path against libjpeg-turbo at its
// fastest settings, in truecolor or grey and in the two preview sizes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include "support/libjpeg_fast.h"

#include "bench/bench_case.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

struct BenchFile {
  const char* name;     // 8.3 name in the bench folder
  const char* options;  // cjpeg options
};
constexpr BenchFile kFiles[] = {
    {"S420.JPG", "-quality 90 -sample 2x2"},
    {"S422.JPG", "-quality 90 -sample 2x1"},
    {"S444.JPG", "-quality 90 -sample 1x1"},
    {"GREY.JPG", "-quality 90 -grayscale"},
};

bool MakeFiles(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path source = PlasmaSource(folder);
  if (source.empty()) return false;
  for (const BenchFile& f : kFiles) {
    if (!MakeOnce(folder / f.name, std::string("cjpeg ") + f.options + " -outfile %o '" + source.string() + "'"))
      return false;
  }
  return true;
}

// ---- Ours: the viewer's fast path without the display ----

bool DecodeOurs(const BenchFile& file, uint16_t outputClass) {
  viewer::JpegInit(InputBuffer(), viewer::kInputBufferBytes);
  viewer::JpegOpen(std::string("C:\\") + file.name);
  viewer::JpegReadHeaders();
  if (viewer::jpeg.jpegError == viewer::kJpegOk) viewer::JpegStartScan();
  bool ok = viewer::jpeg.jpegError == viewer::kJpegOk;
  if (ok) {
    viewer::jpeg.jpegOutput = outputClass;
    viewer::JpegPrepare();
    ok = viewer::jpeg.jpegError == viewer::kJpegOk;
    const uint32_t calls = (viewer::jpeg.jpegHeight + viewer::jpeg.rowsPerMcuRow - 1) / viewer::jpeg.rowsPerMcuRow;
    for (uint32_t call = 0; ok && call < calls; ++call) viewer::mcuRowRoutine();
    viewer::JpegFinish();
  }
  viewer::JpegClose();
  return ok;
}

// ---- Theirs: libjpeg-turbo at its fastest settings ----

bool DecodeTheirs(const fs::path& path, int scaleDenominator, bool grey) {
  FILE* input = std::fopen(path.c_str(), "rb");
  if (!input) return false;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  testing_support::StartFastLibjpegDecode(info, error, input, grey ? JCS_GRAYSCALE : JCS_EXT_BGR, scaleDenominator);
  const size_t rowBytes = static_cast<size_t>(info.output_width) * info.output_components;
  std::vector<uint8_t> rows(rowBytes * 16);
  JSAMPROW pointers[16];
  for (int i = 0; i < 16; ++i) pointers[i] = rows.data() + rowBytes * i;
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, pointers, 16);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(input);
  return true;
}

}  // namespace

bool AddJpegCases(const fs::path& folder, std::vector<BenchCase>& cases) {
  if (!MakeFiles(folder)) {
    std::fprintf(stderr, "lyvbench: cannot make the JPEG images (ImageMagick's convert and cjpeg are needed)\n");
    return false;
  }
  for (const BenchFile& f : kFiles) {
    const bool grey = std::strcmp(f.name, "GREY.JPG") == 0;
    const std::string base = std::string(f.name, std::strchr(f.name, '.'));
    const fs::path path = folder / f.name;
    const auto add = [&](const std::string& suffix, uint16_t outputClass, int denominator, bool greyOut) {
      cases.push_back({"jpeg_" + base + suffix, [&f, outputClass] { return DecodeOurs(f, outputClass); },
                       [path, denominator, greyOut] { return DecodeTheirs(path, denominator, greyOut); }});
    };
    add(grey ? "_grey" : "_truecolor", uint16_t(grey ? 2 : 5), 1, grey);
    add("_quarter", 6, 4, true);
    add("_eighth", 0, 8, true);
  }
  return true;
}

}  // namespace bench
