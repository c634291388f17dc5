// Number texts and conversions of the common library.
#include "common/numbers.h"

#include <string>

namespace common {
namespace {

// Digits are filled from the right, lowest four bits first, so bits above the requested count are
// dropped: 0x1234 with 2 digits gives "34".
std::string HexDigits(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string result(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    result[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return result;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string NumberText(int64_t value) { return std::to_string(value); }

// A minus sign counts towards the width and the zeros go in front of it, so -5 in width 4 gives
// "00-5"; longer numbers are never cut.
std::string ZeroPadded(int64_t value, int width) {
  std::string digits = NumberText(value);
  // Right-aligned in the width, then every leading blank becomes a zero.
  if (width > 0 && digits.size() < static_cast<size_t>(width))
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

std::string Hex2(uint32_t value) { return HexDigits(value, 2); }
std::string Hex4(uint32_t value) { return HexDigits(value, 4); }
std::string Hex8(uint32_t value) { return HexDigits(value, 8); }

bool ParseHex(std::string_view text, uint32_t& value) {
  value = 0;
  if (text.empty()) return false;
  for (char c : text) {
    int digit = HexValue(c);
    if (digit < 0) return false;
    // Beyond eight digits the oldest are shifted out, and after a failure value holds the digits
    // read so far.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

uint16_t MulDiv(uint16_t a, uint16_t b, uint16_t c) {
  // A zero divisor gives the largest result rather than a fault.
  if (c == 0) return 0xFFFF;
  // Widened first, because 65535 * 65535 would overflow the int both operands promote to.
  uint32_t product = static_cast<uint32_t>(a) * b;
  // Only the low 16 bits of the quotient are kept: 65535 * 2 / 1 gives 65534.
  return static_cast<uint16_t>(product / c);
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  bool hex = at < text.size() && text[at] == '$';
  if (hex) ++at;
  // Rejects an empty text as well as a lone "-", "$" or "-$".
  if (at == text.size()) return std::nullopt;
  const uint32_t base = hex ? 16 : 10;
  // The magnitude may reach 2^31 only for a negative number.
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  uint64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    int digit = hex ? HexValue(text[at]) : (text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + static_cast<uint32_t>(digit);
    // Checked after each digit, so the next multiplication starts from at most 2^31 and cannot
    // wrap 64 bits; "$FFFFFFFF" is refused here, not read as -1.
    if (magnitude > limit) return std::nullopt;
  }
  // Negated in 64 bits, since 2147483648 has no positive int32_t form.
  int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return static_cast<int32_t>(signedValue);
}

}  // namespace common
