// The command line and the environment variable LYVCMD: the first pass for
// /? and /C, the options with their bounds and messages, and the usage text.
#pragma once

#include <span>
#include <string_view>

namespace viewer {

// Handles /? and /C on the command line at once; both end the program.
void PrescanHelpAndClear();
// Sets batchMode off, then applies the items of LYVCMD and every argument.
void ReadOptionSources();
// Interprets one item: an option, a directory or a file name.
void ParseOption(std::string_view item);
// Prints the banner and the usage lines.
void ShowUsage();
// Those lines (the first one empty), for --help as well.
std::span<const std::string_view> UsageText();

}  // namespace viewer
