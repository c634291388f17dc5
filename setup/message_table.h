// The setup program's texts, read by number from its message file: lines
// "<number>:<text>", empty lines and lines beginning with '#' skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

// Reads the file; "" when it is read whole, else the fatal message (file
// missing, read error, a line without ':', an illegal number, too many lines).
std::string LoadMessages(std::string_view path);
// The text of a number, or "[Text #<n> missing!]".
std::string Message(uint16_t number);
// The text with "%1" replaced by the parameter.
std::string Message(uint16_t number, std::string_view parameter);

}  // namespace setup
