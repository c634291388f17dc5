// lyvdump: decodes one image through the viewer's own path and writes it as
// the viewer would store it.
//
//   lyvdump [options] INPUT OUTPUT
//
// A JPEG file goes down the fast path first (JpegOpen, JpegReadHeaders,
// JpegStartScan, JpegPrepare, mcuRowRoutine, JpegFinish), unless it must be
// scaled; every other file, and a JPEG file the fast path cannot read, goes
// through the format chain and the output stage. The rows land at their
// destination rows of a shownWidth x shownHeight picture; rows never
// delivered stay black. Palette pixels go through the display palette the
// viewer would load (6-bit values widened), hicolor words are widened as the
// card's scan-out does, truecolor comes out R, G, B.
//
// The program runs on the virtual PC under the headless host, so the viewer's
// modules see DOS paths, the 640 KB arena and the card as in the viewer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "platform/program.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/display_palette.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/output/hq_palette.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/options_file.h"
#include "viewer/startup/error_reports.h"
#include "viewer/startup/run_state.h"

namespace {

namespace dos = platform::dos;
using namespace viewer;

enum ExitStatus : int { kDecoded = 0, kNotAnImage = 1, kRefused = 2, kUsage = 3 };

// The picture as the viewer would store it: shownWidth x shownHeight pixels of
// the display's format, and which rows a decoder delivered.
struct Picture {
  uint32_t width = 0, height = 0;
  uint32_t bytesPerPixel = 1;
  uint16_t displayColours = 280;  // 16, 256, 271, 272 or 280
  bool blueFirst = true;
  std::vector<uint8_t> pixels;
  std::vector<bool> delivered;
};

struct DumpState {
  // The command line.
  std::string inputHost, outputHost, iniHost;
  int mode = 5;
  int hicolorBits = 16;
  bool fit = false;
  uint16_t fitWidth = 0, fitHeight = 0;
  bool indices = false;
  bool info = false;
  bool discard = false;
  // The run.
  std::string inputDos;
  bool readingIni = false;
  int status = kUsage;
  Picture picture;
};
DumpState dump;

constexpr const char* kUsageText =
    "usage: lyvdump [options] INPUT OUTPUT\n"
    "  OUTPUT        a PPM file (PGM with --indices), or - for standard output\n"
    "  --mode N      output mode (default 5): 0 and 6 previews, 1 16 greys,\n"
    "                2 256 greys, 3 256 colours, 4 hicolor, 5 truecolor,\n"
    "                7 and 8 16 colours (grey, colour), 11 high-quality palette\n"
    "  --hicolor K   15 or 16: the hicolor kind of mode 4 (default 16)\n"
    "  --fit WxH     scale to fit, as FIT_TO_SCREEN does\n"
    "  --indices     write the raw indices of a palette mode as PGM\n"
    "  --ini FILE    read an options file first\n"
    "  --info        print what the probe found, one name: value per line\n"
    "  --null        decode and discard (OUTPUT may be left out)\n"
    "exit status: 0 decoded, 1 not opened or not an image, 2 refused, 3 usage\n";

bool ParseNumber(const char* text, long low, long high, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || end == text || number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

bool ParseSize(const char* text, uint16_t& width, uint16_t& height) {
  const char* x = std::strpbrk(text, "xX");
  if (!x) return false;
  int w = 0, h = 0;
  if (!ParseNumber(std::string(text, x).c_str(), 1, 65535, w) || !ParseNumber(x + 1, 1, 65535, h)) return false;
  width = static_cast<uint16_t>(w);
  height = static_cast<uint16_t>(h);
  return true;
}

bool PaletteMode(int mode) { return mode != 4 && mode != 5; }

bool ParseArguments(int argc, char** argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--mode" && hasValue) {
      if (!ParseNumber(argv[++i], 0, 255, dump.mode)) return false;
    } else if (argument == "--hicolor" && hasValue) {
      if (!ParseNumber(argv[++i], 15, 16, dump.hicolorBits)) return false;
    } else if (argument == "--fit" && hasValue) {
      if (!ParseSize(argv[++i], dump.fitWidth, dump.fitHeight)) return false;
      dump.fit = true;
    } else if (argument == "--ini" && hasValue) {
      dump.iniHost = argv[++i];
    } else if (argument == "--indices") {
      dump.indices = true;
    } else if (argument == "--info") {
      dump.info = true;
    } else if (argument == "--null") {
      dump.discard = true;
    } else if (argument == "-" || argument.rfind("--", 0) != 0) {
      positional.push_back(argument);
    } else {
      return false;
    }
  }
  if (positional.size() == 2) {
    dump.inputHost = positional[0];
    dump.outputHost = positional[1];
  } else if (positional.size() == 1 && dump.discard) {
    dump.inputHost = positional[0];
  } else {
    return false;
  }
  if (dump.inputHost == "-") return false;
  return !(dump.indices && !PaletteMode(dump.mode));
}

// The DOS path of a host file: through the drive table, or through a drive
// mapped for its directory.
std::optional<std::string> DosPathOf(const std::string& hostPath) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(hostPath, error), error);
  if (error) return std::nullopt;
  return dos::ReachHostPath(path.string(), dos::Reach::kAnywhere);
}

// The decoders in the viewer's start-up order; the chain probes them in the
// reverse order, JPEG last.
// ---- The picture ----

void StartPicture(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint16_t displayColours,
                  bool blueFirst) {
  Picture& p = dump.picture;
  p.width = width;
  p.height = height;
  p.bytesPerPixel = bytesPerPixel;
  p.displayColours = displayColours;
  p.blueFirst = blueFirst;
  p.pixels.assign(static_cast<size_t>(width) * height * bytesPerPixel, 0);
  p.delivered.assign(height, false);
}

void PlaceRow(uint32_t row, const uint8_t* source) {
  Picture& p = dump.picture;
  if (row >= p.height || !source) return;
  const size_t rowBytes = static_cast<size_t>(p.width) * p.bytesPerPixel;
  std::memcpy(p.pixels.data() + row * rowBytes, source, rowBytes);
  p.delivered[row] = true;
}

// The display callback of the chain path: row i of the group goes to its
// destination row.
bool ShowDumpRows(uint16_t lastIndex) {
  for (uint16_t i = 0; i <= lastIndex && i < kRowBuffers; ++i) PlaceRow(output.rowNumbers[i], output.rowBuffers[i]);
  return true;
}

uint8_t Widen6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
uint8_t Widen5(uint8_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// One pixel in R, G, B.
void PixelRgb(const uint8_t* pixel, uint8_t* rgb) {
  const Picture& p = dump.picture;
  if (p.displayColours <= 256) {
    const uint8_t* entry = &imageInfo.palette[pixel[0] * 3u];
    for (int k = 0; k < 3; ++k) rgb[k] = Widen6(entry[k] & 63);
  } else if (p.displayColours == 271 || p.displayColours == 272) {
    const uint16_t word = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
    rgb[2] = Widen5(word & 31);
    if (p.displayColours == 271) {
      rgb[1] = Widen5((word >> 5) & 31);
      rgb[0] = Widen5((word >> 10) & 31);
    } else {
      rgb[1] = Widen6((word >> 5) & 63);
      rgb[0] = Widen5((word >> 11) & 31);
    }
  } else {
    rgb[0] = p.blueFirst ? pixel[2] : pixel[0];
    rgb[1] = pixel[1];
    rgb[2] = p.blueFirst ? pixel[0] : pixel[2];
  }
}

bool WritePicture() {
  if (dump.discard) return true;
  const Picture& p = dump.picture;
  const bool grey = dump.indices;
  std::string data = std::string(grey ? "P5\n" : "P6\n") + std::to_string(p.width) + " " +
                     std::to_string(p.height) + "\n255\n";
  const size_t header = data.size();
  data.resize(header + static_cast<size_t>(p.width) * p.height * (grey ? 1 : 3), '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(data.data()) + header;
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = p.pixels.data() + static_cast<size_t>(y) * p.width * p.bytesPerPixel;
    for (uint32_t x = 0; x < p.width; ++x) {
      if (!p.delivered[y]) {
        out += grey ? 1 : 3;  // never delivered: black
      } else if (grey) {
        *out++ = row[x * p.bytesPerPixel];
      } else {
        PixelRgb(row + x * p.bytesPerPixel, out);
        out += 3;
      }
    }
  }
  std::FILE* file = dump.outputHost == "-" ? stdout : std::fopen(dump.outputHost.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "lyvdump: cannot write %s\n", dump.outputHost.c_str());
    return false;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (!written || !closed) std::fprintf(stderr, "lyvdump: cannot write %s\n", dump.outputHost.c_str());
  return written && closed;
}

// ---- --info ----

std::FILE* InfoStream() { return dump.outputHost == "-" ? stderr : stdout; }

void PrintProbe() {
  if (!dump.info) return;
  std::string text = FileInformationText(FileInformationFromImage());
  for (char& c : text)
    if (c == '\x02') c = 'x';
  std::FILE* out = InfoStream();
  std::fprintf(out, "formatCode: %u\n", imageInfo.formatCode);
  std::fprintf(out, "width: %u\n", imageInfo.width);
  std::fprintf(out, "height: %u\n", imageInfo.height);
  std::fprintf(out, "colourCode: %u\n", imageInfo.colourCode);
  std::fprintf(out, "bitsPerPixel: %u\n", imageInfo.bitsPerPixel);
  std::fprintf(out, "fileInformation: %s\n", text.c_str());
}

void PrintLabel() {
  if (dump.info) std::fprintf(InfoStream(), "formatLabel: %s\n", imageInfo.formatLabel.c_str());
}

// ---- The viewer's choice of output ----

// The output mode the viewer derives for the display --mode names: greyscale
// forced and the high-quality palette apply to 256 and 16 colours.
uint8_t ViewerOutputMode() {
  if (dump.mode == 3) {
    if (options.FORCE_GREY) return 2;
    if (options.HIQUALITY_256_COLORS) return 11;
  }
  if (dump.mode == 8 && options.FORCE_GREY) return 7;
  return static_cast<uint8_t>(dump.mode);
}

void PrepareDisplay() {
  output.hicolor15 = dump.hicolorBits == 15;
  output.byteOrderBgr = true;  // the card's own order, blue first
  output.hicolorDither = options.HICOLOR_DITHER;
  output.hqImageName = dump.inputDos;
}

// The display palette the viewer loads once the image is drawn.
void LoadPalette() { LoadDisplayPalette(); }

// ---- The JPEG fast path ----

enum class FastPath { kNotTaken, kDone };

// The JPEG output class of an output mode, or -1 for none.
int JpegClassOf(uint8_t mode) {
  switch (mode) {
    case 0: return 0;
    case 6: return 6;
    case 1: case 7: case 8: return 1;
    case 2: return 2;
    case 3: case 11: return 3;
    case 4: return 4;
    case 5: return 5;
    default: return -1;
  }
}

FastPath RunFastPath(int& status) {
  const uint8_t mode = ViewerOutputMode();
  int jpegClass = JpegClassOf(mode);
  if (jpegClass < 0) return FastPath::kNotTaken;
  if (!JpegOpenImage(dump.inputDos)) return FastPath::kNotTaken;
  // Only the output stage scales.
  if (dump.fit && (jpeg.jpegWidth > dump.fitWidth || jpeg.jpegHeight > dump.fitHeight)) {
    JpegClose();
    return FastPath::kNotTaken;
  }
  const bool grey = jpeg.jpegComponents == 1;
  imageInfo.outputMode = mode;
  PrintProbe();
  JpegStartScan();
  if (jpeg.jpegError != kJpegOk) {
    JpegClose();
    status = kRefused;
    return FastPath::kDone;
  }
  // A grey image (or grey forced) above class 2 is shown in 256 greys; class 3
  // uses the high-quality palette when the option is on and the file has one.
  if (jpegClass > 2 && (grey || options.FORCE_GREY)) {
    jpegClass = 2;
  } else if (jpegClass == 3 && options.HIQUALITY_256_COLORS && BuildHqPalette(dump.inputDos)) {
    jpegClass = 11;
  }
  jpeg.jpegOutput = static_cast<uint16_t>(jpegClass);
  jpeg.byteOrderBgr = true;
  jpeg.hicolorDither = options.HICOLOR_DITHER;
  jpeg.hicolor16 = dump.hicolorBits == 16;
  jpeg.hqMap = jpegClass == 11 ? HqMap() : nullptr;
  JpegPrepare();
  if (jpeg.jpegError != kJpegOk) {
    JpegClose();
    FreeHqMap();
    status = kRefused;
    return FastPath::kDone;
  }
  PrintLabel();

  // Shown size and rows per MCU row of the class.
  uint32_t width = jpeg.jpegWidth, height = jpeg.jpegHeight, rowsPerCall = jpeg.rowsPerMcuRow;
  if (jpegClass == 0) {
    width = (width + 7) / 8, height = (height + 7) / 8, rowsPerCall = jpeg.rowsPerMcuRow / 8;
  } else if (jpegClass == 6) {
    width = (width + 3) / 4, height = (height + 3) / 4, rowsPerCall = jpeg.rowsPerMcuRow / 4;
  }
  const uint32_t bytesPerPixel = jpegClass == 4 ? 2 : jpegClass == 5 ? 3 : 1;
  uint16_t displayColours = 256;
  switch (jpegClass) {
    case 0: case 6: case 1: Grey16Palette(); displayColours = 16; break;
    case 2: GreyRampPalette(); break;
    case 3: Palette332(); break;
    case 4: displayColours = dump.hicolorBits == 16 ? 272 : 271; break;
    case 5: displayColours = 280; break;
    default: break;  // 11: BuildHqPalette loaded its palette
  }
  output.displayColours = displayColours;
  StartPicture(width, height, bytesPerPixel, displayColours, jpeg.byteOrderBgr);
  uint32_t row = 0;
  while (row < height && jpeg.jpegError == kJpegOk) {
    mcuRowRoutine();
    for (uint32_t k = 0; k < rowsPerCall && row < height; ++k, ++row) PlaceRow(row, jpeg.jpegRows[k]);
  }
  JpegFinish();
  JpegClose();
  interfaceColours.drawColour = 0;
  LoadPalette();
  FreeHqMap();
  status = kDecoded;
  return FastPath::kDone;
}

// ---- The format chain and the output stage ----

int RunChain() {
  if (!OpenImageFile(dump.inputDos)) return kNotAnImage;
  imageInfo.outputMode = 5;
  if (!formatChain()) {
    CloseImageFile();
    return kNotAnImage;
  }
  PrintProbe();
  imageInfo.outputMode = ViewerOutputMode();
  PrepareDisplay();
  if (dump.fit) SetScaling(dump.fitWidth, dump.fitHeight);
  if (!decodeSteps.beginDecode()) {
    EndOutput();
    CloseImageFile();
    return kRefused;
  }
  PrintLabel();
  StartPicture(output.shownWidth, output.shownHeight, output.outBytesPerPixel, output.displayColours,
               output.byteOrderBgr);
  output.showRows = ShowDumpRows;
  decodeSteps.runDecode();
  EndOutput();
  CloseImageFile();
  LoadPalette();
  return kDecoded;
}

void DumpMain() {
  run.inputBuffer = static_cast<uint8_t*>(dos::AllocateBytes(kInputBufferBytes));
  if (!run.inputBuffer) {
    std::fprintf(stderr, "lyvdump: not enough conventional memory\n");
    dump.status = kRefused;
    return;
  }
  OutputInit(run.inputBuffer);
  jpeg.jpegBufferSize = kInputBufferBytes;
  JpegInit(run.inputBuffer, kInputBufferBytes);
  RegisterDecoders();
  if (!dump.iniHost.empty()) {
    const auto iniDos = DosPathOf(dump.iniHost);
    if (!iniDos) {
      std::fprintf(stderr, "lyvdump: cannot reach %s\n", dump.iniHost.c_str());
      dump.status = kUsage;
      return;
    }
    dump.readingIni = true;
    ReadIniFile(*iniDos);
    dump.readingIni = false;
  }
  const auto inputDos = DosPathOf(dump.inputHost);
  if (!inputDos) {
    ReportFileNotShown("lyvdump", dump.inputHost, "");
    dump.status = kNotAnImage;
    return;
  }
  dump.inputDos = *inputDos;
  int status = kNotAnImage;
  if (RunFastPath(status) == FastPath::kNotTaken) status = RunChain();
  if (status != kDecoded) ReportFileNotShown("lyvdump", dump.inputHost, dump.inputDos);
  if (status == kDecoded && !WritePicture()) status = kUsage;
  dump.status = status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArguments(argc, argv)) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  host::InstallHeadlessHost(nullptr, nullptr, nullptr);
  // The command line is ours: the program sees only its own path.
  char* programOnly[] = {argv[0], nullptr};
  const int code = platform::RunProgram(1, programOnly, DumpMain);
  if (code != 0) return dump.readingIni ? kUsage : code;
  return dump.status;
}
