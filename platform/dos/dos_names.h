// DOS names of host directory entries: plain 8.3 names, and for every other
// host name an alias derived from that name alone.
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

// The DOS names of a directory's entries (given as host names, any order).
// The reserved names (DOS name and host name, as handed out earlier in this
// run) are kept for their host names and taken from everyone else; the rest
// follow from each host name alone (dos_names.cpp tells how clashes are
// settled). The result is in byte order of the host names.
std::vector<DosEntry> AssignDosNames(std::vector<std::string> hostNames,
                                     const std::vector<DosEntry>& reserved = {});

// The first alias choice of a host name ("photo.jpeg" -> "PHO~xxxx.JPE").
std::string AliasOf(std::string_view hostName);

}  // namespace platform::dos
