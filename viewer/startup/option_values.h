// The value grammars of the options file. Each parser takes the value as the
// reader leaves it (upper case, no blanks) and either stores the value or
// returns the message (with its placeholder) and the parameter to report.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

struct ValueError {
  std::string message;    // holds the placeholder where the parameter goes
  std::string parameter;
};
using ValueResult = std::optional<ValueError>;  // nothing: the value is stored

ValueResult ParseOnOff(std::string_view value, bool& result);
ValueResult ParseNumber(std::string_view value, int16_t& result);
// A pixel count, or the negated percentage when the value ends in P.
ValueResult ParsePanStep(std::string_view value, int16_t& result);
// "16", "256", "32K", "64K", "16M" as a colour class.
ValueResult ParseColourCount(std::string_view value, uint8_t& colourClass);
// A comma-separated list of colour counts as a bit set of classes.
ValueResult ParseColourList(std::string_view value, uint8_t& mask);
ValueResult ParseKeyValue(std::string_view value, uint16_t& keyCode);
ValueResult ParseSortList(std::string_view value, std::array<uint8_t, 5>& sortOrder);
ValueResult ParseDescriptionList(std::string_view value, uint8_t& bits);
// The list text and the number of patterns minus one.
ValueResult ParseFileFilter(std::string_view value, std::string& text, int16_t& lastIndex);

}  // namespace viewer
