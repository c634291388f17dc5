// Host folders reached from a drive's root folder one component at a time on
// directory descriptors, so that no link swapped in on the way leads outside.
// Private to the file services and the drives.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// A descriptor, closed when the last copy goes.
using SharedFd = std::shared_ptr<const int>;
SharedFd AdoptFd(int descriptor);  // nullptr for a negative one

// A folder inside a drive: the descriptors of the root and of every folder on
// the way (".." steps back along them) and the host names below the root.
struct Folder {
  std::string root;                // the drive's host directory (a real path)
  std::vector<SharedFd> fds;       // fds[0] is the root, back() this folder
  std::vector<std::string> names;  // host names of the folders below the root
  int fd() const { return *fds.back(); }
  std::string HostPath() const;    // the root joined with the names
};

// Opens a drive's root folder; false when it is no folder.
bool OpenRoot(const std::string& root, Folder& folder);

// Steps into the host entry of that name, a folder or a link to one. A link
// is resolved from the root the same way (at most 40 links); false when a
// link leads outside the root, or the entry is missing or no folder.
bool EnterFolder(Folder& folder, std::string_view name);

// Follows links: on return the folder holds the entry that the name leads to
// and the name is that entry's (not a link; missing when the link dangles),
// or "" when it leads to a folder by "." or "..". False as for EnterFolder.
bool FollowName(Folder& folder, std::string& name);

// The folder of a host path at or below the root.
bool OpenHostFolder(const std::string& root, const std::string& hostDirectory, Folder& folder);

}  // namespace platform::dos
