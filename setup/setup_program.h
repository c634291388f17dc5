// The setup program: lists the prepared card files of the program folder's
// CFG folder, asks for the card's memory and installs the chosen file as the
// viewer's video configuration; "VESA" runs the mode probe instead.
#pragma once

#include <span>
#include <string_view>

namespace setup {

// The program's main routine: ends with exit code 0 (done or cancelled) or
// 20 (an error).
[[noreturn]] void RunSetup();
// The lines of --help (the DOS program has no usage text of its own).
std::span<const std::string_view> UsageText();

}  // namespace setup
