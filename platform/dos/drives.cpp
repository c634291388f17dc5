// The drive table and the translation of DOS paths to host paths.
//
// - The setting "C=/srv/pics;D=/" replaces the table (letters in either case;
//   host directories made canonical with realpath). A directory that does not
//   exist is kept, but every access to its drive gives 21 (drive not ready).
//   Without a setting C is $HOME and D is "/". An unmapped letter gives 15.
// - Each drive has a current directory, kept in DOS form ("PICS\2024"). At
//   start the current drive and directory are the DOS form of the host
//   working directory, through the drive whose host directory is the longest
//   prefix of its real path; when no drive reaches it, the root of C (or of
//   the first mapped drive).
// - A DOS path is expanded (drive, current directory, "." and "..", where
//   ".." at the root stays at the root) and then walked component by
//   component on descriptors from the drive's root folder (root_walk.h), each
//   component found by its DOS name or its host name. A link on the way is
//   walked from the root as well; one that leads outside is not found and is
//   not listed at all.
// - A setting that cannot be read maps no drive: the program refuses to start.
// - MapToFreeLetter gives a host directory the highest free letter from Z
//   down to C; the host-to-DOS direction (host_paths) decides when.
#include "platform/dos/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/path_limits.h"
#include "platform/dos/path_resolution.h"

namespace platform::dos {
namespace {


struct DriveState {
  std::array<std::string, 26> hostRoot{};          // "" when unmapped
  // A letter reserved for a folder made at its first use (hostRoot still "").
  std::array<HostRootMaker, 26> pending{};
  std::array<std::string, 26> currentDirectory{};  // DOS form, no leading '\'
  char currentDrive = 'C';
};
DriveState drives;

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int DriveIndex(char letter) {
  char upper = UpperLetter(letter);
  return (upper >= 'A' && upper <= 'Z') ? upper - 'A' : -1;
}

// "C=/srv/pics;D=/": items LETTER=/absolute/folder, blanks around an item
// and empty items (a trailing ";") are harmless; anything else, a letter
// given twice, or no item at all makes the whole setting unreadable.
bool ParseSetting(std::string_view setting, std::array<std::string, 26>& table) {
  std::array<std::string, 26> parsed{};
  bool any = false;
  for (const std::string& rawItem : SplitPath(setting, ';')) {
    size_t first = rawItem.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    size_t last = rawItem.find_last_not_of(" \t");
    std::string item = rawItem.substr(first, last - first + 1);
    if (item.size() < 3 || !IsLetter(item[0]) || item[1] != '=' || item[2] != '/') return false;
    std::string& root = parsed[DriveIndex(item[0])];
    if (!root.empty()) return false;
    root = CanonicalHost(item.substr(2));
    any = true;
  }
  if (any) table = parsed;
  return any;
}

void DefaultTable(std::array<std::string, 26>& table) {
  table = {};
  const char* home = getenv("HOME");
  if (home && *home) table['C' - 'A'] = CanonicalHost(home);
  table['D' - 'A'] = "/";
}

// The DOS components of a path, as given (case kept), with the drive's
// current directory in front of a relative path and "." and ".." resolved.
struct Expanded {
  char drive = 'C';
  std::vector<std::string> components;
  bool trailingBackslash = false;
};

Expanded Expand(std::string_view path) {
  Expanded result;
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  std::string_view rest = text;
  result.drive = drives.currentDrive;
  if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
    result.drive = UpperLetter(rest[0]);
    rest.remove_prefix(2);
  }
  result.trailingBackslash = !rest.empty() && rest.back() == '\\';
  std::vector<std::string> parts;
  if (rest.empty() || rest[0] != '\\') {
    int index = DriveIndex(result.drive);
    if (index >= 0) parts = SplitPath(drives.currentDirectory[index], '\\');
  }
  for (std::string& part : SplitPath(rest, '\\')) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  result.components = std::move(parts);
  return result;
}

void SetStartDirectory() {
  if (std::optional<std::string> dos = WorkingDirectoryToDos()) {
    drives.currentDrive = (*dos)[0];
    drives.currentDirectory[DriveIndex((*dos)[0])] = dos->substr(3);
    return;
  }
  drives.currentDrive = 'C';
  if (!drives.hostRoot['C' - 'A'].empty()) return;
  for (int i = 0; i < 26; ++i) {
    if (!drives.hostRoot[i].empty()) {
      drives.currentDrive = static_cast<char>('A' + i);
      return;
    }
  }
}

}  // namespace

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

std::string CanonicalHost(const std::string& path) {
  const std::string real = RealPath(path);
  if (!real.empty()) return real;
  std::string kept = path;
  while (kept.size() > 1 && kept.back() == '/') kept.pop_back();
  return kept;
}

bool IsHostDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> SplitPath(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinDos(char drive, const std::vector<std::string>& components, bool trailingBackslash) {
  std::string result{drive, ':', '\\'};
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result += '\\';
    result += components[i];
  }
  if (trailingBackslash && !components.empty()) result += '\\';
  return result;
}

std::string JoinHost(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool InitDrives(const char* setting) {
  drives = DriveState{};
  ForgetAllNames();
  if (!setting || !*setting) {
    DefaultTable(drives.hostRoot);
  } else if (!ParseSetting(setting, drives.hostRoot)) {
    return false;  // no drives at all: nothing is reachable by mistake
  }
  SetStartDirectory();
  return true;
}

bool DriveMapped(char letter) {
  int index = DriveIndex(letter);
  return index >= 0 && (!drives.hostRoot[index].empty() || drives.pending[index]);
}

std::string DriveHostRoot(char letter) {
  int index = DriveIndex(letter);
  if (index < 0) return std::string();
  if (HostRootMaker maker = drives.pending[index]) {
    drives.pending[index] = nullptr;
    drives.hostRoot[index] = maker();
  }
  return drives.hostRoot[index];
}

std::string DriveHostRootIfMade(char letter) {
  int index = DriveIndex(letter);
  return index >= 0 ? drives.hostRoot[index] : std::string();
}

namespace {

int FreeLetterIndex() {
  for (int index = 'Z' - 'A'; index >= 'C' - 'A'; --index)
    if (drives.hostRoot[index].empty() && !drives.pending[index]) return index;
  return -1;
}

std::string RootOf(int index) { return std::string{static_cast<char>('A' + index), ':', '\\'}; }

}  // namespace

std::optional<std::string> MapToFreeLetter(const std::string& hostDirectory) {
  if (!IsHostDirectory(hostDirectory)) return std::nullopt;
  const int index = FreeLetterIndex();
  if (index < 0) return std::nullopt;
  drives.hostRoot[index] = CanonicalHost(hostDirectory);
  drives.currentDirectory[index].clear();
  return RootOf(index);
}

std::optional<std::string> ReserveFreeLetter(HostRootMaker maker) {
  const int index = FreeLetterIndex();
  if (index < 0 || !maker) return std::nullopt;
  drives.pending[index] = maker;
  drives.currentDirectory[index].clear();
  return RootOf(index);
}

void UnmapDrive(char letter) {
  int index = DriveIndex(letter);
  if (index < 0) return;
  drives.hostRoot[index].clear();
  drives.pending[index] = nullptr;
  drives.currentDirectory[index].clear();
  if (UpperLetter(letter) == drives.currentDrive) SetStartDirectory();
}

char CurrentDrive() { return drives.currentDrive; }

DosError SetCurrentDrive(char letter) {
  if (!DriveMapped(letter)) return kInvalidDrive;
  drives.currentDrive = UpperLetter(letter);
  return kOk;
}

DosError GetCurrentDirectory(char letter, std::string& directory) {
  if (letter == 0 || letter == '@') letter = drives.currentDrive;
  if (!DriveMapped(letter)) return kInvalidDrive;
  directory = drives.currentDirectory[DriveIndex(letter)];
  return kOk;
}

DosError ChangeDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists || !S_ISDIR(resolved.entry.info.st_mode)) return kPathNotFound;
  std::string directory = resolved.dosPath.substr(3);
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  drives.currentDirectory[DriveIndex(resolved.drive)] = directory;
  return kOk;
}

std::string ExpandPath(std::string_view path) {
  Expanded expanded = Expand(path);
  return UpperCase(JoinDos(expanded.drive, expanded.components, expanded.trailingBackslash));
}

DosError ResolveDosPath(std::string_view path, ResolvedPath& resolved) {
  resolved = ResolvedPath{};
  Expanded expanded = Expand(path);
  int index = DriveIndex(expanded.drive);
  if (index < 0 || !DriveMapped(expanded.drive)) return kInvalidDrive;
  const std::string root = DriveHostRoot(expanded.drive);
  if (root.empty()) return kDriveNotReady;  // its folder could not be made
  Folder folder;
  if (!OpenRoot(root, folder)) return kDriveNotReady;
  std::string full = JoinDos(expanded.drive, expanded.components, expanded.trailingBackslash);
  if (full.rfind('\\') + 1 > kDosMaxDirectory) return kPathNotFound;
  // A name that makes the path too long is one DOS cannot have.
  bool nameFits = full.size() <= kDosMaxPath;

  resolved.drive = expanded.drive;
  resolved.driveRoot = root;
  resolved.dosPath = JoinDos(expanded.drive, {}, false);
  const std::vector<std::string>& components = expanded.components;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    if (HasForbiddenCharacters(components[i])) return kPathNotFound;
    NameList names;
    FileIdentity listed;
    if (ListFolder(folder, names, listed) != kOk) return kPathNotFound;
    const DosEntry* found = FindInFolder(listed, names, components[i]);
    HostEntry entry;
    if (!found || !DescribeEntry(folder, *found, entry) || !S_ISDIR(entry.info.st_mode)) return kPathNotFound;
    RememberName(listed, entry.dosName, entry.hostName, entry.identity);
    if (!EnterFolder(folder, entry.hostName)) return kPathNotFound;
    resolved.dosPath += entry.dosName + "\\";
  }

  resolved.parentHost = folder.HostPath();
  if (components.empty()) {
    resolved.isRoot = true;
    resolved.exists = true;
    resolved.hostPath = root;
    fstat(folder.fd(), &resolved.entry.info);
    resolved.entry.attributes = 0x10;
    resolved.parent = std::move(folder);
    return kOk;
  }
  resolved.name = components.back();
  if (nameFits && !HasForbiddenCharacters(resolved.name)) {
    NameList names;
    if (ListFolder(folder, names, resolved.folder) != kOk) return kPathNotFound;
    const DosEntry* found = FindInFolder(resolved.folder, names, resolved.name);
    resolved.exists = found && DescribeEntry(folder, *found, resolved.entry);
    resolved.nameValid = !resolved.exists && IsValidShortName(UpperCase(resolved.name));
  } else {
    struct stat info {};
    if (fstat(folder.fd(), &info) == 0) resolved.folder = IdentityOf(info);
  }
  resolved.hostPath = JoinHost(resolved.parentHost, resolved.exists ? resolved.entry.hostName : resolved.name);
  resolved.dosPath += resolved.exists ? resolved.entry.dosName : UpperCase(resolved.name);
  resolved.parent = std::move(folder);
  return kOk;
}

DosError ResolvePath(std::string_view path, std::string& hostPath) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  hostPath = resolved.hostPath;
  return kOk;
}

}  // namespace platform::dos
