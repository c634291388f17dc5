// DOS names of host directory entries: plain 8.3 names, and stable aliases in
// the VFAT manner for every other host name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// True when the text is a valid DOS 8.3 name (upper case, allowed characters,
// at most one dot, name 1 to 8 and extension 0 to 3 characters, no device name).
bool IsValidShortName(std::string_view name);

// The 11-character form used by find first/next ("PHOTO   JPG"); '*' fills the
// rest of its field with '?'. Returns false for a pattern DOS does not accept.
bool PatternToFcb(std::string_view pattern, std::string& fcb);
bool FcbMatches(std::string_view fcbPattern, std::string_view shortName);

struct DosEntry {
  std::string hostName;   // the name on the host
  std::string dosName;    // what DOS sees
};

// The DOS names of a directory's entries (given as host names, any order):
// every valid 8.3 name upper-cased, of case-twins the first in byte order
// keeps the plain name, every other name an alias derived from the name.
// The result is in byte order of the host names.
std::vector<DosEntry> AssignDosNames(std::vector<std::string> hostNames);

}  // namespace platform::dos
