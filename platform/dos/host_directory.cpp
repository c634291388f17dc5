// Listing host directories with DOS names.
//
// A folder is read through its descriptor (fdopendir), and a link in it is
// visible when its walk from the drive's root ends at a file or folder
// inside the root (root_walk.h).
//
// The directory screen walks a directory with find first/next, which lists
// it again at every step, and every path resolved lists each folder on its
// way; so the names of the last kListingsKept directories listed are kept
// while each directory is unchanged (and no name was handed out since). Changes are seen through the directory's
// modification and change times, trusted only when they lie clearly before
// the listing (a coarse file-system clock could otherwise hide a change made
// just after it): by 50 ms on file systems with fine time stamps, by 3 s on
// those that count whole seconds (FAT counts in 2 s). Every entry handed out is looked at again (DescribeEntry),
// so the containment of links never rests on the kept names.
//
// The names handed out in a run are remembered per folder (device and inode
// of the folder): each DOS name with the host name and the file (device and
// inode) it named when last listed or opened. A listing reserves them for
// their host names, and a lookup by a remembered name reaches only its host
// name, so a name once seen never slides to another file.
#include "platform/dos/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>

namespace platform::dos {
namespace {

constexpr int64_t kFineMarginNs = 50'000'000;
constexpr int64_t kCoarseMarginNs = 3'000'000'000;

constexpr size_t kListingsKept = 16;

struct ListingCache {
  std::string root;
  FileIdentity folder;
  timespec modified{};
  timespec changed{};
  timespec listedAt{};
  uint64_t reservations = 0;  // the names handed out when it was made
  NameList names;
};

struct FolderKey {
  FileIdentity folder;
  bool operator<(const FolderKey& other) const {
    return folder.device != other.folder.device ? folder.device < other.folder.device
                                                : folder.inode < other.folder.inode;
  }
};

struct FolderNames {
  std::map<std::string, RememberedName, std::less<>> byDosName;
  std::map<std::string, std::string> dosNameOf;  // by host name
};

struct DirectoryState {
  std::array<ListingCache, kListingsKept> kept;
  size_t nextSlot = 0;  // the slot a new folder takes, oldest first
  std::map<FolderKey, FolderNames> remembered;
  uint64_t reservations = 1;  // changes whenever a listing might change with them
};
DirectoryState state;

ListingCache* KeptListing(FileIdentity folder) {
  for (ListingCache& cache : state.kept)
    if (cache.names && cache.folder == folder) return &cache;
  return nullptr;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A directory time stamp that lies clearly before the listing began.
bool ClearlyBefore(const timespec& stamp, const timespec& listedAt) {
  int64_t margin = stamp.tv_nsec != 0 ? kFineMarginNs : kCoarseMarginNs;
  return Nanoseconds(stamp) + margin < Nanoseconds(listedAt);
}

bool VisibleType(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// What a link leads to, when that lies inside the root and is visible.
bool LinkTargetVisible(const Folder& folder, const std::string& name, struct stat& info) {
  Folder target = folder;
  std::string targetName = name;
  if (!FollowName(target, targetName)) return false;
  int result = targetName.empty() ? fstat(target.fd(), &info)
                                  : fstatat(target.fd(), targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW);
  return result == 0 && VisibleType(info.st_mode);
}

bool EntryVisible(const Folder& folder, const dirent& item) {
  if (item.d_type == DT_REG || item.d_type == DT_DIR) return true;
  if (item.d_type != DT_LNK && item.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  if (fstatat(folder.fd(), item.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(info.st_mode)) return VisibleType(info.st_mode);
  return LinkTargetVisible(folder, item.d_name, info);
}

// The walked folder opened for reading its entries, or nullptr; the caller
// closes it with closedir.
DIR* OpenListing(const Folder& folder) {
  const int readable = openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* directory = readable >= 0 ? fdopendir(readable) : nullptr;
  if (!directory && readable >= 0) close(readable);
  return directory;
}

}  // namespace

bool IsInsideRoot(std::string_view realPath, std::string_view root) {
  if (root == "/") return !realPath.empty() && realPath[0] == '/';
  if (realPath.substr(0, root.size()) != root) return false;
  return realPath.size() == root.size() || realPath[root.size()] == '/';
}

FileIdentity IdentityOf(const struct stat& info) { return FileIdentity{info.st_dev, info.st_ino}; }

DosError ListDirectoryNames(const std::string& hostDirectory, const std::string& root, NameList& names) {
  FileIdentity folder;
  return ListDirectoryNames(hostDirectory, root, names, folder);
}

DosError ListDirectoryNames(const std::string& hostDirectory, const std::string& root, NameList& names,
                            FileIdentity& folder) {
  Folder walked;
  if (!OpenHostFolder(root, hostDirectory, walked)) return kPathNotFound;
  return ListFolder(walked, names, folder);
}

DosError ListFolder(const Folder& walked, NameList& names, FileIdentity& folder) {
  struct stat directoryInfo {};
  if (fstat(walked.fd(), &directoryInfo) != 0 || !S_ISDIR(directoryInfo.st_mode)) return kPathNotFound;
  folder = IdentityOf(directoryInfo);
  ListingCache* kept = KeptListing(folder);
  if (kept && kept->root == walked.root && kept->reservations == state.reservations &&
      SameTime(kept->modified, directoryInfo.st_mtim) && SameTime(kept->changed, directoryInfo.st_ctim) &&
      ClearlyBefore(directoryInfo.st_mtim, kept->listedAt) && ClearlyBefore(directoryInfo.st_ctim, kept->listedAt)) {
    names = kept->names;
    return kOk;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  DIR* directory = OpenListing(walked);
  if (!directory) return kPathNotFound;
  std::vector<std::string> hostNames;
  while (const dirent* item = readdir(directory)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    if (EntryVisible(walked, *item)) hostNames.emplace_back(item->d_name);
  }
  closedir(directory);
  std::vector<DosEntry> reserved;
  if (auto found = state.remembered.find(FolderKey{folder}); found != state.remembered.end()) {
    for (const auto& [dosName, name] : found->second.byDosName) reserved.push_back(DosEntry{name.hostName, dosName});
  }
  auto listed = std::make_shared<const std::vector<DosEntry>>(AssignDosNames(std::move(hostNames), reserved));
  if (!kept) kept = &state.kept[state.nextSlot++ % kListingsKept];
  *kept = ListingCache{walked.root, folder, directoryInfo.st_mtim, directoryInfo.st_ctim,
                       now,         state.reservations, listed};
  names = listed;
  return kOk;
}

namespace {

// The listings looked up in last (a path's folders, each one's file),
// indexed by DOS name and by host name: a program that opens every file of a
// folder of n names finds each at once, not in n steps. An index holds its
// listing, so the entries it points to live as long as it does.
struct NameIndex {
  NameList listing;
  std::unordered_map<std::string_view, const DosEntry*> byDosName, byHostName;
};
constexpr size_t kIndexedListings = 8;
std::array<NameIndex, kIndexedListings> nameIndexes;
size_t nextIndexSlot = 0;

const NameIndex& IndexOf(const NameList& names) {
  for (const NameIndex& index : nameIndexes)
    if (index.listing == names) return index;
  NameIndex& index = nameIndexes[nextIndexSlot];
  nextIndexSlot = (nextIndexSlot + 1) % kIndexedListings;
  index = NameIndex{};
  index.listing = names;
  for (const DosEntry& entry : *names) {
    index.byDosName.emplace(entry.dosName, &entry);  // the first of equal names wins
    index.byHostName.emplace(entry.hostName, &entry);
  }
  return index;
}

const DosEntry* Indexed(const std::unordered_map<std::string_view, const DosEntry*>& map, std::string_view name) {
  auto found = map.find(name);
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

const DosEntry* FindByName(const NameList& names, std::string_view name) {
  const NameIndex& index = IndexOf(names);
  if (const DosEntry* entry = Indexed(index.byDosName, UpperCase(name))) return entry;
  if (const DosEntry* entry = Indexed(index.byHostName, name)) return entry;
  for (const DosEntry& entry : *names) {
    if (EqualIgnoringCase(entry.hostName, name)) return &entry;
  }
  return nullptr;
}

const DosEntry* FindInFolder(FileIdentity folder, const NameList& names, std::string_view name) {
  if (const RememberedName* remembered = RememberedAs(folder, UpperCase(name))) {
    return Indexed(IndexOf(names).byHostName, remembered->hostName);
  }
  return FindByName(names, name);
}

void RememberName(FileIdentity folder, const std::string& dosName, const std::string& hostName, FileIdentity file) {
  FolderNames& names = state.remembered[FolderKey{folder}];
  auto found = names.byDosName.find(dosName);
  if (found != names.byDosName.end() && found->second.hostName == hostName) {
    found->second.file = file;
    return;
  }
  if (found != names.byDosName.end()) names.dosNameOf.erase(found->second.hostName);
  // One DOS name per host name.
  if (auto old = names.dosNameOf.find(hostName); old != names.dosNameOf.end()) names.byDosName.erase(old->second);
  names.byDosName[dosName] = RememberedName{hostName, file};
  names.dosNameOf[hostName] = dosName;
  // A name the kept listing already gives changes nothing in it.
  bool listedSo = false;
  if (const ListingCache* cache = KeptListing(folder)) {
    auto entry = std::lower_bound(cache->names->begin(), cache->names->end(), hostName,
                                  [](const DosEntry& item, const std::string& key) { return item.hostName < key; });
    listedSo = entry != cache->names->end() && entry->hostName == hostName && entry->dosName == dosName;
  }
  if (!listedSo) ++state.reservations;
}

void ForgetName(FileIdentity folder, const std::string& dosName) {
  auto names = state.remembered.find(FolderKey{folder});
  if (names == state.remembered.end()) return;
  auto found = names->second.byDosName.find(dosName);
  if (found == names->second.byDosName.end()) return;
  names->second.dosNameOf.erase(found->second.hostName);
  names->second.byDosName.erase(found);
  ++state.reservations;
}

void ForgetAllNames() {
  state.remembered.clear();
  ++state.reservations;
}

const RememberedName* RememberedAs(FileIdentity folder, std::string_view dosName) {
  auto names = state.remembered.find(FolderKey{folder});
  if (names == state.remembered.end()) return nullptr;
  auto found = names->second.byDosName.find(dosName);
  return found == names->second.byDosName.end() ? nullptr : &found->second;
}

bool DescribeEntry(const Folder& folder, const DosEntry& name, HostEntry& entry) {
  struct stat info {};
  if (fstatat(folder.fd(), name.hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  entry.isSymlink = S_ISLNK(info.st_mode);
  entry.identity = IdentityOf(info);
  if (entry.isSymlink) {
    if (!LinkTargetVisible(folder, name.hostName, info)) return false;
  } else if (!VisibleType(info.st_mode)) {
    return false;
  }
  entry.hostName = name.hostName;
  entry.dosName = name.dosName;
  entry.info = info;
  entry.attributes = AttributesOf(name.hostName, info);
  return true;
}

bool HostNameTaken(const Folder& folder, std::string_view name) {
  DIR* directory = OpenListing(folder);
  if (!directory) return true;  // cannot tell: take it as taken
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
  // The descriptions file is kept hidden on DOS (its writers set the bit,
  // which the host cannot hold).
  if (EqualIgnoringCase(hostName, "DESCRIPT.ION")) attributes |= 0x02;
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
