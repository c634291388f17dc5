// The JPEG cases: 12-megapixel photo-like images in each sampling, made with
// ImageMagick and cjpeg, decoded by the fast path against libjpeg-turbo at its
// fastest settings, in truecolor or grey and in the two preview sizes (the
// 4:2:0 one also progressive); and
// the directory's fast preview of the 4:2:0 file against our own eighth-size
// decoding of it ("preview/eighth": theirs_ms is that decoding).
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include "support/libjpeg_fast.h"

#include "bench/bench_case.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/video/card.h"
#include "support/ui_screen.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/preview.h"
#include "viewer/ui/prompts.h"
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
    // Progressive: against libjpeg-turbo's progressive path.
    {"P420.JPG", "-quality 90 -sample 2x2 -progressive"},
};

// A phone-sized photo, wider than 4000 pixels: its rows come from large blocks.
constexpr BenchFile kPhone = {"PHONE420.JPG", "-quality 90 -sample 2x2"};

bool MakePhone(const fs::path& folder) {
  const fs::path source = folder / "phone.ppm";
  if (!fs::exists(source)) std::fprintf(stderr, "lyvbench: making the 4032x3024 source image (once)...\n");
  return MakeOnce(source, "convert -size 4032x3024 -seed 7 plasma:fractal -blur 0x1.2 %o") &&
         MakeOnce(folder / kPhone.name, std::string("cjpeg ") + kPhone.options + " -outfile %o '" + source.string() + "'");
}

bool MakeFiles(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path source = PlasmaSource(folder);
  if (source.empty()) return false;
  for (const BenchFile& f : kFiles) {
    if (!MakeOnce(folder / f.name, std::string("cjpeg ") + f.options + " -outfile %o '" + source.string() + "'"))
      return false;
  }
  return MakePhone(folder);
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

// ---- Ours: the directory's fast preview of the file ----

// The 256-colour interface on the card and a directory list of the bench
// folder, once; false when the card or the list cannot be set up.
bool PreviewScreenReady() {
  static int ready = -1;
  if (ready < 0) {
    platform::input::InitKeyboard();
    platform::input::InitMouse(false);
    platform::video::InitCard(8192);
    testing_support::SetUiScreen(true);
    viewer::options.USE_MOUSE = false;
    viewer::options.PREVIEW = true;
    viewer::currentDir = "C:\\";
    viewer::ReadDirectoryList(0, "");
    ready = viewer::listState.entryCount > 0 ? 1 : 0;
  }
  return ready == 1;
}

// From state 0 to 6 with the marker on the file: headers, the eighth-size
// decoding (the file has more than 512 rows) and the rows drawn into the box.
bool PreviewOurs(const BenchFile& file) {
  if (!PreviewScreenReady()) return false;
  viewer::JpegInit(InputBuffer(), viewer::kInputBufferBytes);
  viewer::OutputInit(InputBuffer());
  int index = -1;
  for (int i = 0; i < viewer::listState.entryCount; ++i)
    if (std::strcmp(viewer::EntryAt(i)->name, file.name) == 0) index = i;
  if (index < 0) return false;
  viewer::MoveMarkerTo(index);
  viewer::CancelPreview(0);
  for (int step = 0; step < 4 && viewer::PreviewPending(); ++step) viewer::PreviewStep();
  const bool ok = viewer::PreviewState() == 6;
  viewer::CancelPreview(0);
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
    // The preview against our own eighth-size decoding of the same file:
    // the ratio is how much of the preview's time the decoding alone takes.
    if (std::strcmp(f.name, "S420.JPG") == 0)
      cases.push_back({"jpeg_" + base + "_preview/eighth", [&f] { return PreviewOurs(f); },
                       [&f] { return DecodeOurs(f, 0); }});
  }
  const fs::path phone = folder / kPhone.name;
  cases.push_back({"jpeg_PHONE420_truecolor", [] { return DecodeOurs(kPhone, 5); },
                   [phone] { return DecodeTheirs(phone, 1, false); }});
  return true;
}

}  // namespace bench
