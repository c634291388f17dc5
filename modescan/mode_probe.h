// MODESCAN, the mode probe: asks the VESA BIOS extension for the card's modes
// and writes a video configuration file for LYV/386 and BROMA/386.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace modescan {

// The program's main routine: never returns, ends with exit code 0 (written),
// 1 (no VESA BIOS, or the user declined) or 20 (command line, directory, file).
[[noreturn]] void RunModeProbe();
// The usage lines of /?, for --help as well.
std::span<const std::string_view> UsageText();

// "# created by MODESCAN on Sun 5-Jan-1997, 9:05:07".
std::string CreationLine(const platform::dos::DosDateTime& when);

// Mode lines: width, height, colours and line bytes right-aligned in 5, 5, 5
// and 7 characters, then the BIOS mode-set values.
std::string StandardModeLine(uint16_t width, uint16_t height, std::string_view colours, uint16_t lineBytes,
                             uint8_t biosMode);
std::string VesaModeLine(uint16_t width, uint16_t height, std::string_view colours, uint16_t lineBytes,
                         uint16_t modeNumber);

}  // namespace modescan
