// The start-up error reports. The fatal ones print to the text screen, keep
// it, and end the program with exit code 20.
#pragma once

#include <string_view>

namespace viewer {

inline constexpr int kExitError = 20;

// "Fatal error:", the message of the number, "Program execution aborted."
[[noreturn]] void FatalError(int number);
// "*** Error:", the message with its placeholder replaced by the parameter,
// "Type "LYV /?" for help."
[[noreturn]] void CommandError(std::string_view message, std::string_view parameter);
// "*** Error in line <n> of <path>:" and the message, then the end of the
// program. The warning form waits for a key and returns.
[[noreturn]] void LineError(std::string_view path, int line, std::string_view message,
                            std::string_view parameter);
void LineWarning(std::string_view path, int line, std::string_view message, std::string_view parameter);

}  // namespace viewer
