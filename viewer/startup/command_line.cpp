/*
 * Turns the words of LYVCMD and of the command line into settings kept in run and options.
 * PrescanHelpAndClear answers /? and /C at once and halts. ReadOptionSources passes the items one
 * by one to ParseOption, which sorts them by their first characters: names go to
 * ParseFileArgument, single letters to ParseSingleLetter, and longer options are handled by their
 * first letter, a number being a video mode. Items act in the order they are read, so later ones
 * can replace earlier values.
 */
#include "viewer/startup/command_line.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/file_names.h"
#include "common/numbers.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_paths.h"
#include "platform/program.h"
#include "platform/video/video_bios.h"
#include "viewer/startup/error_reports.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

constexpr char kP = common::kPlaceholder;

const std::string kUnknownOption = std::string("Unknown command line option \"/") + kP + "\".";

// The text of /? and of the host option --help: the banner, then the usage.
constexpr std::string_view kUsage[] = {
    "",
    "LYV/386 1.6c - fast viewer for JPEG, GIF, PNG, BMP, PCX, TGA, IFF, PNM and PCD images",
    "Usage:   LYV [<options>] [<filename>[.JPG] ...]",
    "Wildcards (\"*\", \"?\") are allowed, also directory names.",
    "Interactive mode is entered if no filenames/directories are present.",
    "Options: /? - display this help text",
    "         /n - use video mode number n",
    "         /L - list all available video modes",
    "         /G - force greyscaled display",
    "         /K - exit immediately and keep image on screen",
    "         /C - clear screen and return to text mode",
    "         /Iname - use additional ini file \"name\" (by default LYV.INI only)",
    "         /Fname - use CFG file \"name\" (by default LYV.CFG)",
    "         /Ssecs - slideshow mode (by default 10 seconds)",
    "         /@name - take image file names from file \"name\"",
    "Options may also be specified in the environment variable LYVCMD.",
    "Video card/modes are defined in LYV.CFG (same directory as LYV.EXE).",
};

// A range "<a>-<b>" of text cells with a <= b, both within 0..maximum.
enum class RangeResult { kOk, kSyntax, kIllegal };
// low and high are written only when the whole range is good. With a <= b tested, the lower limit
// on a and the upper limit on b cover both numbers, so the casts to int16_t lose nothing.
RangeResult ParseRange(std::string_view text, int maximum, int16_t& low, int16_t& high) {
  if (common::CountItems(text, '-') != 2) return RangeResult::kSyntax;
  auto a = common::ParseInteger(common::ItemOf(text, '-', 0));
  auto b = common::ParseInteger(common::ItemOf(text, '-', 1));
  if (!a || !b || *a < 0 || *b > maximum || *a > *b) return RangeResult::kIllegal;
  low = static_cast<int16_t>(*a);
  high = static_cast<int16_t>(*b);
  return RangeResult::kOk;
}

// One axis of the text window: /X gives columns, /Y rows. When the other axis
// is still unset it follows from this one, so the window keeps the shape of
// the full 80x25 screen.
struct WindowAxis {
  char letter;
  int maximum;
  const char* syntax;  // "<left>-<right>"
  const char* bounds;  // "x value ... left<=right"
};
constexpr WindowAxis kColumns{'X', 79, "<left>-<right>", "x value %, must be from 0 to 79, left<=right."};
constexpr WindowAxis kRows{'Y', 24, "<top>-<bottom>", "y value %, must be from 0 to 24, top<=bottom."};

void ParseTextWindow(const std::string& text, const WindowAxis& axis) {
  TextWindow& w = run.textWindow;
  const bool columns = axis.letter == 'X';
  int16_t& low = columns ? w.left : w.top;
  int16_t& high = columns ? w.right : w.bottom;
  // The two error cases end without a break, so they rely on CommandError not returning.
  switch (ParseRange(text, axis.maximum, low, high)) {
    case RangeResult::kSyntax:
      CommandError(std::string("Syntax error (") + kP + "), must be: /" + axis.letter + axis.syntax + ".", text);
    case RangeResult::kIllegal: {
      std::string message = std::string("Illegal ") + axis.bounds;
      message[message.find('%')] = kP;
      CommandError(message, text);
    }
    case RangeResult::kOk:
      break;
  }
  int16_t& otherLow = columns ? w.top : w.left;
  int16_t& otherHigh = columns ? w.bottom : w.right;
  // -1 marks an axis not set yet. An axis set earlier is kept, and one derived here is still
  // replaced when its own option comes later.
  if (otherLow != -1) return;
  otherLow = 0;
  // A window of a few columns still keeps one row, so that images are never
  // fitted into nothing.
  const int span = high - low + 1;
  // /X0-39 spans 40 columns: 40 * 25 / 80 = 12 rows, so bottom is 11. /X0-1 would give 0 - 1 = -1,
  // which max lifts to 0. The other direction needs no such floor: a single row gives 80 / 25 = 3
  // columns, so right is 2.
  otherHigh = static_cast<int16_t>(columns ? std::max(0, span * 25 / 80 - 1) : span * 80 / 25 - 1);
}

void ParseSingleLetter(char letter) {
  switch (letter) {
    case '!':
      run.exitAfterFirst = true;
      break;
    case '?':
      ShowUsage();
      platform::Halt(0);
    case 'G':
      options.FORCE_GREY = true;
      break;
    case 'K':
      run.exitAfterFirst = true;
      run.keepImage = true;
      break;
    case 'L':
      run.listModes = true;
      break;
    case 'S':
      run.slideshowOn = true;
      break;
    default:
      CommandError(kUnknownOption, std::string(1, letter));
  }
}

void ParseFileArgument(std::string_view item) {
  // Expanded whole: a directory past DOS's limits is no start directory
  // (cut, it would name another one), so it is shown as a file and missed.
  std::string path = platform::dos::ExpandPath(item);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  uint8_t attributes = 0;
  // A root is recognised by its form alone, so it counts even when the attribute lookup fails.
  bool isRoot = path.size() == 3 && path[1] == ':' && path[2] == '\\';
  bool isDirectory = platform::dos::GetAttributes(path, attributes) == platform::dos::kOk &&
                     (attributes & platform::dos::kAttrDirectory) != 0;
  if ((isRoot || isDirectory) && platform::dos::DosDirectoryFits(path)) {
    run.startDirectory = common::WithBackslash(path);
  } else {
    run.batchMode = true;
  }
}

}  // namespace

std::span<const std::string_view> UsageText() { return kUsage; }

void ShowUsage() {
  KeepScreen();
  for (std::string_view line : kUsage) platform::ConsoleWriteLine(line);
}

// Must run before ReadOptionSources: /C has no case in the option parser, which would report it as
// unknown. Only whole arguments of the command line are compared; LYVCMD is not looked at.
void PrescanHelpAndClear() {
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    const std::string argument = platform::ParamStr(i);
    if (argument == "/?") {
      ShowUsage();
      platform::Halt(0);
    }
    if (common::UpperCase(argument) == "/C") {
      KeepScreen();
      platform::video::BiosSetMode(0x03);
      platform::Halt(0);
    }
  }
}

void ParseOption(std::string_view item) {
  if (item.empty()) return;
  if (item[0] != '/') {
    ParseFileArgument(item);
    return;
  }
  // A host path still in host form could not be reached: a file all the
  // same, which the batch then misses.
  if (platform::dos::IsHostPath(item)) {
    run.batchMode = true;
    return;
  }
  if (item.size() == 1) CommandError(kUnknownOption, "");
  const std::string rest = common::UpperCase(item.substr(1));
  // A single digit such as /7 passes on to the default case below, which reads it as a mode
  // number.
  if (rest.size() == 1 && !std::isdigit(static_cast<unsigned char>(rest[0]))) {
    ParseSingleLetter(rest[0]);
    return;
  }
  const std::string text = rest.substr(1);
  switch (rest[0]) {
    case '@':
      run.batchMode = true;
      break;
    case 'F':
      run.cfgFileName = common::DefaultExtensionWhole(text, "CFG");
      break;
    case 'I':
      break;  // the options files were read at start-up
    case 'S': {
      auto delay = common::ParseInteger(text);
      if (!delay || *delay < 0 || *delay > 255)
        CommandError(std::string("Illegal slideshow delay \"") + kP + "\".", text);
      run.slideshowDelay = static_cast<uint8_t>(*delay);
      run.slideshowOn = true;
      break;
    }
    case 'X':
      ParseTextWindow(text, kColumns);
      break;
    case 'Y':
      ParseTextWindow(text, kRows);
      break;
    default: {
      // The whole of rest must be a number: /12 selects mode 12, while /G1 ends as an unknown
      // option.
      auto mode = common::ParseInteger(rest);
      if (!mode || *mode < 0 || *mode > 39) CommandError(kUnknownOption, rest);
      run.defaultModeIndex = static_cast<int16_t>(*mode);
      run.currentModeIndex = static_cast<uint16_t>(*mode);
      options.AUTO_MODE = false;
      break;
    }
  }
}

// LYVCMD is read first, so the command line wins when both give a value: /S5 there and /S20 as an
// argument leave a delay of 20. Switches such as /G only turn on, so a later item cannot undo
// them.
void ReadOptionSources() {
  run.batchMode = false;
  if (auto lyvcmd = platform::dos::GetEnv("LYVCMD")) {
    const std::string items = common::NormaliseBlanks(lyvcmd->substr(0, common::kMaxText));
    const int count = common::CountItems(items, ' ');
    for (int i = 0; i < count; ++i) ParseOption(common::ItemOf(items, ' ', i));
  }
  for (int i = 1; i <= platform::ParamCount(); ++i) ParseOption(platform::ParamStr(i));
}

}  // namespace viewer
