/*
 * Turns the text of an option's value into the number, mask or list that the option variables
 * hold. The parsers work on local copies and write to the caller's variable only once the whole
 * value is accepted, so a bad value leaves the old setting in place. Names are looked up in small
 * constant tables by exact match, which is why the value must already be upper case and free of
 * blanks. An error carries the message and the offending text apart, and the caller joins them
 * when it reports.
 */
#include "viewer/startup/option_values.h"

#include <limits>

#include "common/numbers.h"
#include "common/text.h"
#include "viewer/startup/option_variables.h"

namespace viewer {
namespace {

constexpr char kP = common::kPlaceholder;

ValueError Error(std::string message, std::string_view parameter = {}) {
  return ValueError{std::move(message), std::string(parameter)};
}

// The range is tested before the cast, which would otherwise wrap: 40000 is refused instead of
// becoming -25536.
std::optional<int16_t> ParseInt16(std::string_view text) {
  auto value = common::ParseInteger(text);
  if (!value || *value < std::numeric_limits<int16_t>::min() || *value > std::numeric_limits<int16_t>::max())
    return std::nullopt;
  return static_cast<int16_t>(*value);
}

struct NamedCode {
  std::string_view name;
  uint16_t code;
};

// Codes from 0x100 up are 0x100 plus the scan code of a key that has no character. F10 needs a row
// because ParseKeyValue computes only the two-character names F1 to F9.
constexpr NamedCode kKeyNames[] = {
    {"RETURN", 13},      {"ENTER", 13},   {"SPACE", 32},    {"BLANK", 32},     {"BACKSPACE", 8},
    {"ERASE", 8},        {"ESCAPE", 27},  {"ESC", 27},      {"PAGEUP", 0x149}, {"PGUP", 0x149},
    {"PAGEDOWN", 0x151}, {"PGDN", 0x151}, {"UP", 0x148},    {"DOWN", 0x150},   {"LEFT", 0x14B},
    {"RIGHT", 0x14D},    {"HOME", 0x147}, {"END", 0x14F},   {"INSERT", 0x152}, {"INS", 0x152},
    {"DELETE", 0x153},   {"DEL", 0x153},  {"F10", 0x144},
};

// The codes are colour classes and also bit numbers in the masks of ParseColourList. Class 2 has
// no name here, so no options file can select it.
constexpr NamedCode kColourCounts[] = {{"16", 1}, {"256", 3}, {"32K", 4}, {"64K", 5}, {"16M", 6}};

// DATE and TIME share one key. The codes stay below 80h, the bit that ParseSortList adds for
// descending order.
constexpr NamedCode kSortKeys[] = {{"NONE", kSortNone}, {"DIR", kSortDir},   {"NAME", kSortName},
                                   {"EXT", kSortExt},   {"SIZE", kSortSize}, {"DATE", kSortDate},
                                   {"TIME", kSortDate}};

constexpr NamedCode kDescriptionTypes[] = {{"NAME", kDescribeName}, {"DIR", kDescribeDir},
                                           {"PATH", kDescribeDir},  {"EXT", kDescribeExt},
                                           {"SIZE", kDescribeSize}, {"TYPE", kDescribeType},
                                           {"DIM", kDescribeDim}};

template <size_t N>
std::optional<uint16_t> Lookup(const NamedCode (&table)[N], std::string_view name) {
  // An empty name matches no row, so an empty list item ends as an error in the callers.
  for (const auto& entry : table)
    if (entry.name == name) return entry.code;
  return std::nullopt;
}

}  // namespace

ValueResult ParseOnOff(std::string_view value, bool& result) {
  for (std::string_view on : {"ON", "1", "YES", "Y", "+"})
    if (value == on) return result = true, std::nullopt;
  for (std::string_view off : {"OFF", "0", "NO", "N", "-"})
    if (value == off) return result = false, std::nullopt;
  return Error(std::string("Unknown option \"") + kP + "\" (\"On\" or \"Off\" expected).", value);
}

ValueResult ParseNumber(std::string_view value, int16_t& result) {
  auto number = ParseInt16(value);
  if (!number) return Error(std::string("Illegal numeric value \"") + kP + "\".", value);
  result = *number;
  return std::nullopt;
}

// The sign carries the unit: "10P" is stored as -10 and "10" as 10.
ValueResult ParsePanStep(std::string_view value, int16_t& result) {
  bool percent = !value.empty() && value.back() == 'P';
  auto number = ParseInt16(percent ? value.substr(0, value.size() - 1) : value);
  if (!number) return Error(std::string("Illegal numeric value \"") + kP + "\".", value);
  result = percent ? static_cast<int16_t>(-*number) : *number;
  return std::nullopt;
}

ValueResult ParseColourCount(std::string_view value, uint8_t& colourClass) {
  auto found = Lookup(kColourCounts, value);
  if (!found) return Error(std::string("Illegal number of colors \"") + kP + "\".", value);
  colourClass = static_cast<uint8_t>(*found);
  return std::nullopt;
}

// "256,32K" gives classes 3 and 4, so the mask is 0x08 | 0x10 = 0x18. Naming a count twice changes
// nothing.
ValueResult ParseColourList(std::string_view value, uint8_t& mask) {
  uint8_t bits = 0;
  int count = common::CountItems(value, ',');
  for (int i = 0; i < count; ++i) {
    uint8_t colourClass = 0;
    if (auto error = ParseColourCount(common::ItemOf(value, ',', i), colourClass)) return error;
    bits = static_cast<uint8_t>(bits | 1u << colourClass);
  }
  mask = bits;
  return std::nullopt;
}

// Modifiers and the key may come in any order, and when several parts name keys the last one wins.
// The flags 0x200 and 0x400 lie above every key code, so the final OR loses nothing: "SHIFT+F1"
// gives 0x200 | 0x13B = 0x33B.
ValueResult ParseKeyValue(std::string_view value, uint16_t& keyCode) {
  uint16_t code = 0, flags = 0;
  bool emptySeen = false;
  int count = common::CountItems(value, '+');
  for (int i = 0; i < count; ++i) {
    std::string part = common::ItemOf(value, '+', i);
    if (part.empty()) {
      // "+" alone splits into two empty parts: the second one is the key.
      if (emptySeen) code = '+';
      emptySeen = true;
    } else if (part == "SHIFT") {
      flags |= 0x200;
    } else if (part == "CURSOR" || part == "MOVE") {
      flags |= 0x400;
    } else if (auto named = Lookup(kKeyNames, part)) {
      code = *named;
    } else if (part.size() == 2 && part[0] == 'F' && part[1] >= '1' && part[1] <= '9') {
      // '1' is 0x31, so F1 becomes 0x13B and F9 0x143, just below the F10 of the table.
      code = static_cast<uint16_t>(0x10A + part[1]);
    } else if (part.size() == 1 && part[0] >= 32 && part[0] <= 126) {
      code = static_cast<uint8_t>(part[0]);
    } else {
      return Error(std::string("Illegal key \"") + kP + "\".", part);
    }
  }
  keyCode = static_cast<uint16_t>(code | flags);
  return std::nullopt;
}

ValueResult ParseSortList(std::string_view value, std::array<uint8_t, 5>& sortOrder) {
  // Places the list does not fill stay 0, which is kSortNone. "DATE-,NAME" gives 0x85, 2, 0, 0, 0.
  std::array<uint8_t, 5> keys{};
  int count = common::CountItems(value, ',');
  for (int i = 0; i < count; ++i) {
    // Tested before the sixth item is read, as keys has room for five.
    if (i == 5) return Error("Too many sorting keys.");
    std::string name = common::ItemOf(value, ',', i);
    bool descending = !name.empty() && name.back() == '-';
    if (descending) name.pop_back();
    auto key = Lookup(kSortKeys, name);
    if (!key) return Error(std::string("Unknown sorting key \"") + kP + "\".", name);
    keys[static_cast<size_t>(i)] = static_cast<uint8_t>(*key | (descending ? kSortDescending : 0));
  }
  sortOrder = keys;
  return std::nullopt;
}

ValueResult ParseDescriptionList(std::string_view value, uint8_t& bits) {
  uint8_t result = 0;
  int count = common::CountItems(value, ',');
  for (int i = 0; i < count; ++i) {
    std::string name = common::ItemOf(value, ',', i);
    if (name == "NONE") {
      // NONE drops only what stands before it: "NAME,NONE,SIZE" leaves just the size bit, 0x08.
      result = 0;
    } else if (auto bit = Lookup(kDescriptionTypes, name)) {
      result = static_cast<uint8_t>(result | *bit);
    } else {
      return Error(std::string("Unknown description type \"") + kP + "\".", name);
    }
  }
  bits = result;
  return std::nullopt;
}

// Every pattern must fit a DOS 8.3 name, wildcards counted as characters, before anything is
// stored. "*.JPG,*.GIF" passes with lastIndex 1.
ValueResult ParseFileFilter(std::string_view value, std::string& text, int16_t& lastIndex) {
  int count = common::CountItems(value, ',');
  for (int i = 0; i < count; ++i) {
    std::string pattern = common::ItemOf(value, ',', i);
    // The whole list is reported here, since the empty pattern itself would show nothing. A comma
    // at either end is caught as well.
    if (pattern.empty()) return Error(std::string("Illegal \",,\" in file filter \"") + kP + "\".", value);
    if (pattern.find_first_of("\\:") != std::string::npos)
      return Error(std::string("Illegal \"\\\" or \":\" in file filter \"") + kP + "\".", pattern);
    size_t dot = pattern.find('.');
    bool manyDots = dot != std::string::npos && pattern.find('.', dot + 1) != std::string::npos;
    // Without a dot the whole pattern is the name part and the extension length is 0.
    size_t nameLength = dot == std::string::npos ? pattern.size() : dot;
    size_t extensionLength = dot == std::string::npos ? 0 : pattern.size() - dot - 1;
    if (pattern.size() > 12 || manyDots || nameLength > 8 || extensionLength > 3)
      return Error(std::string("Illegal file filter \"") + kP + "\".", pattern);
  }
  text = std::string(value.substr(0, common::kMaxText));
  lastIndex = static_cast<int16_t>(count - 1);
  return std::nullopt;
}

}  // namespace viewer
