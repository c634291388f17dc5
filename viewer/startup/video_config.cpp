// A configuration file is a driver line ("VESA BGR") followed by mode lines
// ("640 480 256 640 $4f02 $0101 C"). Comments start at #, ; or % anywhere;
// blanks separate items; letters may be in either case. Every format error
// ends the run before any graphics mode is set: a file is accepted whole or
// not at all.
#include "viewer/startup/video_config.h"

#include <iterator>

#include "common/file_names.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/text_file.h"
#include "platform/console.h"
#include "platform/dos/environment.h"
#include "platform/program.h"
#include "viewer/output/output_codes.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/error_reports.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {

VideoConfiguration videoConfiguration;

namespace {

constexpr char kP = common::kPlaceholder;

// Indexed by colour class: entry 0 stands for an unset class, and classes 2 and 3 share one name.
constexpr const char* kClassNames[] = {"", "16 colors", "256 colors", "256 colors",
                                       "32K colors", "64K colors", "16M colors"};

struct ColourSpecification {
  std::string_view text;
  uint16_t colourClass;
};
// Matched against upper-cased text, so entries must be in capitals; "32k" in a file matches "32K".
// No entry may use class 0, which ReadModeLine takes as no match.
constexpr ColourSpecification kColourSpecifications[] = {
    {"4", kClass16},    {"16", kClass16},   {"8", kClass256},  {"256", kClass256}, {"15", kClass32K},
    {"32K", kClass32K}, {"64K", kClass64K}, {"24", kClass16M}, {"16M", kClass16M}};

struct OptionLetter {
  char letter;
  uint16_t bit;
};
// D has no bit: it is accepted as a letter but leaves modeFlags as it was.
constexpr OptionLetter kOptionLetters[] = {{'C', 0x01}, {'M', 0x02}, {'H', 0x04}, {'R', 0x08},
                                           {'3', 0x10}, {'4', 0x20}, {'D', 0x00}};

// Puts the placeholder between the two parts; the text that belongs there is passed separately to
// the error report.
std::string Message(const char* before, const char* after = "") { return std::string(before) + kP + after; }

// A number item, stored as a 16-bit value.
uint16_t NumberItem(const std::string& item, const std::string& path, int line, const char* name) {
  auto value = common::ParseInteger(item);
  // LineError must not return here, because the next line dereferences value without another test.
  if (!value) LineError(path, line, Message((std::string("Illegal ") + name + " \"").c_str(), "\"."), item);
  return static_cast<uint16_t>(*value);
}

// Takes the first line that holds any text. For "VESA BGR" it loads the driver VESA and sets
// byteOrderBgr to true; the driver is loaded before the byte order is checked.
void ReadDriverLine(const std::string& text, const std::string& path, int line) {
  const int items = common::CountItems(text, ' ');
  if (items != 2) LineError(path, line, Message("Illegal number of items (", ").  2 items expected."), common::NumberText(items));
  const std::string name = common::ItemOf(text, ' ', 0);
  if (name.size() > 8) LineError(path, line, Message("SVGA driver name too long (\"", "\")."), name);
  LoadDriverFile(name, path, line);
  const std::string order = common::ItemOf(text, ' ', 1);
  if (order != "BGR" && order != "RGB") LineError(path, line, Message("Unknown byte order \"", "\"."), order);
  videoConfiguration.byteOrderBgr = order == "BGR";
}

void ReadModeLine(const std::string& text, const std::string& path, int line) {
  VideoConfiguration& config = videoConfiguration;
  // lastModeIndex starts at -1, so forty modes fill 0 to 39. At the forty-first, 39 + 1 reaches
  // kMaxVideoModes and the run ends before the table is written past its end.
  if (config.lastModeIndex + 1 >= kMaxVideoModes)
    LineError(path, line, Message("Too many video modes (", " maximum)."), common::NumberText(kMaxVideoModes));
  const int items = common::CountItems(text, ' ');
  if (items != 6 && items != 7)
    LineError(path, line, Message("Illegal number of items (", ").  6 or 7 items expected."), common::NumberText(items));
  auto item = [&](int n) { return common::ItemOf(text, ' ', n); };
  VideoMode mode;
  mode.width = NumberItem(item(0), path, line, "width");
  mode.height = NumberItem(item(1), path, line, "height");
  const std::string colours = item(2);
  for (const auto& specification : kColourSpecifications)
    if (specification.text == colours) mode.colourClass = specification.colourClass;
  // Class 0 is the default of a fresh VideoMode, so it is still there only when no specification
  // matched.
  if (mode.colourClass == 0) LineError(path, line, Message("Illegal color specification \"", "\"."), colours);
  mode.lineBytes = NumberItem(item(3), path, line, "line size");
  mode.biosAx = NumberItem(item(4), path, line, "ax value");
  mode.biosBx = NumberItem(item(5), path, line, "bx value");
  if (items == 7) {
    // Letters combine by OR, so order and repeats make no difference: "CH" gives 0x01 | 0x04 =
    // 0x05.
    for (char letter : item(6)) {
      const OptionLetter* found = nullptr;
      for (const auto& option : kOptionLetters)
        if (option.letter == letter) found = &option;
      if (!found) LineError(path, line, Message("Unknown option \"", "\"."), std::string(1, letter));
      mode.modeFlags |= found->bit;
    }
  }
  // The index moves and the mode is stored only after every item has passed, so the table holds
  // complete modes.
  config.videoModeTable[static_cast<size_t>(++config.lastModeIndex)] = mode;
}

}  // namespace

// Starts from an empty configuration, so modes and byte order of a file read earlier cannot mix
// with this one.
void ReadVideoConfigFile(const std::string& path, const std::string& nameForMessages) {
  videoConfiguration = VideoConfiguration{};
  videoConfiguration.path = path;
  InitDriver();
  common::TextFile file;
  if (auto error = file.Open(path))
    CommandError("#" + common::NumberText(error) + Message(": Can't find ", "."), nameForMessages);
  int lineNumber = 0;
  bool driverRead = false;
  std::string line;
  while (file.ReadLine(line, common::kMaxText)) {
    // Counted before blank and comment lines are skipped, so error reports give the line's real
    // place in the file.
    ++lineNumber;
    // Comments go first, so their words are not counted as items: "vesa bgr # card" becomes "VESA
    // BGR", two items. Upper case is what the driver, colour and option comparisons expect.
    const std::string text = common::UpperCase(common::NormaliseBlanks(common::StripComments(line, "#;%")));
    if (text.empty()) continue;
    if (!driverRead) {
      ReadDriverLine(text, path, lineNumber);
      driverRead = true;
    } else {
      ReadModeLine(text, path, lineNumber);
    }
  }
  // ReadLine also stops the loop when reading fails, so a file cut short by an error is told from
  // a complete one only here.
  if (auto error = file.Error()) {
    file.Close();
    CommandError("#" + common::NumberText(error) + Message(": error reading from ", "."), path);
  }
  file.Close();
  // Catches an empty file as well as one that has only its driver line.
  if (videoConfiguration.lastModeIndex < 0) CommandError(Message("No video modes defined in ", "."), path);
}

// Clears the earlier choice first because it can run again on the same table. It may also change
// INTERFACE_256_COLORS to an interface mode the table really has.
void FindUiModes() {
  VideoConfiguration& config = videoConfiguration;
  config.uiMode16 = config.uiMode256 = config.textWindowMode = -1;
  int16_t mode400 = -1;
  // No early exit: when several modes fit, the last one in the file wins.
  for (int16_t i = 0; i <= config.lastModeIndex; ++i) {
    const VideoMode& mode = config.videoModeTable[static_cast<size_t>(i)];
    if (mode.width != 640) continue;
    if (mode.height == 480 && mode.colourClass == kClass16) config.uiMode16 = i;
    if (mode.height == 480 && mode.colourClass == kClass256) config.uiMode256 = i;
    if (mode.height == 400 && mode.colourClass == kClass256) mode400 = i;
  }
  // The two tests fall back in both directions. With only a 16-colour mode the option is turned
  // off; with only a 256-colour mode it is turned on. With neither, it ends up on and uiMode is
  // -1, which the check below reports.
  if (options.INTERFACE_256_COLORS && config.uiMode256 < 0) options.INTERFACE_256_COLORS = false;
  if (!options.INTERFACE_256_COLORS && config.uiMode16 < 0) options.INTERFACE_256_COLORS = true;
  config.uiMode = options.INTERFACE_256_COLORS ? config.uiMode256 : config.uiMode16;
  if (config.uiMode < 0) {
    // Must come before CommandError, which ends the run; otherwise a mode reset at the end could
    // wipe the message.
    KeepScreen();
    CommandError("Video mode for user interface (640x480x16 or 640x480x256)\r\nnot defined in CFG file.", "");
  }
  // Prefers 640x400, then 640x480 with 256 colours, then with 16. One of the last two exists once
  // the check above has passed, so the result is a valid table index.
  config.textWindowMode = mode400 >= 0 ? mode400 : config.uiMode256 >= 0 ? config.uiMode256 : config.uiMode16;
}

const char* ColourClassName(uint16_t colourClass) {
  // The bound is tested before indexing: class 7 equals the table's size and gives "".
  return colourClass < std::size(kClassNames) ? kClassNames[colourClass] : "";
}

std::string ModeListLine(int index) {
  const VideoMode& mode = videoConfiguration.videoModeTable[static_cast<size_t>(index)];
  auto right = [](int64_t value, size_t width) {
    std::string text = common::NumberText(value);
    // The size test keeps the unsigned subtraction from wrapping; a number wider than its column
    // is printed whole.
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
  };
  return "Mode #" + right(index, 2) + ": " + right(mode.width, 4) + "x" + right(mode.height, 4) + " " +
         ColourClassName(mode.colourClass);
}

void ReadVideoConfiguration() {
  const std::string& name = run.cfgFileName;
  std::string path;
  // A name with a directory ('/' counts as '\\') is used as it is; else the
  // name (the one of /F or CFG=, not always LYV.CFG) in C:\\LYV, else in
  // the program's folder.
  const std::string ownFolderFile = "C:\\LYV\\" + name;
  if (name.find_first_of("\\/") != std::string::npos)
    path = name;
  else if (common::FileExists(ownFolderFile))
    path = ownFolderFile;
  else
    path = common::UpperCase(platform::dos::ProgramDirectory()) + name;
  // The full path opens the file, while a failure to find it is reported under the name as it was
  // given.
  ReadVideoConfigFile(path, name);
  FindUiModes();
  // Listing comes after the file is read and the interface modes are found, so a faulty file ends
  // with its error and no list is printed. Halt ends the run with code 0, before any image is
  // shown.
  if (run.listModes) {
    platform::ConsoleWriteLine("");
    for (int i = 0; i <= videoConfiguration.lastModeIndex; ++i) platform::ConsoleWriteLine(ModeListLine(i));
    KeepScreen();
    platform::Halt(0);
  }
}

}  // namespace viewer
