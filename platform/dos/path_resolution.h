// How a DOS path given by a program is found on the host, and the host path
// helpers under it. Private to the modules of the DOS layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/host_directory.h"

namespace platform::dos {

struct ResolvedPath {
  char drive = 0;
  std::string driveRoot;    // host directory of the drive
  std::string dosPath;      // full DOS path, existing components by their DOS names
  std::string parentHost;   // host directory holding the last component
  Folder parent;            // the same, walked from the drive's root
  FileIdentity folder;      // of parentHost
  std::string name;         // the last component as the program gave it ("" for the root)
  bool isRoot = false;
  bool exists = false;      // the last component names a visible entry
  bool nameValid = false;   // otherwise: the name is one DOS could create
  HostEntry entry;          // when it exists (the root: a directory)
  std::string hostPath;     // the entry, or the new name in parentHost
};
// Every call that acts on the entry does so relative to parent.fd(), by the
// entry's host name (or the new name), never by hostPath.

// 15 for an unmapped drive, 21 when the drive's host directory is missing,
// 3 for a directory part longer than 67 characters or a directory on the
// way that is missing or bad. A missing last component is no error here
// (exists stays false); one that DOS could not name (bad characters, the
// path longer than 79 characters) leaves nameValid false as well.
DosError ResolveDosPath(std::string_view path, ResolvedPath& resolved);

// Maps a host directory to the highest free letter even when another drive
// reaches it (a private directory must not be reached by a name that a
// sibling could take over). Returns "L:\".
std::optional<std::string> MapToFreeLetter(const std::string& hostDirectory);
// Reserves the highest free letter for a folder that maker makes when the
// drive is first used (it returns the host directory, or "" when it cannot);
// "L:\\", or none when no letter is free.
using HostRootMaker = std::string (*)();
std::optional<std::string> ReserveFreeLetter(HostRootMaker maker);
void UnmapDrive(char letter);

// realpath, or "" when the path cannot be resolved.
std::string RealPath(const std::string& path);
// realpath, or the path without trailing slashes when it cannot be resolved.
std::string CanonicalHost(const std::string& path);
bool IsHostDirectory(const std::string& path);
// The non-empty parts of a text between separators.
std::vector<std::string> SplitPath(std::string_view text, char separator);
// "C:\" and the components joined with backslashes.
std::string JoinDos(char drive, const std::vector<std::string>& components, bool trailingBackslash = false);

// The host path joined with one more name.
std::string JoinHost(const std::string& directory, std::string_view name);

}  // namespace platform::dos
