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
#include "platform/dos/file_identity.h"
#include "platform/dos/root_walk.h"

namespace platform::dos {

FileIdentity IdentityOf(const struct stat& info);

struct HostEntry {
  std::string hostName;
  std::string dosName;
  uint8_t attributes = 0;
  bool isSymlink = false;
  struct stat info {};    // of the target when the entry is a link
  FileIdentity identity;  // of the entry itself (the link, for a link)
};

using NameList = std::shared_ptr<const std::vector<DosEntry>>;

// True when the real host path is the root or lies below it.
bool IsInsideRoot(std::string_view realPath, std::string_view root);

// The visible entries of a host directory with their DOS names, in byte order
// of the host names: regular files and directories, and symbolic links to
// them whose real target lies inside the drive root. 3 when the directory
// cannot be read. The second form also gives the folder's identity.
DosError ListDirectoryNames(const std::string& hostDirectory, const std::string& root, NameList& names);
DosError ListDirectoryNames(const std::string& hostDirectory, const std::string& root, NameList& names,
                            FileIdentity& folder);
DosError ListFolder(const Folder& walked, NameList& names, FileIdentity& folder);

// The entry a program names: by DOS name, else by host name (exact first,
// then ignoring case). nullptr when none matches.
const DosEntry* FindByName(const NameList& names, std::string_view name);

// The same within a folder, where a DOS name handed out in this run names
// only the host name it named then: nullptr when that one is gone, even if
// another entry has the name as its host name.
const DosEntry* FindInFolder(FileIdentity folder, const NameList& names, std::string_view name);

// The names handed out in this run (listed or opened), per folder: what each
// DOS name named then. A listing keeps them for their host names; a
// destructive call checks that the name still names the same file.
struct RememberedName {
  std::string hostName;
  FileIdentity file;
};
void RememberName(FileIdentity folder, const std::string& dosName, const std::string& hostName, FileIdentity file);
void ForgetName(FileIdentity folder, const std::string& dosName);
void ForgetAllNames();
// nullptr when the name was not handed out in this folder in this run.
const RememberedName* RememberedAs(FileIdentity folder, std::string_view dosName);

// Looks at one listed entry of the folder again; false when it is no longer
// visible.
bool DescribeEntry(const Folder& folder, const DosEntry& name, HostEntry& entry);

// True when any host entry, visible or not, has the name in some case: a
// new entry must not stand beside a FIFO or an outside link of that name.
bool HostNameTaken(const Folder& folder, std::string_view name);

// The DOS attributes of a visible entry: dot-files and DESCRIPT.ION are
// hidden, a file without the owner's write bit is read-only.
uint8_t AttributesOf(std::string_view hostName, const struct stat& info);

// Characters DOS never takes in a path component (wildcards, redirection,
// quotes, control characters).
bool HasForbiddenCharacters(std::string_view component);

std::string UpperCase(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform::dos
