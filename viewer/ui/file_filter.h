// The wildcard patterns of FILE_FILTER and FILE_EXCLUDE, matched on the
// padded 12-character form of a name ("NAME    .EXT").
#pragma once

#include <string_view>

namespace viewer {

// In the pattern a '*' turns the rest of its part (name or extension) into
// '?'; then every position must be equal or '?'. An empty pattern matches
// nothing.
bool MatchesFilterPattern(std::string_view name, std::string_view pattern);
// Any of the first lastIndex + 1 comma-separated patterns of list.
bool MatchesFilterList(std::string_view name, std::string_view list, int lastIndex);

}  // namespace viewer
