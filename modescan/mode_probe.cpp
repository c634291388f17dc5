// The mode probe. The controller information (4F00h) and then each mode's
// information (4F01h) are read into the one buffer vesaInfo, so what is needed
// of the controller information (version, OEM text, mode list) is copied out
// before the first mode query. Every error ends the program at once. The file
// is written whole or not at all: into a temporary file beside the target,
// which replaces it only when complete, so a full disk keeps the working
// configuration; and an existing file that is no CFG file is never replaced.
#include "modescan/mode_probe.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/file_names.h"
#include "common/keyboard.h"
#include "common/numbers.h"
#include "common/safe_replace.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_paths.h"
#include "platform/program.h"
#include "platform/video/video_bios.h"

namespace modescan {
namespace {

constexpr int kExitWritten = 0;
constexpr int kExitNoVesa = 1;
constexpr int kExitError = 20;

constexpr uint16_t kVesaOk = 0x004F;
constexpr uint16_t kEndOfModeList = 0xFFFF;
constexpr size_t kMaxOemText = 80;

struct ProbeState {
  std::array<uint8_t, 512> vesaInfo{};
  std::string target;
  uint16_t version = 0;
  std::string oemText;
  std::vector<uint16_t> modeNumbers;
  platform::dos::DosDateTime created{};
  common::SafeWrite file;
  bool writeFailed = false;
};
ProbeState probe;

void InitModeProbe() { probe = ProbeState{}; }

// Sizes of the VESA standard's numbered modes, for BIOSes before 1.2 whose
// blocks need not carry them (108h to 10Ch are text modes).
struct StandardSize {
  uint16_t width, height;
  uint8_t bitsPerPixel;
};
constexpr uint16_t kFirstStandardMode = 0x100;
constexpr uint16_t kLastStandardMode = 0x10C;
constexpr StandardSize kStandardSizes[] = {
    {640, 400, 8},   {640, 480, 8},   {800, 600, 4},  {800, 600, 8},  {1024, 768, 4},
    {1024, 768, 8},  {1280, 1024, 4}, {1280, 1024, 8}, {80, 60, 1},   {132, 25, 1},
    {132, 43, 1},    {132, 50, 1},    {132, 60, 1},
};
static_assert(std::size(kStandardSizes) == kLastStandardMode - kFirstStandardMode + 1);

// The text of /? (and of the host option --help), spelling and all.
constexpr std::string_view kUsage[] = {
    "Usage:  MODESCAN [config file]",
    "",
    "This program checks for the presence of a VESA BIOS extension and creates an",
    "appropritae CFG file for LYV/386 and BROMA/386.",
};

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

uint16_t Word(size_t offset) {
  return static_cast<uint16_t>(probe.vesaInfo[offset] | probe.vesaInfo[offset + 1] << 8);
}

uint32_t DoubleWord(size_t offset) { return Word(offset) | static_cast<uint32_t>(Word(offset + 2)) << 16; }

// The far pointer moved on by count bytes, normalised so that the offset
// never wraps inside its segment.
uint32_t FarAdvance(uint32_t farPointer, uint32_t count) {
  uint32_t linear = (farPointer >> 16) * 16 + (farPointer & 0xFFFF) + count;
  return (linear >> 4) << 16 | (linear & 0xF);
}

std::string Quoted(std::string_view message, std::string_view parameter, std::string_view ending) {
  return std::string(message) + "\"" + std::string(parameter) + "\"" + std::string(ending);
}

[[noreturn]] void Fail(const std::string& message, int exitCode) {
  platform::ConsoleWriteLine(message);
  platform::Halt(exitCode);
}

std::string RightAligned(std::string_view text, size_t width) {
  std::string aligned(text.size() < width ? width - text.size() : 0, ' ');
  return aligned + std::string(text);
}

std::string SizeFields(uint16_t width, uint16_t height, std::string_view colours, uint16_t lineBytes) {
  return RightAligned(common::NumberText(width), 5) + RightAligned(common::NumberText(height), 5) +
         RightAligned(colours, 5) + RightAligned(common::NumberText(lineBytes), 7);
}

[[noreturn]] void Usage() {
  for (std::string_view line : kUsage) platform::ConsoleWriteLine(line);
  platform::Halt(kExitError);
}

void ChooseTarget() {
  const int count = platform::ParamCount();
  if (count > 1 || (count == 1 && platform::ParamStr(1) == "/?")) Usage();
  std::string target;
  if (count == 1) {
    target = platform::ParamStr(1);
    // A host path still in host form could not be reached: no file to open.
    if (platform::dos::IsHostPath(target)) Fail(Quoted("Can't open file ", target, "!"), kExitError);
    if (!target.empty() && target[0] == '/') Fail(Quoted("Illegal command line option ", target, "!"), kExitError);
  } else if (common::FileExists(platform::dos::ProgramDirectory() + "BROMA.EXE")) {
    target = "C:\\BROMA\\BROMA";
  } else {
    target = platform::dos::ExpandPath("LYV");
    if (target.empty() || !common::DriveWritable(common::DirectoryOf(target))) target = "C:\\LYV\\LYV";
  }
  // Whole: a target past DOS's limits is not cut into another path (and its
  // folder is not made under a cut name).
  probe.target = platform::dos::ExpandPath(common::DefaultExtensionWhole(target, "CFG"));
  const std::string directory = probe.target.substr(0, probe.target.rfind('\\') + 1);
  if (!platform::dos::DosDirectoryFits(directory))
    Fail(Quoted("Can't create directory ", common::WithoutBackslash(directory), "!"), kExitError);
}

bool CallVesa(uint16_t function, uint16_t cx) {
  probe.vesaInfo.fill(0);
  platform::video::Registers registers;
  registers.ax = function;
  registers.cx = cx;
  registers.block = probe.vesaInfo.data();
  platform::video::Int10(registers);
  return registers.ax == kVesaOk;
}

void QueryController() {
  if (!CallVesa(0x4F00, 0)) Fail("VESA graphics support not detected.", kExitNoVesa);
}

void CheckSignature() {
  const std::string signature(reinterpret_cast<const char*>(probe.vesaInfo.data()), 4);
  if (signature == "VESA") return;
  platform::ConsoleWrite(Quoted("Illegal VESA signature ", signature, "!  Continue anyway (y/n)? "));
  const char answer = common::ChooseKey("YN");
  platform::ConsoleWriteLine(std::string(1, answer));
  if (answer == 'N') platform::Halt(kExitNoVesa);
}

void ReadVersion() {
  probe.version = Word(4);
  // Some BIOSes report 1.2 as 0120h.
  if (probe.version == 0x0120) probe.version = 0x0102;
}

void ReadOemText() {
  const uint32_t pointer = DoubleWord(6);
  std::string text;
  for (uint32_t i = 0; i < common::kMaxText; ++i) {
    const uint8_t* byte = platform::video::ResolveFarPointer(FarAdvance(pointer, i), 1);
    if (!byte || *byte == 0) break;
    text += static_cast<char>(*byte);
  }
  // ATI's BIOS gives only its serial number.
  if (text == "761295520") text += " (ATI)";
  for (char& c : text) {
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  }
  if (text.size() > kMaxOemText) text.resize(kMaxOemText);
  probe.oemText = text;
}

void CopyModeList() {
  const uint32_t pointer = DoubleWord(0x0E);
  // A list that runs off the mapped memory ends there.
  for (uint32_t i = 0; i < 0x8000; ++i) {
    const uint8_t* entry = platform::video::ResolveFarPointer(FarAdvance(pointer, 2 * i), 2);
    if (!entry) break;
    const uint16_t number = static_cast<uint16_t>(entry[0] | entry[1] << 8);
    if (number == kEndOfModeList) break;
    probe.modeNumbers.push_back(number);
  }
}

void EnsureDirectory() {
  const std::string directory = common::WithoutBackslash(common::DirectoryOf(probe.target));
  if (common::IsDirectory(directory)) return;
  if (!common::MakeDirectory(directory)) Fail(Quoted("Can't create directory ", directory, "!"), kExitError);
}

void CreateTarget() {
  // "modescan photo.jpg" must not turn the photo into a configuration.
  const bool foreignFile = common::FileExists(probe.target) && common::UpperCase(common::ExtensionOf(probe.target)) != ".CFG";
  if (foreignFile || common::BeginSafeWrite(probe.target, probe.file) != platform::dos::kOk)
    Fail(Quoted("Can't open file ", probe.target, "!"), kExitError);
}

// A DOS text line; after the first failure nothing more is written.
void WriteLine(std::string_view text) {
  if (probe.writeFailed) return;
  const std::string line = std::string(text) + "\r\n";
  uint32_t done = 0;
  const auto size = static_cast<uint32_t>(line.size());
  if (platform::dos::Write(probe.file.handle, line.data(), size, done) != platform::dos::kOk || done != size)
    probe.writeFailed = true;
}

void WriteHeader() {
  WriteLine("# LYV/386 / BROMA configuration file");
  WriteLine(CreationLine(probe.created));
  WriteLine("");
  WriteLine("VESA BGR      # perhaps RGB instead of BGR");
  WriteLine("#'VESA local");
  WriteLine("#\"VESA configuration for \"" + probe.oemText + "\"");
  WriteLine("");
}

void WriteStandardModes() {
  WriteLine(StandardModeLine(320, 200, "16", 40, 0x0D));
  WriteLine(StandardModeLine(640, 480, "16", 80, 0x12));
  WriteLine(StandardModeLine(320, 200, "256", 320, 0x13));
}

// The colour specification of a mode, or "" for one the viewer cannot use.
const char* ColourSpecification(uint8_t bits, uint8_t red, uint8_t green, uint8_t blue) {
  if (bits == 4) return "16";
  if (bits == 8) return "256";
  if (bits == 15 && red == 5 && green == 5 && blue == 5) return "32k";
  if (bits == 16 && red == 5 && green == 6 && blue == 5) return "64k";
  if (bits == 24) return "16m";
  return "";
}

void WriteVesaMode(uint16_t number) {
  constexpr uint16_t kSupported = 0x01, kGraphics = 0x10;
  if (!CallVesa(0x4F01, number)) return;
  if ((Word(0) & (kSupported | kGraphics)) != (kSupported | kGraphics)) return;
  uint16_t width = Word(0x12), height = Word(0x14);
  uint8_t bits = probe.vesaInfo[0x19];
  if (probe.version < 0x0102 && number >= kFirstStandardMode && number <= kLastStandardMode) {
    const StandardSize& size = kStandardSizes[number - kFirstStandardMode];
    width = size.width;
    height = size.height;
    bits = size.bitsPerPixel;
  }
  if (width == 640 && (height == 350 || height == 400)) return;
  const uint8_t red = probe.vesaInfo[0x1F], green = probe.vesaInfo[0x21], blue = probe.vesaInfo[0x23];
  // A 32-bit mode with 8-bit masks is a truecolor mode with a fourth byte.
  if (bits > 8) bits = static_cast<uint8_t>(std::min<int>(bits, red + green + blue));
  const std::string colours = ColourSpecification(bits, red, green, blue);
  if (colours.empty()) return;
  // The viewer switches banks in steps of 64 KB.
  if (Word(6) != 64) return;
  std::string line = VesaModeLine(width, height, colours, Word(0x10), number);
  if (bits == 24) line += " R";
  WriteLine(line);
}

void CloseTarget() {
  if (probe.writeFailed) common::AbandonSafeWrite(probe.file);
  if (probe.writeFailed || common::FinishSafeWrite(probe.file) != platform::dos::kOk)
    Fail(Quoted("Can't write to file ", probe.target, "!"), kExitError);
}

}  // namespace

std::string CreationLine(const platform::dos::DosDateTime& when) {
  const char* day = kDayNames[when.dayOfWeek % 7];
  const char* month = kMonthNames[(when.month + 11) % 12];
  return std::string("# created by MODESCAN on ") + day + " " + common::NumberText(when.day) + "-" + month + "-" +
         common::NumberText(when.year) + ", " + common::NumberText(when.hour) + ":" +
         common::ZeroPadded(when.minute, 2) + ":" + common::ZeroPadded(when.second, 2);
}

std::string StandardModeLine(uint16_t width, uint16_t height, std::string_view colours, uint16_t lineBytes,
                             uint8_t biosMode) {
  return SizeFields(width, height, colours, lineBytes) + " $" + common::Hex2(biosMode) + " 0";
}

std::string VesaModeLine(uint16_t width, uint16_t height, std::string_view colours, uint16_t lineBytes,
                         uint16_t modeNumber) {
  return SizeFields(width, height, colours, lineBytes) + " $4f02 $" + common::Hex4(modeNumber);
}

std::span<const std::string_view> UsageText() { return kUsage; }

void RunModeProbe() {
  InitModeProbe();
  common::InitCommon();
  common::InitKeyboard();
  ChooseTarget();
  QueryController();
  CheckSignature();
  ReadVersion();
  ReadOemText();
  CopyModeList();
  probe.created = platform::dos::Now();
  EnsureDirectory();
  CreateTarget();
  WriteHeader();
  WriteStandardModes();
  for (uint16_t number : probe.modeNumbers) WriteVesaMode(number);
  CloseTarget();
  platform::Halt(kExitWritten);
}

}  // namespace modescan
