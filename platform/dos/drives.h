// The drive table: letters A to Z over host directories, one current
// directory per drive, and the translation between host and DOS paths.
//
// Every DOS path is resolved inside its drive's host directory: ".." above the
// root stays at the root, and a symbolic link whose target lies outside the
// drive's tree is treated as absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace platform::dos {

// Replaces the table from a setting such as "C=/srv/pics;D=/". Without a
// setting: C is the user's home directory, D is "/". Sets the current drive
// and directory from the host working directory. Returns false, leaving no
// drive mapped, when the setting cannot be read: a program must not start.
bool InitDrives(const char* setting);

bool DriveMapped(char letter);
std::string DriveHostRoot(char letter);  // empty when unmapped

// Maps a host directory to the highest free letter (Z downwards) when no
// drive reaches it; returns its DOS path, or nothing when no letter is free.
// Used for the program directory and a private temporary directory.
std::optional<std::string> MakeReachable(const std::string& hostDirectory);

char CurrentDrive();
DosError SetCurrentDrive(char letter);
// The current directory of a drive without the drive and first backslash
// ("PICS\\2024", or "" at the root), as DOS function 47h gives it.
DosError GetCurrentDirectory(char letter, std::string& directory);
DosError ChangeDirectory(std::string_view path);

// Expands a path to its full DOS form (drive, root backslash, components),
// upper-cased, "." and ".." resolved, "/" taken as "\". The path need not
// exist. Like the runtime's expansion routine it never fails: an unmapped
// drive is expanded all the same.
std::string ExpandPath(std::string_view path);

// The host path a DOS path names (existing or not, inside its drive), or an
// error: 15 for an unmapped drive, 3 when a directory on the way is missing.
DosError ResolvePath(std::string_view path, std::string& hostPath);

// The DOS form of an existing host path (or of a new name in an existing host
// directory), when a drive reaches it.
std::optional<std::string> HostToDos(std::string_view hostPath);

// A command-line argument: an absolute host path to an existing file or
// directory, or a new file in an existing directory, becomes its DOS form;
// everything else is returned unchanged.
std::string TranslateArgument(std::string_view argument);

}  // namespace platform::dos
