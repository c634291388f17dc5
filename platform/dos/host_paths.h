// The host-to-DOS direction: the DOS form of host paths, host arguments, and
// host folders mapped to free drive letters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::dos {

// Maps a host directory to the highest free letter (Z downwards) when no
// drive reaches it; returns its DOS path, or nothing when no letter is free.
// Used for the program directory and a private temporary directory.
std::optional<std::string> MakeReachable(const std::string& hostDirectory);

// The DOS form of an existing host path (or of a new name in an existing host
// directory), when a drive reaches it.
std::optional<std::string> HostToDos(std::string_view hostPath);

// A command-line argument: an absolute host path to an existing file or
// directory, or a new file in an existing directory, becomes its DOS form;
// everything else is returned unchanged.
std::string TranslateArgument(std::string_view argument);

// The DOS form of the host working directory when a drive reaches it. Used
// by the drive table at start.
std::optional<std::string> WorkingDirectoryToDos();

}  // namespace platform::dos
