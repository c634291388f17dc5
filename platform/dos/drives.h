// The drive table: letters A to Z over host directories, one current
// directory per drive, and the translation of DOS paths to host paths (the
// other direction is host_paths).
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
// Empty when unmapped; a drive reserved for a folder made at its first use
// makes it now.
std::string DriveHostRoot(char letter);
// The same without making a reserved drive's folder (for looking over the
// table).
std::string DriveHostRootIfMade(char letter);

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

}  // namespace platform::dos
