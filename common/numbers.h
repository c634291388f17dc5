// Number texts and small arithmetic helpers shared by the three programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

std::string NumberText(int64_t value);
// Decimal right-aligned in width, leading blanks turned into zeros.
std::string ZeroPadded(int64_t value, int width);
std::string Hex2(uint32_t value);
std::string Hex4(uint32_t value);
std::string Hex8(uint32_t value);
// Hexadecimal digits in either case; false at the first other character (and
// for an empty text).
bool ParseHex(std::string_view text, uint32_t& value);
// Unsigned a * b / c with a 32-bit intermediate and a 16-bit result.
uint16_t MulDiv(uint16_t a, uint16_t b, uint16_t c);
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Decimal, or '$' and hexadecimal digits, with an optional sign. The value when
// the whole text converts into a signed 32-bit number, else nothing.
std::optional<int32_t> ParseInteger(std::string_view text);

}  // namespace common
