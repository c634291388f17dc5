// The host options of the DOS programs: --help and --version, taken only as
// a whole argument in lower case, wherever it stands (the first of them
// counts). They are answered before the virtual PC starts: no window, no
// temporary folder; everything else is left to the program's own options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct HostOptionTexts {
  // "" for the viewer itself, else the command ("modescan"): its --version
  // line is then "modescan (LYV/386 1.6c)".
  std::string_view programName;
  std::span<const std::string_view> usage;  // the lines of --help
  int failureExitCode = 1;  // when standard output cannot take the text
};

// The exit code when an argument is --help or --version (its text printed on
// standard output), nullopt when none is.
std::optional<int> AnswerHostOption(int argc, char** argv, const HostOptionTexts& texts);

// Writes the text on standard output: 0, or failureExitCode with a line on
// standard error when it cannot be written.
int WriteHostText(std::string_view text, std::string_view programName, int failureExitCode);

// The lines of --version: the name with the version, then the build.
std::string VersionText(std::string_view programName);

}  // namespace platform
