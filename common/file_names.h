// DOS file-name routines shared by the three programs: drive, directories
// separated by '\', name of up to 8 and extension of up to 3 characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/files.h"
#include "platform/dos/path_limits.h"

namespace common {

inline constexpr size_t kMaxPath = platform::dos::kDosMaxPath;
inline constexpr size_t kMaxDirectory = platform::dos::kDosMaxDirectory;

std::string DirectoryOf(std::string_view path);      // up to and including the last '\' (67)
std::string NameOf(std::string_view path);           // 8
std::string ExtensionOf(std::string_view path);      // with its dot (4)
std::string NameAndExtension(std::string_view path); // 12
std::string DirectoryAndName(std::string_view path); // without the extension (79)
std::string DriveOf(std::string_view path);          // first two characters, upper-cased
std::string DefaultExtension(std::string_view name, std::string_view extension);  // 79
std::string PaddedName(std::string_view name);       // "NAME    .EXT"
std::string DisplayName(std::string_view name);      // "NAME     EXT", "." and ".." unsplit
std::string WithBackslash(std::string_view path);    // 67
std::string WithoutBackslash(std::string_view path);
// TEMP, else TMP, else "C:\", with a '\' appended when missing.
std::string TempDirectory();
// The runtime's path expansion (drive, root, "." and "..", upper case).
std::string ExpandPath(std::string_view path);

bool FileExists(std::string_view path);
bool IsDirectory(std::string_view path);
bool IsPlainFile(std::string_view path);
// Creates the directory; on failure the pending file error becomes 3.
bool MakeDirectory(std::string_view path);

// Calls the visitor with the directory part and each matching entry (all
// attribute bits, so hidden, system and directory entries too); recursive
// also walks the subdirectories. Returns the number of entries visited. The
// visitor returns false to stop the enumeration.
using FileVisitor = std::function<bool(const std::string& directory, const platform::dos::SearchRecord& entry)>;
int EnumerateFiles(std::string_view pattern, bool recursive, const FileVisitor& visitor);

// Whether a file can be written in the folder (a DOS directory, with or
// without its trailing '\'): creates "awritest.$$$" there as a new file (never
// replacing one of that name), closes and deletes it. A drive is a host
// folder, so the folder that would be written is tested, not its root.
bool DriveWritable(std::string_view folder);

// DefaultExtension without its cut to 79 characters: a longer name stays
// whole, so that it names no file rather than another one.
std::string DefaultExtensionWhole(std::string_view name, std::string_view extension);

// The pending file error of the runtime: the last failed file operation sets
// it, IoResult returns it and clears it.
void SetIoError(uint16_t error);
uint16_t IoResult();

}  // namespace common
