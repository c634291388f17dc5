// Options files are lines of "<name>=<option>". A line is cut at the comment
// characters, stripped of every blank and upper-cased before it is read, so
// "ready_beep = off ; comment" sets READY_BEEP. Errors are reported with the
// line number and end the program, except the warning about a missing start
// directory, which waits for a key.
#include "viewer/startup/options_file.h"

#include <string>
#include <variant>

#include "common/file_names.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/text_file.h"
#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/files.h"
#include "platform/program.h"
#include "viewer/startup/error_reports.h"
#include "viewer/startup/option_values.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

constexpr char kP = common::kPlaceholder;

// Where a key's value goes, by the key's grammar.
struct FileFilterTarget {
  std::string* text;
  int16_t* lastIndex;
};
struct DirectoryTarget {};
struct CfgTarget {};
struct ColourCountTarget {
  uint8_t* colourClass;
};
struct ColourListTarget {
  uint8_t* mask;
};
struct KeyTarget {
  uint16_t* code;
};
struct PanStepTarget {
  int16_t* step;
};
struct DescriptionTarget {
  uint8_t* bits;
};
using Target = std::variant<bool*, int16_t*, ColourCountTarget, ColourListTarget, KeyTarget, PanStepTarget,
                            std::array<uint8_t, 5>*, DescriptionTarget, FileFilterTarget, DirectoryTarget,
                            CfgTarget>;

struct IniKey {
  std::string_view name;
  Target target;
};

const IniKey* FindKey(std::string_view name) {
  OptionVariables& o = options;
  static const IniKey keys[] = {
      {"READY_BEEP", &o.READY_BEEP},
      {"ERROR_BEEP", &o.ERROR_BEEP},
      {"WARN_BEEP", &o.WARN_BEEP},
      {"PREVIEW", &o.PREVIEW},
      {"FILE_INFO", &o.FILE_INFO},
      {"FORCE_GREY", &o.FORCE_GREY},
      {"HICOLOR_DITHER", &o.HICOLOR_DITHER},
      {"DEFAULT_MODE_HEIGHT", &o.DEFAULT_MODE_HEIGHT},
      {"DEFAULT_MODE_COLORS", ColourCountTarget{&o.DEFAULT_MODE_COLORS}},
      {"AUTO_MODE", &o.AUTO_MODE},
      {"AUTO_MODE_TRUECOLOR", ColourListTarget{&o.AUTO_MODE_TRUECOLOR}},
      {"AUTO_MODE_HICOLOR", ColourListTarget{&o.AUTO_MODE_HICOLOR}},
      {"AUTO_MODE_GREY", ColourListTarget{&o.AUTO_MODE_GREY}},
      {"AUTO_MODE_256COLOR", ColourListTarget{&o.AUTO_MODE_256COLOR}},
      {"AUTO_MODE_16COLOR", ColourListTarget{&o.AUTO_MODE_16COLOR}},
      {"DEFAULT_DIRECTORY", DirectoryTarget{}},
      {"MENU_MOUSE_BUTTON_LEFT", KeyTarget{&o.MENU_MOUSE_BUTTON_LEFT}},
      {"MENU_MOUSE_BUTTON_MIDDLE", KeyTarget{&o.MENU_MOUSE_BUTTON_MIDDLE}},
      {"MENU_MOUSE_BUTTON_RIGHT", KeyTarget{&o.MENU_MOUSE_BUTTON_RIGHT}},
      {"VIEW_MOUSE_BUTTON_LEFT", KeyTarget{&o.VIEW_MOUSE_BUTTON_LEFT}},
      {"VIEW_MOUSE_BUTTON_MIDDLE", KeyTarget{&o.VIEW_MOUSE_BUTTON_MIDDLE}},
      {"VIEW_MOUSE_BUTTON_RIGHT", KeyTarget{&o.VIEW_MOUSE_BUTTON_RIGHT}},
      {"FOLLOW_MOUSE", &o.FOLLOW_MOUSE},
      {"USE_MOUSE", &o.USE_MOUSE},
      {"PAN_MOUSE", &o.PAN_MOUSE},
      {"PAN_IMMEDIATELY", &o.PAN_IMMEDIATELY},
      {"PAN_STEP_X", PanStepTarget{&o.PAN_STEP_X}},
      {"PAN_STEP_Y", PanStepTarget{&o.PAN_STEP_Y}},
      {"SORT_ORDER", &o.SORT_ORDER},
      {"FILE_FILTER", FileFilterTarget{&o.FILE_FILTER, &o.fileFilterLast}},
      {"FILE_EXCLUDE", FileFilterTarget{&o.FILE_EXCLUDE, &o.fileExcludeLast}},
      {"VIEW_WHILE_LOADING", &o.VIEW_WHILE_LOADING},
      {"IMAGE_DESCRIPTION", DescriptionTarget{&o.IMAGE_DESCRIPTION}},
      {"FIT_TO_SCREEN", &o.FIT_TO_SCREEN},
      {"INTERFACE_256_COLORS", &o.INTERFACE_256_COLORS},
      {"CREATE_DESCRIPTIONS", &o.CREATE_DESCRIPTIONS},
      {"CFG", CfgTarget{}},
      {"DIRECTORY_VALIDATE", &o.DIRECTORY_VALIDATE},
      {"HIQUALITY_256_COLORS", &o.HIQUALITY_256_COLORS},
      {"MAGNIFYING_GLASS", &o.MAGNIFYING_GLASS},
  };
  for (const auto& key : keys)
    if (key.name == name) return &key;
  return nullptr;
}

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A path value: a host path in its own case becomes its DOS form, through
// the drives only (a file's contents never widen what the program reaches);
// one that cannot be reached stays in host form and so names nothing.
std::string PathValue(std::string_view value, std::string_view written) {
  if (!platform::dos::IsHostPath(written)) return std::string(value);
  return platform::dos::ReachHostPath(written, platform::dos::Reach::kDrivesOnly).value_or(std::string(written));
}

ValueResult StoreValue(const Target& target, std::string_view value, std::string_view written) {
  return std::visit(
      Overloaded{
          [&](bool* flag) { return ParseOnOff(value, *flag); },
          [&](int16_t* number) { return ParseNumber(value, *number); },
          [&](ColourCountTarget t) { return ParseColourCount(value, *t.colourClass); },
          [&](ColourListTarget t) { return ParseColourList(value, *t.mask); },
          [&](KeyTarget t) { return ParseKeyValue(value, *t.code); },
          [&](PanStepTarget t) { return ParsePanStep(value, *t.step); },
          [&](std::array<uint8_t, 5>* order) { return ParseSortList(value, *order); },
          [&](DescriptionTarget t) { return ParseDescriptionList(value, *t.bits); },
          [&](FileFilterTarget t) { return ParseFileFilter(value, *t.text, *t.lastIndex); },
          // Taken whole: a path past DOS's limits names nothing, never the
          // other path its first characters make.
          [&](DirectoryTarget) -> ValueResult {
            run.startDirectory = PathValue(value, written);
            return std::nullopt;
          },
          [&](CfgTarget) -> ValueResult {
            run.cfgFileName = common::DefaultExtensionWhole(PathValue(value, written), "CFG");
            return std::nullopt;
          },
      },
      target);
}

bool IsExistingDirectory(const std::string& path) {
  uint8_t attributes = 0;
  return platform::dos::GetAttributes(path, attributes) == platform::dos::kOk &&
         (attributes & platform::dos::kAttrDirectory) != 0;
}

// The line of DEFAULT_DIRECTORY in the file being read (0: none yet).
int defaultDirectoryLine = 0;

}  // namespace

void ApplyIniLine(std::string_view path, int line, std::string_view written) {
  // Paths keep the case they were written in: a host path needs it.
  const std::string upper = common::UpperCase(written);
  const std::string_view text = upper;
  if (text.size() >= common::kMaxText) LineError(path, line, "Line too long.", "");
  size_t equals = text.find('=');
  if (common::CountItems(text, '=') != 2 || equals == 0 || equals + 1 == text.size())
    LineError(path, line, "Syntax error (format must be <name>=<option>).", "");
  std::string_view name = text.substr(0, equals);
  std::string_view value = text.substr(equals + 1);
  const IniKey* key = FindKey(name);
  if (!key) LineError(path, line, std::string("Unknown INI command \"") + kP + "\".", name);
  if (auto error = StoreValue(key->target, value, written.substr(equals + 1)))
    LineError(path, line, error->message, error->parameter);
  if (std::holds_alternative<DirectoryTarget>(key->target)) defaultDirectoryLine = line;
}

void ReadIniFile(std::string_view path) {
  common::TextFile file;
  if (auto error = file.Open(path))
    CommandError("#" + common::NumberText(error) + ": Can't find " + kP + ".", path);
  defaultDirectoryLine = 0;
  int lineNumber = 0;
  std::string line;
  while (file.ReadLine(line, common::kMaxText)) {
    ++lineNumber;
    std::string text = common::RemoveBlanks(common::StripComments(line, "#;%"));
    if (!text.empty()) ApplyIniLine(path, lineNumber, text);
  }
  if (auto error = file.Error()) {
    file.Close();
    CommandError("#" + common::NumberText(error) + ": error reading from " + kP + ".", path);
  }
  file.Close();

  // Expanded whole: one past DOS's limits, or a host path that could not be
  // reached, does not exist.
  const bool hostPath = platform::dos::IsHostPath(run.startDirectory);
  std::string directory =
      hostPath ? run.startDirectory : common::WithoutBackslash(platform::dos::ExpandPath(run.startDirectory));
  if (!hostPath && platform::dos::DosDirectoryFits(directory) && IsExistingDirectory(directory)) {
    run.startDirectory = directory;
    return;
  }
  if (options.DIRECTORY_VALIDATE)
    LineWarning(path, defaultDirectoryLine ? defaultDirectoryLine : lineNumber,
                std::string("Directory \"") + kP + "\" does not exist.", directory);
  run.startDirectory = ".";
}

void ReadOptionFiles() {
  options.SORT_ORDER = {kSortDir, kSortName, 0, 0, 0};

  bool useDefault = true;
  for (int i = 1; i <= platform::ParamCount(); ++i)
    if (common::UpperCase(platform::ParamStr(i)) == "/I-") useDefault = false;
  if (auto lyvcmd = platform::dos::GetEnv("LYVCMD"); lyvcmd && lyvcmd->find("/I-") != std::string::npos)
    useDefault = false;

  if (useDefault) {
    const std::string programIni = common::UpperCase(platform::dos::ProgramDirectory()) + "LYV.INI";
    if (common::FileExists("C:\\LYV\\LYV.INI"))
      ReadIniFile("C:\\LYV\\LYV.INI");
    else if (common::FileExists(programIni))
      ReadIniFile(programIni);
  }

  for (int i = 1; i <= platform::ParamCount(); ++i) {
    const std::string argument = platform::ParamStr(i);
    // "/I" alone names no file; the command line reports it as unknown.
    if (argument.size() <= 2 || argument[0] != '/' || (argument[1] != 'I' && argument[1] != 'i')) continue;
    const std::string typed = argument.substr(2);
    if (typed == "-") continue;
    // A host path left in host form could not be reached.
    if (platform::dos::IsHostPath(typed)) CommandError(std::string("Can't find ") + kP + ".", typed);
    std::string name = common::DefaultExtensionWhole(common::UpperCase(typed), "INI");
    if (!common::FileExists(name)) {
      name = platform::dos::ProgramDirectory() + name;
      if (!common::FileExists(name)) CommandError(std::string("Can't find ") + kP + ".", typed);
    }
    ReadIniFile(name);
  }

  run.startDirectory = common::WithBackslash(run.startDirectory);
  if (!options.USE_MOUSE) {
    options.FOLLOW_MOUSE = false;
    options.PAN_MOUSE = false;
  }
}

}  // namespace viewer
