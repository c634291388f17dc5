/*
 * Cuts the file name off the executable's path and probes the disk with stat, which follows links,
 * to choose between that folder and a data folder near it; a failed probe counts as absent.
 */
#include "platform/dos/program_folder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace platform::dos {
namespace {

constexpr const char* kDataFolder = "/../share/lyv";
constexpr const char* kMarker = "/LYV.CFG";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ProgramFolderOf(const std::string& realExecutable) {
  const std::string own = FolderOf(realExecutable);
  if (IsFile(own + kMarker)) return own;
  // A folder of "/" is dropped to avoid a doubled slash; realpath then removes the "..", so
  // /opt/bin gives /opt/share/lyv.
  const std::string data = (own == "/" ? std::string() : own) + kDataFolder;
  char real[PATH_MAX];
  return IsFolder(data) && realpath(data.c_str(), real) ? std::string(real) : own;
}

}  // namespace platform::dos
