// The host-to-DOS direction of the drive table.
//
// - The DOS form of a real host path walks its components from the host
//   directory of the drive that reaches it (the longest prefix), each
//   component by the DOS name its directory listing gives it.
// - A folder whose DOS form is past DOS's limits (a deep folder inside a
//   drive) is given the highest free letter from Z down, and so is a folder
//   no drive reaches when the caller allows it. A folder mapped once keeps
//   its letter: the longest drive root wins, so later paths below it use it.
// - A host argument is a path whose first component names an entry of the
//   host root, so "/S5" stays an option even though "/" exists.
#include "platform/dos/host_paths.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fnmatch.h>

#include <utility>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/path_resolution.h"

namespace platform::dos {
namespace {

// The drive whose host directory is the longest prefix of a real host path.
int DriveReaching(const std::string& realPath) {
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string root = DriveHostRootIfMade(static_cast<char>('A' + i));
    if (root.empty() || !IsInsideRoot(realPath, root)) continue;
    if (best < 0 || root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  return best;
}

// The DOS form of an existing real host path, walking its components from
// the drive's host directory.
std::optional<std::string> ExistingHostToDos(const std::string& realPath) {
  int index = DriveReaching(realPath);
  if (index < 0) return std::nullopt;
  const std::string root = DriveHostRoot(static_cast<char>('A' + index));
  std::string relative = root == "/" ? realPath.substr(1) : realPath.substr(root.size());
  std::vector<std::string> dosComponents;
  std::string host = root;
  for (const std::string& component : SplitPath(relative, '/')) {
    NameList names;
    if (ListDirectoryNames(host, root, names) != kOk) return std::nullopt;
    const DosEntry* found = nullptr;
    for (const DosEntry& entry : *names) {
      if (entry.hostName == component) found = &entry;
    }
    if (!found) return std::nullopt;
    dosComponents.push_back(found->dosName);
    host = JoinHost(host, component);
  }
  return JoinDos(static_cast<char>('A' + index), dosComponents);
}

std::optional<std::string> ReachRealDirectory(const std::string& realDirectory, Reach reach) {
  std::optional<std::string> dos = ExistingHostToDos(realDirectory);
  if (dos && DosDirectoryFits(*dos)) return dos;
  if (!dos && (reach == Reach::kDrivesOnly || DriveReaching(realDirectory) >= 0)) return std::nullopt;
  return MapToFreeLetter(realDirectory);
}

std::string WithDosSeparator(std::string dos) {
  if (dos.back() != '\\') dos += '\\';
  return dos;
}

std::string ParentOf(const std::string& realPath) {
  size_t slash = realPath.rfind('/');
  return slash == 0 ? "/" : realPath.substr(0, slash);
}

// A host path that names nothing yet (not even a dangling link) in an
// existing directory: the directory's real path and the name as DOS writes
// it, when the name is a valid short one.
struct NewName {
  std::string parent;
  std::string dosName;
};
std::optional<NewName> NewNameIn(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return std::nullopt;  // a dangling link
  std::string parent = RealPath(slash == 0 ? "/" : path.substr(0, slash));
  if (parent.empty() || !IsHostDirectory(parent)) return std::nullopt;
  std::string upper = UpperCase(name);
  if (!IsValidShortName(upper)) return std::nullopt;
  return NewName{std::move(parent), std::move(upper)};
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// A host path typed by the user: the file or directory, or a wildcard in
// its last component.
std::optional<std::string> TranslateHostPath(const std::string& text) {
  struct stat info {};
  const size_t slash = text.rfind('/');
  const std::string pattern = text.substr(slash + 1);
  if (stat(text.c_str(), &info) != 0 && slash > 0 && HasWildcard(pattern) &&
      pattern.find_first_of("\\:") == std::string::npos && !HasWildcard(text.substr(0, slash))) {
    std::optional<std::string> directory = ReachHostPath(text.substr(0, slash), Reach::kAnywhere);
    if (!directory) return std::nullopt;
    // A root keeps no backslash: "C:/*" is the root of C all the same.
    if (directory->size() == 3) directory->pop_back();
    return *directory + "/" + pattern;
  }
  return ReachHostPath(text, Reach::kAnywhere);
}

}  // namespace

bool DosDirectoryFits(std::string_view directory) {
  return directory.size() + (!directory.empty() && directory.back() == '\\' ? 0 : 1) <= kDosMaxDirectory;
}

bool DosPathFits(std::string_view path) {
  const size_t separator = path.rfind('\\');
  return path.size() <= kDosMaxPath && (separator == std::string_view::npos || separator + 1 <= kDosMaxDirectory);
}

bool IsExistingHostFile(std::string_view text) {
  if (text.empty() || text[0] != '/') return false;
  struct stat info {};
  return stat(std::string(text).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsHostPath(std::string_view text) {
  if (text.size() < 2 || text[0] != '/') return false;
  const std::string first(text.substr(1, text.find('/', 1) - 1));
  if (first.empty() || first == "." || first == "..") return false;
  struct stat info {};
  return lstat(("/" + first).c_str(), &info) == 0;
}

std::optional<std::string> ReachHostPath(std::string_view hostPath, Reach reach) {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  std::string path(hostPath);
  const std::string real = RealPath(path);
  if (!real.empty()) {
    struct stat info {};
    if (stat(real.c_str(), &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return ReachRealDirectory(real, reach);
    if (!ReachRealDirectory(ParentOf(real), reach)) return std::nullopt;
    // The folder fits (by its own letter if need be), so the file, a name of
    // at most twelve characters in it, fits as well.
    return ExistingHostToDos(real);
  }

  const std::optional<NewName> fresh = NewNameIn(std::move(path));
  if (!fresh) return std::nullopt;
  std::optional<std::string> dosParent = ReachRealDirectory(fresh->parent, reach);
  if (!dosParent) return std::nullopt;
  return WithDosSeparator(*dosParent) + fresh->dosName;
}

std::optional<std::string> MakeReachable(const std::string& hostDirectory, Reach reach) {
  if (!IsHostDirectory(hostDirectory)) return std::nullopt;
  return ReachRealDirectory(CanonicalHost(hostDirectory), reach);
}

std::optional<std::string> HostToDos(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  std::string path(hostPath);
  const std::string real = RealPath(path);
  if (!real.empty()) return ExistingHostToDos(real);

  const std::optional<NewName> fresh = NewNameIn(std::move(path));
  if (!fresh) return std::nullopt;
  std::optional<std::string> dosParent = ExistingHostToDos(fresh->parent);
  if (!dosParent) return std::nullopt;
  return WithDosSeparator(*dosParent) + fresh->dosName;
}

std::string TranslateArgument(std::string_view argument) {
  std::string text(argument);
  if (IsHostPath(text)) return TranslateHostPath(text).value_or(text);
  // The text of "/@list", "/Iname" and "/Fname".
  if (text.size() > 2 && text[0] == '/' && std::string_view("@IiFf").find(text[1]) != std::string_view::npos &&
      IsHostPath(text.substr(2))) {
    std::optional<std::string> dos = ReachHostPath(text.substr(2), Reach::kAnywhere);
    if (dos) return text.substr(0, 2) + *dos;
  }
  return text;
}

std::optional<std::string> WorkingDirectoryToDos() {
  const std::string real = RealPath(".");
  if (real.empty()) return std::nullopt;
  return ExistingHostToDos(real);
}

bool ReachWorkingDirectory() {
  const std::string real = RealPath(".");
  if (real.empty()) return false;
  std::optional<std::string> dos = ReachRealDirectory(real, Reach::kAnywhere);
  if (!dos || ChangeDirectory(*dos) != kOk) return false;
  return SetCurrentDrive((*dos)[0]) == kOk;
}

DosError MatchHostNames(std::string_view dosDirectory, std::string_view pattern, std::vector<HostMatch>& matches) {
  matches.clear();
  ResolvedPath directory;
  const std::string dosPath = WithDosSeparator(std::string(dosDirectory.empty() ? "." : dosDirectory));
  if (DosError error = ResolveDosPath(dosPath, directory)) return error;
  if (!directory.exists || !S_ISDIR(directory.entry.info.st_mode)) return kPathNotFound;
  Folder folder = directory.parent;
  if (!directory.isRoot && !EnterFolder(folder, directory.entry.hostName)) return kPathNotFound;
  // One listing of the folder, whatever its size.
  NameList names;
  FileIdentity identity;
  if (DosError error = ListFolder(folder, names, identity)) return error;
  const std::string hostPattern(pattern);
  for (const DosEntry& name : *names) {
    if (fnmatch(hostPattern.c_str(), name.hostName.c_str(), FNM_PERIOD) != 0) continue;
    HostEntry entry;
    if (DescribeEntry(folder, name, entry))
      matches.push_back({entry.dosName, entry.attributes});
  }
  return kOk;
}

}  // namespace platform::dos
