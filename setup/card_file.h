// Prepared card files: their title and memory need, and their installation
// with the modes that need more memory than the card has turned into comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace setup {

struct CardInfo {
  std::string title;
  uint16_t needKb = 0;  // 0: no title line, or no mode line after it
};

// The title and the need of the largest mode, raised to the first memory
// size that is not smaller; false when the file cannot be opened.
bool ReadCardFile(std::string_view path, CardInfo& info);

// KB one screen of a mode line needs (16 colours counted 4 times when
// countPlanes), or nothing for a line without integer height and line size.
bool ModeLineNeed(std::string_view line, bool countPlanes, uint16_t& needKb);

// Copies the card file to target whole or not at all; mode lines needing more
// than memoryKb are written as "# " + the line.
platform::dos::DosError InstallCardFile(std::string_view source, std::string_view target, uint16_t memoryKb);

}  // namespace setup
