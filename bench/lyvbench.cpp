// lyvbench: times the viewer's JPEG decoder against libjpeg-turbo on the same
// files in one process, best of several runs, one line per case:
//   name  ours_ms  theirs_ms  ratio      (ratio = theirs / ours)
// The files (12-megapixel photo-like images in each sampling) are made once
// with ImageMagick and cjpeg into LYVBENCH_DIR, or a folder under the
// system's temporary directory, and reused by later runs.
//
//   lyvbench [--runs N] [filter]     only the cases whose name contains filter
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include "support/libjpeg_fast.h"

#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

struct Case {
  std::string name;
  const BenchFile* file;
  uint16_t outputClass;  // ours
  int scaleDenominator;  // theirs
  bool greyOutput;       // theirs: grey instead of RGB
};

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool MakeFiles(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path source = folder / "plasma.ppm";
  if (!fs::exists(source)) {
    std::fprintf(stderr, "lyvbench: making the 4000x3000 source image (once)...\n");
    // A fractal plasma, blurred a little so that it compresses like a photo.
    if (!Run("convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1.2 '" + source.string() + "'")) return false;
  }
  for (const BenchFile& f : kFiles) {
    const fs::path target = folder / f.name;
    if (fs::exists(target)) continue;
    if (!Run(std::string("cjpeg ") + f.options + " -outfile '" + target.string() + "' '" + source.string() + "'"))
      return false;
  }
  return true;
}

// ---- Ours: the viewer's fast path without the display ----

uint8_t* inputBuffer = nullptr;

bool DecodeOurs(const BenchFile& file, uint16_t outputClass) {
  viewer::JpegInit(inputBuffer, viewer::kInputBufferBytes);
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

template <class F>
double BestMs(int runs, F&& decode) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (!decode()) return -1;
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      filter = argv[i];
    }
  }
  const char* setting = std::getenv("LYVBENCH_DIR");
  const fs::path folder = setting != nullptr ? fs::path(setting) : fs::temp_directory_path() / "lyvbench";
  if (!MakeFiles(folder)) {
    std::fprintf(stderr, "lyvbench: cannot make the images (ImageMagick's convert and cjpeg are needed)\n");
    return 1;
  }
  const std::string drives = "C=" + folder.string();
  platform::dos::InitDrives(drives.c_str());
  platform::dos::InitConventionalMemory(560);
  inputBuffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(viewer::kInputBufferBytes));

  std::vector<Case> cases;
  for (const BenchFile& f : kFiles) {
    const bool grey = std::strcmp(f.name, "GREY.JPG") == 0;
    const std::string base = std::string(f.name, std::strchr(f.name, '.'));
    cases.push_back({"jpeg_" + base + (grey ? "_grey" : "_truecolor"), &f, uint16_t(grey ? 2 : 5), 1, grey});
    cases.push_back({"jpeg_" + base + "_quarter", &f, 6, 4, true});
    cases.push_back({"jpeg_" + base + "_eighth", &f, 0, 8, true});
  }
  std::printf("%-26s %9s %10s %6s\n", "name", "ours_ms", "theirs_ms", "ratio");
  int failures = 0;
  for (const Case& c : cases) {
    if (!filter.empty() && c.name.find(filter) == std::string::npos) continue;
    const double ours = BestMs(runs, [&] { return DecodeOurs(*c.file, c.outputClass); });
    const double theirs =
        BestMs(runs, [&] { return DecodeTheirs(folder / c.file->name, c.scaleDenominator, c.greyOutput); });
    if (ours < 0 || theirs < 0) {
      std::printf("%-26s failed\n", c.name.c_str());
      ++failures;
      continue;
    }
    std::printf("%-26s %9.2f %10.2f %6.2f\n", c.name.c_str(), ours, theirs, theirs / ours);
    std::fflush(stdout);
  }
  platform::dos::FreeBytes(inputBuffer);
  return failures == 0 ? 0 : 1;
}
