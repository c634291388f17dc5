#include "viewer/startup/error_reports.h"

#include <string>

#include "common/keyboard.h"
#include "common/numbers.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/program.h"
#include "viewer/startup/run_state.h"

namespace viewer {

using platform::ConsoleWriteLine;

[[noreturn]] void FatalError(int number) {
  KeepScreen();
  ConsoleWriteLine("Fatal error:");
  switch (number) {
    case 5:
      ConsoleWriteLine("Not enough conventional memory.");
      break;
    case 100:
      ConsoleWriteLine("Can not initialize GFX module.");
      break;
    default:
      ConsoleWriteLine("Unexpected error #" + common::NumberText(number) + ".");
      break;
  }
  ConsoleWriteLine("Program execution aborted.");
  platform::Halt(kExitError);
}

[[noreturn]] void CommandError(std::string_view message, std::string_view parameter) {
  KeepScreen();
  ConsoleWriteLine("");
  ConsoleWriteLine("*** Error:");
  ConsoleWriteLine(common::Substitute(message, common::kPlaceholder, parameter));
  ConsoleWriteLine("Type \"LYV /?\" for help.");
  platform::Halt(kExitError);
}

namespace {

void PrintLineReport(std::string_view path, int line, std::string_view message, std::string_view parameter) {
  ConsoleWriteLine("");
  ConsoleWriteLine("*** Error in line " + common::NumberText(line) + " of " + std::string(path) + ":");
  ConsoleWriteLine(common::Substitute(message, common::kPlaceholder, parameter));
}

}  // namespace

[[noreturn]] void LineError(std::string_view path, int line, std::string_view message,
                            std::string_view parameter) {
  KeepScreen();
  PrintLineReport(path, line, message, parameter);
  platform::Halt(kExitError);
}

void LineWarning(std::string_view path, int line, std::string_view message, std::string_view parameter) {
  PrintLineReport(path, line, message, parameter);
  ConsoleWriteLine("<<< Press any key to continue. >>>");
  common::WaitForKey();
}

}  // namespace viewer
