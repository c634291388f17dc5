// Host directories as DOS sees them: the visible entries with their DOS names,
// and a fresh look at one entry. Private to the file services and the drives.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_names.h"

namespace platform::dos {

struct HostEntry {
  std::string hostName;
  std::string dosName;
  uint8_t attributes = 0;
  bool isSymlink = false;
  struct stat info {};  // of the target when the entry is a link
};

using NameList = std::shared_ptr<const std::vector<DosEntry>>;

// True when the real host path is the root or lies below it.
bool IsInsideRoot(std::string_view realPath, std::string_view root);

// The visible entries of a host directory with their DOS names, in byte order
// of the host names: regular files and directories, and symbolic links to
// them whose real target lies inside the drive root. 3 when the directory
// cannot be read.
DosError ListDirectoryNames(const std::string& hostDirectory, const std::string& root, NameList& names);

// The entry a program names: by DOS name, else by host name (exact first,
// then ignoring case). nullptr when none matches.
const DosEntry* FindByName(const std::vector<DosEntry>& names, std::string_view name);

// Looks at one listed entry again; false when it is no longer visible.
bool DescribeEntry(const std::string& hostDirectory, const std::string& root, const DosEntry& name,
                   HostEntry& entry);

// True when any host entry, visible or not, has the name in some case: a
// new entry must not stand beside a FIFO or an outside link of that name.
bool HostNameTaken(const std::string& hostDirectory, std::string_view name);

// The DOS attributes of a visible entry.
uint8_t AttributesOf(std::string_view hostName, const struct stat& info);

// Characters DOS never takes in a path component (wildcards, redirection,
// quotes, control characters).
bool HasForbiddenCharacters(std::string_view component);

std::string UpperCase(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform::dos
