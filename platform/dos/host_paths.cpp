// The host-to-DOS direction of the drive table.
//
// - The DOS form of a real host path walks its components from the host
//   directory of the drive that reaches it (the longest prefix), each
//   component by the DOS name its directory listing gives it.
// - MakeReachable maps a host directory no drive reaches to the highest free
//   letter from Z down to C.
// - A host argument is translated when it names an existing host entry, or
//   a new name in an existing directory other than "/" (so "/S5" stays an
//   option even though "/" exists).
#include "platform/dos/host_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/path_resolution.h"

namespace platform::dos {
namespace {

bool IsHostDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CanonicalHost(const std::string& path) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) return real;
  std::string kept = path;
  while (kept.size() > 1 && kept.back() == '/') kept.pop_back();
  return kept;
}

std::vector<std::string> Split(std::string_view text, char separator) {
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

std::string JoinDos(char drive, const std::vector<std::string>& components) {
  std::string result{drive, ':', '\\'};
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result += '\\';
    result += components[i];
  }
  return result;
}

// The drive whose host directory is the longest prefix of a real host path.
int DriveReaching(const std::string& realPath) {
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string root = DriveHostRoot(static_cast<char>('A' + i));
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
  for (const std::string& component : Split(relative, '/')) {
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

}  // namespace

std::optional<std::string> WorkingDirectoryToDos() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return std::nullopt;
  char real[PATH_MAX];
  if (!realpath(cwd, real)) return std::nullopt;
  return ExistingHostToDos(real);
}

std::optional<std::string> MakeReachable(const std::string& hostDirectory) {
  if (!IsHostDirectory(hostDirectory)) return std::nullopt;
  if (std::optional<std::string> dos = ExistingHostToDos(CanonicalHost(hostDirectory))) return dos;
  return MapToFreeLetter(hostDirectory);
}

std::optional<std::string> HostToDos(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  std::string path(hostPath);
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) return ExistingHostToDos(real);

  // A new name in an existing directory.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return std::nullopt;  // a dangling link
  if (!realpath(parent.c_str(), real) || !IsHostDirectory(real)) return std::nullopt;
  std::string upper = UpperCase(name);
  if (!IsValidShortName(upper)) return std::nullopt;
  std::optional<std::string> dosParent = ExistingHostToDos(real);
  if (!dosParent) return std::nullopt;
  if (dosParent->back() != '\\') *dosParent += '\\';
  return *dosParent + upper;
}

std::string TranslateArgument(std::string_view argument) {
  std::string text(argument);
  if (text.empty() || text[0] != '/') return text;
  struct stat info {};
  bool existing = stat(text.c_str(), &info) == 0;
  if (!existing && text.find('/', 1) == std::string::npos) return text;
  std::optional<std::string> dos = HostToDos(text);
  if (dos) return *dos;
  // A wildcard in an existing directory ("/home/ann/pics/*.jpg", quoted so
  // that no shell expands it) names the files it matches there.
  const size_t slash = text.rfind('/');
  const std::string pattern = text.substr(slash + 1);
  if (!existing && slash > 0 && pattern.find_first_of("*?") != std::string::npos &&
      pattern.find_first_of("\\:") == std::string::npos) {
    if (std::optional<std::string> directory = HostToDos(text.substr(0, slash))) {
      std::string result = *directory;
      if (result.back() != '\\') result += '\\';
      for (char c : pattern) result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      return result;
    }
  }
  return text;
}

}  // namespace platform::dos
