// lyvdump: decodes one image through the viewer's own path and writes it as
// the viewer would store it.
//
//   lyvdump [options] INPUT OUTPUT
//
// A JPEG file goes down the fast path first (its set-up shared with the
// viewer, jpeg_fast_path), unless it must be scaled; every other file, and a
// JPEG file the fast path cannot read, goes through the format chain and the
// output stage. The rows land at their destination rows of a shownWidth x
// shownHeight picture, written out as they come (no picture is kept); rows
// never delivered stay black. Palette pixels go through the display palette the
// viewer would load (6-bit values widened), hicolor words are widened as the
// card's scan-out does, truecolor comes out R, G, B.
//
// The program runs on the virtual PC under the headless host, so the viewer's
// modules see DOS paths, the 640 KB arena and the card as in the viewer.
//
// The conventions of djpeg: INPUT "-" is standard input, copied first into a
// file of a private folder (the decoders read DOS files, and seek); a file
// whose data end early gives what was decoded with a warning and status 4; a
// regular output file is written under a temporary name beside it and takes
// its name only when complete, so a failed run never leaves a part of a
// picture under the output's name (nor harms the file that was there).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/console.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_paths.h"
#include "platform/host_options.h"
#include "platform/program.h"
#include "platform/video/colour_widen.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_fast_path.h"
#include "viewer/jpeg/jpeg_huffman.h"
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
namespace video = platform::video;
using namespace viewer;

enum ExitStatus : int { kDecoded = 0, kNotAnImage = 1, kRefused = 2, kUsage = 3, kEndedEarly = 4 };
// A file that cannot be opened or written counts with the input that cannot.
constexpr int kNotWritten = kNotAnImage;

// The largest file the DOS file services give a size to.
constexpr uint64_t kLargestInput = 0x7FFFFFFF;

// The picture as the viewer would store it: shownWidth x shownHeight pixels of
// the display's format, written as PPM (PGM for --indices) row by row as the
// decoder delivers them. A regular output file takes each row at its place;
// other outputs (standard output, a pipe) take rows in order and the picture
// is held only when its rows may come in another order.
struct Picture {
  uint32_t width = 0, height = 0;
  uint32_t bytesPerPixel = 1;
  uint16_t displayColours = 280;  // 16, 256, 271, 272 or 280
  bool blueFirst = true;
  uint32_t outBytesPerPixel = 3;   // 3 (RGB) or 1 (an index)
  std::FILE* file = nullptr;
  std::string temporary;           // the file written until it takes its name ("" for none)
  std::string target;              // the name it takes: the output, its links followed
  bool placed = false;             // rows go to their places in the file
  bool failed = false;             // a write failed: the rest is skipped
  std::vector<bool> delivered;     // the rows some decoder row reached
  uint32_t rowsDelivered = 0;
  uint64_t headerBytes = 0;
  uint32_t nextRow = 0;            // the row the file's position is at
  std::vector<uint8_t> row;        // one row in the file's format
  std::vector<uint8_t> held;       // rows from heldFrom on, when held
  uint32_t heldFrom = 0;
  bool holding = false;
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
  std::string inputName;   // as messages name it: the argument, or "standard input"
  std::string stdinCopy;   // the private folder holding standard input's copy
  std::string inputDos;
  bool readingIni = false;
  int status = kUsage;
  Picture picture;
};
DumpState dump;

constexpr const char* kUsageText =
    "usage: lyvdump [options] INPUT OUTPUT\n"
    "  INPUT         an image file, or - for standard input\n"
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
    "  --help        this text; --version the version and the build\n"
    "exit status: 0 decoded, 1 a file not opened or written or not an image,\n"
    "2 refused by the decoder, 3 usage, 4 decoded with a warning (the data\n"
    "ended early)\n";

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

enum class Arguments { kRun, kUsageError, kHelp, kVersion };

// The options in order: --help and --version end the reading where they
// stand (an option's value is its value, whatever it says).
Arguments ParseArguments(int argc, char** argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--help") return Arguments::kHelp;
    if (argument == "--version") return Arguments::kVersion;
    if (argument == "--mode" && hasValue) {
      if (!ParseNumber(argv[++i], 0, 255, dump.mode)) return Arguments::kUsageError;
    } else if (argument == "--hicolor" && hasValue) {
      if (!ParseNumber(argv[++i], 15, 16, dump.hicolorBits)) return Arguments::kUsageError;
    } else if (argument == "--fit" && hasValue) {
      if (!ParseSize(argv[++i], dump.fitWidth, dump.fitHeight)) return Arguments::kUsageError;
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
      return Arguments::kUsageError;
    }
  }
  if (positional.size() == 2) {
    dump.inputHost = positional[0];
    dump.outputHost = positional[1];
  } else if (positional.size() == 1 && dump.discard) {
    dump.inputHost = positional[0];
  } else {
    return Arguments::kUsageError;
  }
  if (dump.indices && !PaletteMode(dump.mode)) return Arguments::kUsageError;
  return Arguments::kRun;
}

// The DOS path of a host file: through the drive table, or through a drive
// mapped for its directory.
std::optional<std::string> DosPathOf(const std::string& hostPath) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(hostPath, error), error);
  if (error) return std::nullopt;
  return dos::ReachHostPath(path.string(), dos::Reach::kAnywhere);
}

// ---- The picture ----

// One row of the display's pixels in the file's format: the indices as they
// are, or R, G, B.
void RowToFile(const uint8_t* source, uint8_t* out) {
  const Picture& p = dump.picture;
  const uint32_t width = p.width;
  if (dump.indices) {
    for (uint32_t x = 0; x < width; ++x) out[x] = source[x * p.bytesPerPixel];
  } else if (p.displayColours <= 256) {
    for (uint32_t x = 0; x < width; ++x, out += 3) {
      const uint8_t* entry = &imageInfo.palette[source[x] * 3u];
      for (int k = 0; k < 3; ++k) out[k] = video::Widen6(entry[k]);
    }
  } else if (p.displayColours == 271 || p.displayColours == 272) {
    const bool sixBitGreen = p.displayColours == 272;
    for (uint32_t x = 0; x < width; ++x, out += 3) video::HicolorRgb(source[2 * x] | source[2 * x + 1] << 8, sixBitGreen, out);
  } else if (p.blueFirst) {
    for (uint32_t x = 0; x < width; ++x) {
      out[3 * x] = source[3 * x + 2];
      out[3 * x + 1] = source[3 * x + 1];
      out[3 * x + 2] = source[3 * x];
    }
  } else {
    std::memcpy(out, source, size_t{width} * 3);
  }
}

size_t FileRowBytes() { return size_t{dump.picture.width} * dump.picture.outBytesPerPixel; }

std::string OutputName() { return dump.outputHost == "-" ? "standard output" : dump.outputHost; }

// One line for the first failure, with the host's reason.
void WriteFailed(int error) {
  Picture& p = dump.picture;
  if (!p.failed)
    platform::ReportToHost("lyvdump: " + OutputName() + ": cannot write: " + std::strerror(error));
  p.failed = true;
}

void WriteBytes(const uint8_t* bytes, size_t count) {
  if (!dump.picture.failed && std::fwrite(bytes, 1, count, dump.picture.file) != count) WriteFailed(errno);
}

// The display palette the viewer loads once the image is drawn.
void LoadPalette() { LoadDisplayPalette(); }

std::string PictureHeader() {
  const Picture& p = dump.picture;
  return std::string(dump.indices ? "P5\n" : "P6\n") + std::to_string(p.width) + " " + std::to_string(p.height) +
         "\n255\n";
}

// Removes the temporary output of a run that did not finish it (also when
// the run is ended by a signal).
void RemoveTemporaryOutput() {
  Picture& p = dump.picture;
  if (p.temporary.empty()) return;
  if (p.file) std::fclose(p.file);
  p.file = nullptr;
  unlink(p.temporary.c_str());
  p.temporary.clear();
}

// A regular file (or a name still free) is written under a temporary name
// in the folder of the file it replaces, links followed, with that file's
// permissions (a new one's as the umask gives); anything else (a device, a
// pipe) is written in place.
std::FILE* OpenOutput() {
  Picture& p = dump.picture;
  if (dump.outputHost == "-") return stdout;
  struct stat status {};
  const bool exists = stat(dump.outputHost.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    std::FILE* file = std::fopen(dump.outputHost.c_str(), "wb");
    if (!file) WriteFailed(errno);
    return file;
  }
  std::error_code error;
  const std::filesystem::path given = std::filesystem::absolute(dump.outputHost, error);
  std::filesystem::path target = exists ? std::filesystem::canonical(given, error)
                                        : std::filesystem::canonical(given.parent_path(), error) / given.filename();
  if (error || given.filename().empty()) {
    WriteFailed(error ? error.value() : EISDIR);
    return nullptr;
  }
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    WriteFailed(errno);
    return nullptr;
  }
  p.temporary = temporary;
  p.target = target.string();
  platform::AddExitProcedure(RemoveTemporaryOutput);
  mode_t mode = status.st_mode & 07777;
  if (!exists) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    WriteFailed(errno);
    close(fd);
    RemoveTemporaryOutput();
  }
  return file;
}

// Opens the output and writes the header; the display palette is final by
// now (the decoders and the output stage set it up before the first row).
// Rows never delivered stay black.
void StartPicture(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint16_t displayColours,
                  bool blueFirst, bool rowsInOrder) {
  LoadPalette();
  Picture& p = dump.picture;
  p.height = height;
  p.delivered.assign(height, false);
  if (dump.discard) return;
  p.width = width;
  p.bytesPerPixel = bytesPerPixel;
  p.displayColours = displayColours;
  p.blueFirst = blueFirst;
  p.outBytesPerPixel = dump.indices ? 1 : 3;
  p.row.assign(FileRowBytes(), 0);
  p.file = OpenOutput();
  if (!p.file) return;
  p.placed = !p.temporary.empty();
  if (p.placed) std::setvbuf(p.file, nullptr, _IOFBF, size_t{1} << 20);
  const std::string header = PictureHeader();
  p.headerBytes = header.size();
  WriteBytes(reinterpret_cast<const uint8_t*>(header.data()), header.size());
  if (!p.placed && !rowsInOrder) {
    p.holding = true;
    p.held.assign(FileRowBytes() * height, 0);
  }
}

void PlaceRow(uint32_t row, const uint8_t* source) {
  Picture& p = dump.picture;
  if (row >= p.height || !source) return;
  if (!p.delivered[row]) {
    p.delivered[row] = true;
    ++p.rowsDelivered;
  }
  if (dump.discard || p.failed || !p.file) return;
  const size_t rowBytes = FileRowBytes();
  if (!p.holding && !p.placed && row != p.nextRow) {
    // Out of order on an output that cannot seek: the rest is held.
    p.holding = true;
    p.heldFrom = p.nextRow;
    p.held.assign(rowBytes * (p.height - p.heldFrom), 0);
  }
  if (p.holding) {
    if (row >= p.heldFrom) RowToFile(source, p.held.data() + (row - p.heldFrom) * rowBytes);
    return;
  }
  RowToFile(source, p.row.data());
  if (row != p.nextRow && std::fseek(p.file, static_cast<long>(p.headerBytes + row * rowBytes), SEEK_SET) != 0) {
    WriteFailed(errno);
    return;
  }
  WriteBytes(p.row.data(), rowBytes);
  p.nextRow = row + 1;
}

// The display callback of the chain path: row i of the group goes to its
// destination row.
bool ShowDumpRows(uint16_t lastIndex) {
  for (uint16_t i = 0; i <= lastIndex && i < kRowBuffers; ++i) PlaceRow(output.rowNumbers[i], output.rowBuffers[i]);
  return true;
}

// The rows held or never delivered, and the end of the file: a temporary
// file takes the output's name only now, whole.
bool FinishPicture() {
  if (dump.discard) return true;
  Picture& p = dump.picture;
  if (!p.file) return false;
  const size_t rowBytes = FileRowBytes();
  if (p.holding) {
    WriteBytes(p.held.data(), p.held.size());
  } else if (p.placed) {
    // A file shorter than the picture ends in rows never delivered: zeros.
    if (!p.failed && std::fflush(p.file) != 0) WriteFailed(errno);
    if (!p.failed && ftruncate(fileno(p.file), static_cast<off_t>(p.headerBytes + rowBytes * p.height)) != 0)
      WriteFailed(errno);
  } else {
    for (; p.nextRow < p.height; ++p.nextRow) {
      std::fill(p.row.begin(), p.row.end(), 0);
      WriteBytes(p.row.data(), rowBytes);
    }
  }
  if (p.file == stdout) {
    if (std::fflush(p.file) != 0) WriteFailed(errno);
  } else if (std::fclose(p.file) != 0) {
    WriteFailed(errno);
  }
  p.file = nullptr;
  if (!p.temporary.empty()) {
    if (!p.failed && std::rename(p.temporary.c_str(), p.target.c_str()) != 0) WriteFailed(errno);
    if (p.failed) {
      RemoveTemporaryOutput();
    } else {
      p.temporary.clear();
    }
  }
  return !p.failed;
}

// Whether the decoding met the end of the data before the picture was
// complete: a read past the end of the file, rows no decoder row reached,
// or a JPEG file that ends before its end-of-image marker.
bool DataEndedEarly(bool jpegDecoder) {
  if (dump.picture.rowsDelivered < dump.picture.height) return true;
  return jpegDecoder ? JpegDataEndedEarly() : imageInput.readPastEnd;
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

// ---- The JPEG fast path ----

enum class FastPath { kNotTaken, kDone };

FastPath RunFastPath(int& status) {
  JpegFastDisplay display;
  display.jpegClass = JpegClassOf(ViewerOutputMode());
  if (display.jpegClass == kNoJpegClass) return FastPath::kNotTaken;
  if (!JpegOpenImage(dump.inputDos)) return FastPath::kNotTaken;
  // Only the output stage scales.
  if (dump.fit && (jpeg.jpegWidth > dump.fitWidth || jpeg.jpegHeight > dump.fitHeight)) {
    JpegClose();
    return FastPath::kNotTaken;
  }
  imageInfo.outputMode = ViewerOutputMode();
  PrintProbe();
  display.blueFirst = true;  // the card's own order
  display.hicolor16 = dump.hicolorBits == 16;
  display.forceGrey = options.FORCE_GREY;
  display.highQuality256 = options.HIQUALITY_256_COLORS;
  display.hicolorDither = options.HICOLOR_DITHER;
  JpegFastRows rows;
  if (!JpegBeginFastPath(dump.inputDos, display, rows)) {
    status = kRefused;
    return FastPath::kDone;
  }
  PrintLabel();
  JpegFastPalette(rows);
  StartPicture(rows.width, rows.height, rows.pixelBytes, output.displayColours, jpeg.byteOrderBgr, true);
  uint32_t row = 0;
  while (row < rows.height && jpeg.jpegError == kJpegOk) {
    mcuRowRoutine();
    for (uint32_t k = 0; k < rows.rowsPerCall && row < rows.height; ++k, ++row) PlaceRow(row, jpeg.jpegRows[k]);
  }
  JpegEndFastPath();
  FreeHqMap();
  status = DataEndedEarly(true) ? kEndedEarly : kDecoded;
  return FastPath::kDone;
}

// ---- The format chain and the output stage ----

// The format code the chain's JPEG handler gives (128 added for colour).
constexpr uint8_t kChainJpegFormat = 6;

int RunChain() {
  if (!OpenImageFile(dump.inputDos)) return kNotAnImage;
  imageInfo.outputMode = 5;
  if (!formatChain()) {
    CloseImageFile();
    return kNotAnImage;
  }
  PrintProbe();
  // Only the decoding's own reads count: the probes read past the end of
  // many a file that is not theirs.
  imageInput.readPastEnd = false;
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
               output.byteOrderBgr, imageInfo.rowsInOrder && !imageInfo.decoderPlacesRows);
  output.showRows = ShowDumpRows;
  decodeSteps.runDecode();
  const bool endedEarly = DataEndedEarly((imageInfo.formatCode & 0x7F) == kChainJpegFormat);
  EndOutput();
  CloseImageFile();
  return endedEarly ? kEndedEarly : kDecoded;
}

// Removes the copy of standard input and its folder.
void RemoveStandardInputCopy() {
  if (dump.stdinCopy.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(dump.stdinCopy, ignored);
  dump.stdinCopy.clear();
}

// Standard input into a file of a private folder, the input from then on:
// the decoders read DOS files, and some seek. False, with its line, when it
// cannot be made whole.
bool CopyStandardInput() {
  dump.stdinCopy = dos::MakePrivateFolder();
  if (dump.stdinCopy.empty()) {
    platform::ReportToHost("lyvdump: standard input: no private folder for its copy: " +
                           std::string(std::strerror(errno)));
    return false;
  }
  platform::AddExitProcedure(RemoveStandardInputCopy);
  dump.inputHost = dump.stdinCopy + "/STDIN";
  const int fd = open(dump.inputHost.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    platform::ReportToHost("lyvdump: standard input: cannot copy it: " + std::string(std::strerror(errno)));
    return false;
  }
  std::vector<char> buffer(size_t{1} << 16);
  uint64_t total = 0;
  std::string failure;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      platform::CheckStopSignal();
      continue;
    }
    if (got < 0) failure = std::string("cannot be read: ") + std::strerror(errno);
    if (got <= 0) break;
    total += static_cast<uint64_t>(got);
    if (total > kLargestInput) {
      failure = "larger than 2 GB";
      break;
    }
    for (ssize_t done = 0; done < got && failure.empty();) {
      const ssize_t put = write(fd, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) failure = std::string("cannot copy it: ") + std::strerror(errno);
      if (put > 0) done += put;
    }
    if (!failure.empty()) break;
  }
  if (close(fd) != 0 && failure.empty()) failure = std::string("cannot copy it: ") + std::strerror(errno);
  if (!failure.empty()) platform::ReportToHost("lyvdump: standard input: " + failure);
  return failure.empty();
}

void DumpMain() {
  run.inputBuffer = static_cast<uint8_t*>(dos::AllocateBytes(kInputBufferBytes));
  if (!run.inputBuffer) {
    platform::ReportToHost("lyvdump: not enough conventional memory");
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
      platform::ReportToHost("lyvdump: " + dump.iniHost + ": cannot be reached");
      dump.status = kUsage;
      return;
    }
    dump.readingIni = true;
    ReadIniFile(*iniDos);
    dump.readingIni = false;
  }
  dump.inputName = dump.inputHost == "-" ? "standard input" : dump.inputHost;
  if (dump.inputHost == "-" && !CopyStandardInput()) {
    dump.status = kNotAnImage;
    return;
  }
  const auto inputDos = DosPathOf(dump.inputHost);
  if (!inputDos) {
    ReportFileNotShown("lyvdump", dump.inputName, "");
    dump.status = kNotAnImage;
    return;
  }
  dump.inputDos = *inputDos;
  int status = kNotAnImage;
  if (RunFastPath(status) == FastPath::kNotTaken) status = RunChain();
  if (status != kDecoded && status != kEndedEarly) ReportFileNotShown("lyvdump", dump.inputName, dump.inputDos);
  const bool decoded = status == kDecoded || status == kEndedEarly;
  if (decoded && !FinishPicture()) {
    status = kNotWritten;
  } else if (status == kEndedEarly) {
    platform::ReportToHost("lyvdump: " + dump.inputName + ": warning: the data end early");
  }
  RemoveTemporaryOutput();
  dump.status = status;
}

}  // namespace

int main(int argc, char** argv) {
  switch (ParseArguments(argc, argv)) {
    case Arguments::kHelp:
      return platform::WriteHostText(kUsageText, "lyvdump", kNotWritten);
    case Arguments::kVersion:
      return platform::WriteHostText(platform::VersionText("lyvdump"), "lyvdump", kNotWritten);
    case Arguments::kUsageError:
      std::fputs(kUsageText, stderr);
      return kUsage;
    case Arguments::kRun:
      break;
  }
  host::InstallHeadlessHost(nullptr, nullptr, nullptr);
  // The command line is ours: the program sees only its own path.
  char* programOnly[] = {argv[0], nullptr};
  const int code = platform::RunProgram(1, programOnly, DumpMain);
  if (code != 0) return dump.readingIni ? kUsage : code;
  return dump.status;
}
