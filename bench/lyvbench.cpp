// lyvbench: times the viewer's decoders against the libraries users would
// pick instead, on the same files in one process, best of several runs taken
// in turns, one line per case:
//   name  ours_ms  theirs_ms  ratio      (ratio = theirs / ours)
// Each format's suite makes its files once with third-party encoders into
// LYVBENCH_DIR, or a folder under the system's temporary directory, and
// later runs reuse them.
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

#include "bench/bench_case.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

uint8_t* inputBuffer = nullptr;

// Every format's suite, in the order the cases are printed.
constexpr BenchSuite kSuites[] = {
    AddJpegCases,
    AddGifCases,
    AddTgaCases,
    AddBmpCases,
#ifdef LYV_BENCH_NETPBM
    AddPnmCases,
#endif
    AddInflateCases,
    AddPngCases,
};

// Times one run; -1 when the decoder failed.
template <class F>
double RunMs(F&& decode) {
  const auto start = Clock::now();
  if (!decode()) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timings {
  double ours = 1e30;
  double theirs = 1e30;
};

// Best of several runs of each side, taken in turns so that a slow spell of
// the machine falls on both sides alike; -1 for a side that failed.
Timings BestMs(int runs, const BenchCase& c) {
  Timings best;
  for (int i = 0; i < runs && best.ours >= 0 && best.theirs >= 0; ++i) {
    const double ours = RunMs(c.ours);
    const double theirs = RunMs(c.theirs);
    best.ours = ours < 0 ? -1 : std::min(best.ours, ours);
    best.theirs = theirs < 0 ? -1 : std::min(best.theirs, theirs);
  }
  return best;
}

}  // namespace

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool MakeOnce(const fs::path& target, const std::string& command) {
  if (fs::exists(target)) return true;
  std::string line = command;
  const std::string quoted = "'" + target.string() + "'";
  for (size_t at = line.find("%o"); at != std::string::npos; at = line.find("%o", at + quoted.size()))
    line.replace(at, 2, quoted);
  return RunCommand(line);
}

fs::path PlasmaSource(const fs::path& folder) {
  const fs::path source = folder / "plasma.ppm";
  if (!fs::exists(source)) std::fprintf(stderr, "lyvbench: making the 4000x3000 source image (once)...\n");
  // A fractal plasma, blurred a little so that it compresses like a photo.
  if (!MakeOnce(source, "convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1.2 %o")) return {};
  return source;
}

uint8_t* InputBuffer() { return inputBuffer; }

namespace {
bool DiscardRows(uint16_t) { return true; }
}  // namespace

bool DecodeThroughChain(const std::string& name, void (*registerDecoder)(), uint8_t outputMode, bool allRows) {
  using namespace viewer;
  OutputInit(InputBuffer());
  InitFormatChain();
  registerDecoder();
  output.byteOrderBgr = true;
  output.displayColours = outputMode == 5 ? 280 : outputMode == 4 ? 272 : 256;
  if (!OpenImageFile("C:\\" + name)) return false;
  imageInfo.outputMode = 5;
  bool ok = formatChain();
  if (ok) {
    imageInfo.outputMode = outputMode;
    ok = decodeSteps.beginDecode();
    if (ok) {
      output.showRows = DiscardRows;
      decodeSteps.runDecode();
      ok = !allRows || output.rowCount >= imageInfo.height;
    }
    EndOutput();
  }
  CloseImageFile();
  return ok;
}

}  // namespace bench

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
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
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string drives = "C=" + folder.string();
  platform::dos::InitDrives(drives.c_str());
  platform::dos::InitConventionalMemory(560);
  bench::inputBuffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(viewer::kInputBufferBytes));

  int failures = 0;
  std::vector<bench::BenchCase> cases;
  for (const bench::BenchSuite suite : bench::kSuites)
    if (!suite(folder, cases)) ++failures;
  std::printf("%-26s %9s %10s %6s\n", "name", "ours_ms", "theirs_ms", "ratio");
  for (const bench::BenchCase& c : cases) {
    if (!filter.empty() && c.name.find(filter) == std::string::npos) continue;
    const auto [ours, theirs] = bench::BestMs(runs, c);
    if (ours < 0 || theirs < 0) {
      std::printf("%-26s failed\n", c.name.c_str());
      ++failures;
      continue;
    }
    std::printf("%-26s %9.2f %10.2f %6.2f\n", c.name.c_str(), ours, theirs, theirs / ours);
    std::fflush(stdout);
  }
  platform::dos::FreeBytes(bench::inputBuffer);
  return failures == 0 ? 0 : 1;
}
