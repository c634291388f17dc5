// FILE_EXCLUDE wins over FILE_FILTER: a name matching both is left out.
#include "viewer/ui/file_filter.h"

#include <string>

#include "common/file_names.h"
#include "common/text.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_list.h"

namespace viewer {
namespace {

// Decides by name which files pass the user's filters. PassesFilters asks the exclude list, then
// the include list; each list is split at commas, and its patterns are compared with the name one
// position at a time.
constexpr size_t kDotPosition = 8;
constexpr size_t kPaddedLength = 12;

// '*' at i stands for '?' up to the end of its part.
void ExpandStars(std::string& padded) {
  for (size_t i = 0; i < kPaddedLength; ++i) {
    if (padded[i] != '*') continue;
    size_t end = i < kDotPosition ? kDotPosition : kPaddedLength;
    for (size_t j = i; j < end; ++j) padded[j] = '?';
  }
}

}  // namespace

bool MatchesFilterPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return false;
  const std::string paddedName = common::PaddedName(common::UpperCase(name));
  std::string paddedPattern = common::PaddedName(common::UpperCase(pattern));
  ExpandStars(paddedPattern);
  for (size_t i = 0; i < kPaddedLength; ++i) {
    if (paddedPattern[i] != '?' && paddedPattern[i] != paddedName[i]) return false;
  }
  return true;
}

bool MatchesFilterList(std::string_view name, std::string_view list, int lastIndex) {
  // lastIndex is inclusive; a negative one tries no pattern and matches nothing.
  for (int i = 0; i <= lastIndex; ++i) {
    if (MatchesFilterPattern(name, common::ItemOf(list, ',', i))) return true;
  }
  return false;
}

bool PassesFilters(std::string_view name) {
  if (MatchesFilterList(name, options.FILE_EXCLUDE, options.fileExcludeLast)) return false;
  // A name needs a match here to pass, so a filter list without patterns lets nothing through.
  return MatchesFilterList(name, options.FILE_FILTER, options.fileFilterLast);
}

}  // namespace viewer
