// Listing host directories with DOS names.
//
// The directory screen walks a directory with find first/next, which lists
// it again at every step, and every path resolved lists each folder on its
// way; so the names of the last kListingsKept directories listed are kept
// while each directory is unchanged. Changes are seen through the directory's
// modification and change times, trusted only when they lie clearly before
// the listing (a coarse file-system clock could otherwise hide a change made
// just after it): by 50 ms on file systems with fine time stamps, by 3 s on
// those that count whole seconds (FAT counts in 2 s). Every entry handed out is looked at again (DescribeEntry),
// so the containment of links never rests on the kept names.
#include "platform/dos/host_directory.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <cstring>

namespace platform::dos {
namespace {

constexpr int64_t kFineMarginNs = 50'000'000;
constexpr int64_t kCoarseMarginNs = 3'000'000'000;

constexpr size_t kListingsKept = 16;

struct ListingCache {
  std::string hostDirectory;
  std::string root;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  timespec listedAt{};
  NameList names;
};
struct ListingCaches {
  std::array<ListingCache, kListingsKept> kept;
  size_t nextSlot = 0;  // the slot a new directory takes, oldest first
};
ListingCaches caches;

ListingCache* KeptListing(const std::string& hostDirectory, const std::string& root) {
  for (ListingCache& cache : caches.kept)
    if (cache.names && cache.hostDirectory == hostDirectory && cache.root == root) return &cache;
  return nullptr;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A directory time stamp that lies clearly before the listing began.
bool ClearlyBefore(const timespec& stamp, const timespec& listedAt) {
  int64_t margin = stamp.tv_nsec != 0 ? kFineMarginNs : kCoarseMarginNs;
  return Nanoseconds(stamp) + margin < Nanoseconds(listedAt);
}

bool VisibleType(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// The target of a link, when it is visible and lies inside the root.
bool LinkTargetInside(const std::string& path, const std::string& root, struct stat& info) {
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return false;
  if (!IsInsideRoot(real, root)) return false;
  return stat(real, &info) == 0 && VisibleType(info.st_mode);
}

bool EntryVisible(const std::string& hostDirectory, const std::string& root, const dirent& item) {
  if (item.d_type == DT_REG || item.d_type == DT_DIR) return true;
  if (item.d_type != DT_LNK && item.d_type != DT_UNKNOWN) return false;
  std::string path = Join(hostDirectory, item.d_name);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISLNK(info.st_mode)) return VisibleType(info.st_mode);
  return LinkTargetInside(path, root, info);
}

}  // namespace

bool IsInsideRoot(std::string_view realPath, std::string_view root) {
  if (root == "/") return !realPath.empty() && realPath[0] == '/';
  if (realPath.substr(0, root.size()) != root) return false;
  return realPath.size() == root.size() || realPath[root.size()] == '/';
}

DosError ListDirectoryNames(const std::string& hostDirectory, const std::string& root, NameList& names) {
  struct stat directoryInfo {};
  if (stat(hostDirectory.c_str(), &directoryInfo) != 0 || !S_ISDIR(directoryInfo.st_mode)) return kPathNotFound;
  ListingCache* kept = KeptListing(hostDirectory, root);
  if (kept) {
    const ListingCache& cache = *kept;
    if (cache.device == directoryInfo.st_dev && cache.inode == directoryInfo.st_ino &&
        SameTime(cache.modified, directoryInfo.st_mtim) && SameTime(cache.changed, directoryInfo.st_ctim) &&
        ClearlyBefore(directoryInfo.st_mtim, cache.listedAt) && ClearlyBefore(directoryInfo.st_ctim, cache.listedAt)) {
      names = cache.names;
      return kOk;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  DIR* directory = opendir(hostDirectory.c_str());
  if (!directory) return kPathNotFound;
  std::vector<std::string> hostNames;
  while (const dirent* item = readdir(directory)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    if (EntryVisible(hostDirectory, root, *item)) hostNames.emplace_back(item->d_name);
  }
  closedir(directory);
  auto listed = std::make_shared<const std::vector<DosEntry>>(AssignDosNames(std::move(hostNames)));
  if (!kept) {
    kept = &caches.kept[caches.nextSlot];
    caches.nextSlot = (caches.nextSlot + 1) % kListingsKept;
  }
  *kept = ListingCache{hostDirectory,         root,  directoryInfo.st_dev, directoryInfo.st_ino,
                       directoryInfo.st_mtim, directoryInfo.st_ctim, now, listed};
  names = listed;
  return kOk;
}

const DosEntry* FindByName(const std::vector<DosEntry>& names, std::string_view name) {
  std::string upper = UpperCase(name);
  for (const DosEntry& entry : names) {
    if (entry.dosName == upper) return &entry;
  }
  for (const DosEntry& entry : names) {
    if (entry.hostName == name) return &entry;
  }
  for (const DosEntry& entry : names) {
    if (EqualIgnoringCase(entry.hostName, name)) return &entry;
  }
  return nullptr;
}

bool DescribeEntry(const std::string& hostDirectory, const std::string& root, const DosEntry& name,
                   HostEntry& entry) {
  std::string path = Join(hostDirectory, name.hostName);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  entry.isSymlink = S_ISLNK(info.st_mode);
  if (entry.isSymlink) {
    if (!LinkTargetInside(path, root, info)) return false;
  } else if (!VisibleType(info.st_mode)) {
    return false;
  }
  entry.hostName = name.hostName;
  entry.dosName = name.dosName;
  entry.info = info;
  entry.attributes = AttributesOf(name.hostName, info);
  return true;
}

bool HostNameTaken(const std::string& hostDirectory, std::string_view name) {
  DIR* directory = opendir(hostDirectory.c_str());
  if (!directory) return false;
  bool taken = false;
  while (const dirent* item = readdir(directory)) {
    if (EqualIgnoringCase(item->d_name, name)) {
      taken = true;
      break;
    }
  }
  closedir(directory);
  return taken;
}

uint8_t AttributesOf(std::string_view hostName, const struct stat& info) {
  uint8_t attributes = S_ISDIR(info.st_mode) ? 0x10 : 0x20;
  if (!hostName.empty() && hostName[0] == '.') attributes |= 0x02;
  // The owner's write bit, not access(): the tests may run as root.
  if ((info.st_mode & S_IWUSR) == 0) attributes |= 0x01;
  return attributes;
}

bool HasForbiddenCharacters(std::string_view component) {
  for (char c : component) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
    if (std::strchr("<>|\"*?:\\/", c) != nullptr) return true;
  }
  return false;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

}  // namespace platform::dos
