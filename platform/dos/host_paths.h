// The host-to-DOS direction: the DOS form of host paths, host arguments,
// host folders given drive letters of their own, and the host's glob.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/path_limits.h"

namespace platform::dos {

// A DOS directory (its trailing backslash counted, present or not) and a
// DOS path (its directory part and the whole) within those limits.
bool DosDirectoryFits(std::string_view directory);
bool DosPathFits(std::string_view path);

// Whether a folder that no drive reaches may get a letter of its own: only
// for what the user types, the program folder and the working directory,
// never for a path read from a file's contents.
enum class Reach : uint8_t { kDrivesOnly, kAnywhere };

// True for text beginning with "/" whose first component names an entry of
// the host root ("/home/...", "/srv/..."), whether or not the rest exists.
bool IsHostPath(std::string_view text);

// True for an absolute host path of an existing regular file (a line of a
// list made by ls or find).
bool IsExistingHostFile(std::string_view text);

// The DOS form of a host path (an existing entry, or a new 8.3 name in an
// existing directory), within DOS's limits: a folder whose DOS form would be
// too long, or (kAnywhere) that no drive reaches, is given the highest free
// letter from Z down. Nothing when that cannot be done.
std::optional<std::string> ReachHostPath(std::string_view hostPath, Reach reach);

// The same for an existing host directory ("Z:\" when mapped).
std::optional<std::string> MakeReachable(const std::string& hostDirectory, Reach reach = Reach::kAnywhere);

// The DOS form of an existing host path (or of a new name in an existing host
// directory) through the drive table alone: no letter is mapped, and the form
// may be longer than DOS allows.
std::optional<std::string> HostToDos(std::string_view hostPath);

// A command-line argument. A host path, or the host path after "/@", "/I" or
// "/F", becomes its DOS form; a host path whose last component is a wildcard
// becomes the DOS form of its directory, "/" and the pattern as typed
// ("C:\PICS/*.jpg": the "/" keeps the host's glob). Everything else, and a
// host path that cannot be reached, is returned unchanged.
std::string TranslateArgument(std::string_view argument);

// The DOS form of the host working directory when a drive reaches it. Used
// by the drive table at start.
std::optional<std::string> WorkingDirectoryToDos();
// Makes the working directory the current directory, through a letter of its
// own when it is too deep or outside every drive. False when it cannot.
bool ReachWorkingDirectory();

// The entries of a DOS directory whose host names match a host glob pattern
// ('*' matches every name, extension or not; a leading dot only when the
// pattern has one), in the order of the directory.
struct HostMatch {
  std::string dosName;
  uint8_t attributes = 0;
};
DosError MatchHostNames(std::string_view dosDirectory, std::string_view pattern, std::vector<HostMatch>& matches);

}  // namespace platform::dos
