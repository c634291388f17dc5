// DOS file services over the host files of the mapped drives.
//
// Handles are numbered from 5 (0 to 4 belong to the standard devices), at
// most 20 files are open at once. Paths are found through the drive table
// (ResolveDosPath), which walks them from the drive's root folder on
// descriptors; every call then acts relative to the descriptor of the folder
// holding the entry (openat, unlinkat, renameat2, mkdirat, fchmodat, fstatat),
// so every access stays inside its drive even when a folder on the way is
// swapped for a link meanwhile. Choices where DOS leaves room:
// - A name DOS does not allow (wildcards, several dots, more than 8.3, a
//   device name) is never created: open gives 2, create and make directory 3;
//   a bad directory on the way gives 3. An existing host name is accepted
//   as it is, so long names remain reachable by their host names.
// - Create and every open for writing refuse to follow a link at the last
//   component (5). A new name that an invisible host entry (a FIFO, a link
//   leading outside) holds in any case is refused as well (5). Entries that are neither regular files nor directories
//   are never opened, even when one appears after the lookup.
// - A seek before the start of the file (or beyond 4 GB) gives 1.
// - A write of 0 bytes truncates the file at the current position, as on DOS.
// - Close reports a failed close(2) as a write fault (29): the file's last
//   writes may not be on the disk.
// - A handle keeps its file position itself and reads 4 KB ahead for small
//   reads (the image probes read a few header bytes each): reads and seeks
//   inside them make no host call. Any write forgets what every handle read
//   ahead.
// - Read-only: the owner's write bit. SetAttributes changes it for files;
//   for directories, and for the other bits, it accepts and ignores.
// - Time stamps are local time; a file time before 1980 reads as 1980-01-01.
// - Find first/next keep nothing between calls: each step lists the
//   directory again (the listing is shared while the directory is unchanged)
//   and continues at the index in the record. A name without wildcards finds
//   the one entry an open would find, so long host names work there too.
#include "platform/dos/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_names.h"
#include "platform/dos/drives.h"
#include "platform/dos/path_resolution.h"

namespace platform::dos {
namespace {

constexpr Handle kFirstHandle = 5;
constexpr size_t kMaxOpenFiles = 20;

// Bytes read ahead for a handle: the probes of the image formats read a few
// header bytes each from the start of one file, and every read and seek
// inside what was read ahead costs no host call.
constexpr uint32_t kAheadBytes = 4096;

struct OpenFile {
  int descriptor = -1;
  OpenMode mode = OpenMode::kRead;
  // The file position is kept here; reads and writes give it to the host
  // (pread, pwrite), so a seek is no host call either.
  uint64_t position = 0;
  uint64_t aheadStart = 0;
  uint32_t aheadBytes = 0;  // 0: nothing read ahead
};

struct FileState {
  std::array<OpenFile, kMaxOpenFiles> files{};
  std::array<std::array<uint8_t, kAheadBytes>, kMaxOpenFiles> ahead{};
};
FileState fileState;

uint8_t* AheadOf(const OpenFile& file) {
  return fileState.ahead[static_cast<size_t>(&file - fileState.files.data())].data();
}

// Reads count bytes at the file position straight into bytes.
DosError ReadAt(OpenFile& file, uint8_t* bytes, uint32_t count, uint32_t& done) {
  while (done < count) {
    ssize_t got = pread(file.descriptor, bytes + done, count - done, static_cast<off_t>(file.position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return kReadFault;
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return kOk;
}

OpenFile* FileOf(Handle handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kMaxOpenFiles) return nullptr;
  OpenFile& file = fileState.files[handle - kFirstHandle];
  return file.descriptor >= 0 ? &file : nullptr;
}

int FreeSlot() {
  for (size_t i = 0; i < kMaxOpenFiles; ++i) {
    if (fileState.files[i].descriptor < 0) return static_cast<int>(i);
  }
  return -1;
}

DosError ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EROFS: return kWriteProtect;
    default: return kAccessDenied;
  }
}

// Opens a name in a folder and keeps it only when it is a regular file (a
// FIFO that appeared since the lookup must not block us) and, when one is
// expected, the very file the lookup found.
DosError OpenHost(const Folder& folder, const std::string& name, int flags, OpenMode mode, Handle& handle,
                  const FileIdentity* expected = nullptr) {
  int slot = FreeSlot();
  if (slot < 0) return kTooManyOpenFiles;
  int descriptor = openat(folder.fd(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (descriptor < 0) return errno == ELOOP ? kAccessDenied : ErrorOfErrno(errno);
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || (expected && IdentityOf(info) != *expected)) {
    close(descriptor);
    return S_ISDIR(info.st_mode) ? kAccessDenied : kFileNotFound;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file.
  fileState.files[slot] = OpenFile{descriptor, mode};
  handle = static_cast<Handle>(kFirstHandle + slot);
  return kOk;
}

bool IsDirectoryEntry(const ResolvedPath& resolved) { return S_ISDIR(resolved.entry.info.st_mode); }

// The program has seen the entry under its DOS name: the name stays its own.
void Remember(const ResolvedPath& resolved) {
  if (!resolved.exists || resolved.isRoot) return;
  RememberName(resolved.folder, resolved.entry.dosName, resolved.entry.hostName, resolved.entry.identity);
}

// A new entry made under the name the program gave.
void RememberNew(const ResolvedPath& resolved, const std::string& hostName) {
  struct stat info {};
  if (fstatat(resolved.parent.fd(), hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  RememberName(resolved.folder, UpperCase(hostName), hostName, IdentityOf(info));
}

// A destructive call acts only on the file its name named when the program
// last listed or opened it; a name it has not seen acts on the file found
// now. The identity that the entry must still have.
FileIdentity FileToActOn(const ResolvedPath& resolved) {
  const RememberedName* seen = RememberedAs(resolved.folder, resolved.entry.dosName);
  return seen ? seen->file : resolved.entry.identity;
}

// Makes the file a lookup found absent. O_EXCL: a name taken in the meantime
// is never truncated; `taken` is the error when something invisible (a link
// leading outside, a FIFO) holds the name.
DosError CreateAbsent(const ResolvedPath& resolved, uint8_t attributes, DosError taken, Handle& handle) {
  if (!resolved.nameValid) return kPathNotFound;
  if (HostNameTaken(resolved.parent, resolved.name)) return taken;
  DosError error = OpenHost(resolved.parent, resolved.name, O_RDWR | O_CREAT | O_EXCL, OpenMode::kReadWrite, handle);
  if (error == kAccessDenied && errno == EEXIST) return taken;
  if (error != kOk) return error == kFileNotFound ? kPathNotFound : error;
  RememberNew(resolved, resolved.name);
  if (attributes & kAttrReadOnly) {
    struct stat info {};
    int descriptor = fileState.files[handle - kFirstHandle].descriptor;
    if (fstat(descriptor, &info) == 0) fchmod(descriptor, info.st_mode & 07555);
  }
  return kOk;
}

bool StillTheFileSeen(const ResolvedPath& resolved) {
  struct stat info {};
  if (fstatat(resolved.parent.fd(), resolved.entry.hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return IdentityOf(info) == FileToActOn(resolved);
}

void PackHostTime(time_t when, uint16_t& time, uint16_t& date) {
  tm local{};
  localtime_r(&when, &local);
  if (local.tm_year < 80) {
    time = 0;
    date = PackDate(1980, 1, 1);
    return;
  }
  time = PackTime(static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                  static_cast<uint8_t>(local.tm_sec));
  date = PackDate(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                  static_cast<uint8_t>(local.tm_mday));
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool MaskAdmits(uint8_t attributes, uint8_t mask) {
  return (attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

void FillRecord(const HostEntry& entry, std::string_view name, SearchRecord& record) {
  record.attributes = entry.attributes;
  record.size = 0;
  if (!S_ISDIR(entry.info.st_mode)) {
    record.size = entry.info.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(entry.info.st_size);
  }
  PackHostTime(entry.info.st_mtim.tv_sec, record.time, record.date);
  record.name = std::string(name);
}

// The folder of the search in progress, walked and listed by its first
// step: the steps after it go on over the same descriptor and listing, so
// a folder of n names costs one walk and n entry lookups, not n walks.
struct SearchInProgress {
  std::string hostDirectory;  // the record's searchHostDirectory
  Folder walked;
  NameList names;
  FileIdentity folder;
};
SearchInProgress searchInProgress;

// The entries of a search in order: "." and ".." (below the root), then the
// listing. Index i < dots names a dot entry. The record's host directory
// starts with the drive ("C:/srv/pics/2024"), whose root bounds the links.
DosError SearchStep(SearchRecord& record, bool firstStep) {
  std::string root = DriveHostRoot(record.searchHostDirectory.empty() ? '@' : record.searchHostDirectory[0]);
  std::string hostDirectory = record.searchHostDirectory.substr(2);
  bool belowRoot = hostDirectory != root;
  uint32_t dots = belowRoot ? 2 : 0;
  SearchInProgress& search = searchInProgress;
  if (firstStep || search.hostDirectory != record.searchHostDirectory || !search.names) {
    search = SearchInProgress{};
    if (root.empty() || !OpenHostFolder(root, hostDirectory, search.walked) ||
        ListFolder(search.walked, search.names, search.folder) != kOk) {
      search = SearchInProgress{};
      return kNoMoreFiles;
    }
    search.hostDirectory = record.searchHostDirectory;
  }
  const NameList names = search.names;
  const FileIdentity folder = search.folder;
  const Folder& walked = search.walked;
  for (uint32_t& i = record.searchIndex; i < dots + names->size(); ++i) {
    if (i < dots) {
      if ((record.searchMask & kAttrDirectory) == 0) continue;
      std::string_view dotName = i == 0 ? "." : "..";
      if (!FcbMatches(record.searchPattern, dotName)) continue;
      HostEntry entry;
      if (fstatat(walked.fd(), dotName.data(), &entry.info, 0) != 0) continue;
      entry.attributes = kAttrDirectory;
      FillRecord(entry, dotName, record);
      ++i;
      return kOk;
    }
    const DosEntry& name = (*names)[i - dots];
    if (!FcbMatches(record.searchPattern, name.dosName)) continue;
    HostEntry entry;
    if (!DescribeEntry(walked, name, entry) || !MaskAdmits(entry.attributes, record.searchMask)) {
      continue;
    }
    FillRecord(entry, entry.dosName, record);
    RememberName(folder, entry.dosName, entry.hostName, entry.identity);
    ++i;
    return kOk;
  }
  return kNoMoreFiles;
}

}  // namespace

DosError Open(std::string_view path, OpenMode mode, Handle& handle) {
  if (mode != OpenMode::kRead && mode != OpenMode::kWrite && mode != OpenMode::kReadWrite) {
    return kInvalidAccessCode;
  }
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return kFileNotFound;
  if (resolved.isRoot || IsDirectoryEntry(resolved)) return kAccessDenied;
  bool writing = mode != OpenMode::kRead;
  if (writing && (resolved.entry.attributes & kAttrReadOnly)) return kAccessDenied;
  int flags = mode == OpenMode::kRead ? O_RDONLY : mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  DosError error = kOk;
  if (writing) {
    // Never through a link, and only the file the name named.
    FileIdentity expected = FileToActOn(resolved);
    error = OpenHost(resolved.parent, resolved.entry.hostName, flags, mode, handle, &expected);
  } else if (!resolved.entry.isSymlink) {
    error = OpenHost(resolved.parent, resolved.entry.hostName, flags, mode, handle);
  } else {
    // A link found inside the drive is read through, walked from the root.
    Folder target = resolved.parent;
    std::string name = resolved.entry.hostName;
    if (!FollowName(target, name) || name.empty()) return kFileNotFound;
    error = OpenHost(target, name, flags, mode, handle);
  }
  if (error == kOk) Remember(resolved);
  return error;
}

namespace {

// Create; with keep, a file that is keep is not truncated (kAccessDenied).
DosError CreateKeeping(std::string_view path, uint8_t attributes, const FileIdentity* keep, Handle& handle) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (resolved.isRoot) return kAccessDenied;
  if (resolved.exists) {
    if (IsDirectoryEntry(resolved) || (resolved.entry.attributes & kAttrReadOnly)) return kAccessDenied;
    // Truncated only once open and known to be the file the name named.
    FileIdentity expected = FileToActOn(resolved);
    DosError error = OpenHost(resolved.parent, resolved.entry.hostName, O_RDWR, OpenMode::kReadWrite, handle, &expected);
    if (error != kOk) return error;
    FileIdentity opened;
    if (keep && (FileIdentityOf(handle, opened) != kOk || opened == *keep)) {
      Close(handle);
      return kAccessDenied;
    }
    if (ftruncate(fileState.files[handle - kFirstHandle].descriptor, 0) != 0) {
      Close(handle);
      return kAccessDenied;
    }
    Remember(resolved);
    return kOk;
  }
  // A new file (O_EXCL) is never keep.
  return CreateAbsent(resolved, attributes, kAccessDenied, handle);
}

}  // namespace

DosError Create(std::string_view path, uint8_t attributes, Handle& handle) {
  return CreateKeeping(path, attributes, nullptr, handle);
}

DosError CreateApartFrom(std::string_view path, uint8_t attributes, const FileIdentity& keep, Handle& handle) {
  return CreateKeeping(path, attributes, &keep, handle);
}

DosError CreateNew(std::string_view path, uint8_t attributes, Handle& handle) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (resolved.exists || resolved.isRoot) return kFileExists;
  return CreateAbsent(resolved, attributes, kFileExists, handle);
}

DosError Read(Handle handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  if (file->mode == OpenMode::kWrite) return kAccessDenied;
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (count > kAheadBytes / 2) {
    const DosError error = ReadAt(*file, bytes, count, done);
    file->position += done;
    return error;
  }
  const uint64_t end = file->aheadStart + file->aheadBytes;
  if (file->aheadBytes == 0 || file->position < file->aheadStart || file->position + count > end) {
    uint32_t got = 0;
    file->aheadBytes = 0;
    if (DosError error = ReadAt(*file, AheadOf(*file), kAheadBytes, got)) return error;
    file->aheadStart = file->position;
    file->aheadBytes = got;
  }
  const uint64_t from = file->position - file->aheadStart;
  done = static_cast<uint32_t>(std::min<uint64_t>(count, file->aheadBytes - from));
  std::memcpy(bytes, AheadOf(*file) + from, done);
  file->position += done;
  return kOk;
}

DosError Write(Handle handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  if (file->mode == OpenMode::kRead) return kAccessDenied;
  // What any handle read ahead may be of this file: a read after the write
  // must see it.
  for (OpenFile& other : fileState.files) other.aheadBytes = 0;
  if (count == 0) {
    if (ftruncate(file->descriptor, static_cast<off_t>(file->position)) != 0) return kWriteFault;
    return kOk;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  DosError result = kOk;
  while (done < count) {
    ssize_t put = pwrite(file->descriptor, bytes + done, count - done, static_cast<off_t>(file->position + done));
    if (put < 0 && errno == EINTR) continue;
    // A full disk shows as fewer bytes written, as on DOS.
    if (put < 0 && (errno == ENOSPC || errno == EDQUOT)) break;
    if (put <= 0) {
      result = kWriteFault;
      break;
    }
    done += static_cast<uint32_t>(put);
  }
  file->position += done;
  return result;
}

DosError Seek(Handle handle, int32_t offset, SeekOrigin origin, uint32_t& position) {
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  off_t base = 0;
  if (origin == SeekOrigin::kCurrent) {
    base = static_cast<off_t>(file->position);
  } else if (origin == SeekOrigin::kEnd) {
    struct stat info {};
    if (fstat(file->descriptor, &info) != 0) return kReadFault;
    base = info.st_size;
  } else if (origin != SeekOrigin::kStart) {
    return kInvalidFunction;
  }
  off_t target = base + offset;
  if (base < 0 || target < 0 || target > 0xFFFFFFFFLL) return kInvalidFunction;
  file->position = static_cast<uint64_t>(target);
  position = static_cast<uint32_t>(target);
  return kOk;
}

DosError FileSize(Handle handle, uint32_t& size) {
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  struct stat info {};
  if (fstat(file->descriptor, &info) != 0) return kReadFault;
  size = info.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
  return kOk;
}

DosError Close(Handle handle) {
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  // The descriptor is released whatever close says (EINTR included, on
  // Linux); an error means the file's data may not be on the disk.
  const int result = close(file->descriptor);
  *file = OpenFile{};
  return result == 0 ? kOk : kWriteFault;
}

DosError FileIdentityOf(Handle handle, FileIdentity& identity) {
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  struct stat info {};
  if (fstat(file->descriptor, &info) != 0) return kReadFault;
  identity = IdentityOf(info);
  return kOk;
}

void CloseAllFiles() {
  for (OpenFile& file : fileState.files) {
    if (file.descriptor >= 0) close(file.descriptor);
    file = OpenFile{};
  }
}

DosError Delete(std::string_view path) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return kFileNotFound;
  if (resolved.isRoot || IsDirectoryEntry(resolved) || (resolved.entry.attributes & kAttrReadOnly)) {
    return kAccessDenied;
  }
  if (!StillTheFileSeen(resolved)) return kFileNotFound;
  if (unlinkat(resolved.parent.fd(), resolved.entry.hostName.c_str(), 0) != 0) return ErrorOfErrno(errno);
  ForgetName(resolved.folder, resolved.entry.dosName);
  return kOk;
}

DosError Rename(std::string_view from, std::string_view to) {
  ResolvedPath source;
  if (DosError error = ResolveDosPath(from, source)) return error;
  ResolvedPath target;
  DosError targetError = ResolveDosPath(to, target);
  if (targetError == kOk && target.drive != source.drive) return kNotSameDevice;
  if (!source.exists) return kFileNotFound;
  if (source.isRoot) return kAccessDenied;
  if (targetError != kOk) return targetError;
  if (!StillTheFileSeen(source)) return kFileNotFound;
  bool sameEntry = target.exists && target.folder == source.folder && target.entry.hostName == source.entry.hostName;
  if (target.exists && !sameEntry) return kAccessDenied;
  if (target.isRoot) return kAccessDenied;
  if (!target.exists && !target.nameValid) return kPathNotFound;
  if (!target.exists && HostNameTaken(target.parent, target.name)) return kAccessDenied;
  // Renaming an entry onto itself changes only the case of its host name.
  if (sameEntry && target.name == source.entry.hostName) return kOk;
  const int fromFolder = source.parent.fd();
  const int toFolder = target.parent.fd();
  const char* oldName = source.entry.hostName.c_str();
  const char* newName = target.name.c_str();
  int result = renameat2(fromFolder, oldName, toFolder, newName, RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS) &&
      faccessat(toFolder, newName, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
    result = renameat(fromFolder, oldName, toFolder, newName);
  }
  if (result != 0) return errno == EXDEV ? kNotSameDevice : kAccessDenied;
  ForgetName(source.folder, source.entry.dosName);
  RememberNew(target, target.name);
  return kOk;
}

DosError GetAttributes(std::string_view path, uint8_t& attributes) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return kFileNotFound;
  attributes = resolved.entry.attributes;
  Remember(resolved);
  return kOk;
}

DosError SetAttributes(std::string_view path, uint8_t attributes) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return kFileNotFound;
  if (resolved.isRoot) return kAccessDenied;
  if (IsDirectoryEntry(resolved)) return kOk;
  mode_t mode = resolved.entry.info.st_mode & 07777;
  mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (wanted != mode) {
    // The file itself: a link is walked from the root, and nothing is followed after that.
    Folder target = resolved.parent;
    std::string name = resolved.entry.hostName;
    if (!FollowName(target, name) || name.empty()) return kAccessDenied;
    if (fchmodat(target.fd(), name.c_str(), wanted, AT_SYMLINK_NOFOLLOW) != 0) return kAccessDenied;
  }
  return kOk;
}

DosError GetFileTime(Handle handle, uint16_t& time, uint16_t& date) {
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  struct stat info {};
  if (fstat(file->descriptor, &info) != 0) return kReadFault;
  PackHostTime(info.st_mtim.tv_sec, time, date);
  return kOk;
}

DosError SetFileTime(Handle handle, uint16_t time, uint16_t date) {
  OpenFile* file = FileOf(handle);
  if (!file) return kInvalidHandle;
  tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  if (when == static_cast<time_t>(-1)) return kInvalidFunction;
  timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (futimens(file->descriptor, times) != 0) return kAccessDenied;
  return kOk;
}

DosError MakeDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (resolved.exists) return kAccessDenied;
  if (!resolved.nameValid) return kPathNotFound;
  if (HostNameTaken(resolved.parent, resolved.name)) return kAccessDenied;
  if (mkdirat(resolved.parent.fd(), resolved.name.c_str(), 0777) != 0) {
    return errno == ENOENT ? kPathNotFound : kAccessDenied;
  }
  RememberNew(resolved, resolved.name);
  return kOk;
}

DosError RemoveDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists || !IsDirectoryEntry(resolved)) return kPathNotFound;
  if (resolved.isRoot) return kAccessDenied;
  std::string current;
  if (GetCurrentDirectory(resolved.drive, current) == kOk &&
      resolved.dosPath == std::string{resolved.drive, ':', '\\'} + current) {
    return kRemoveCurrentDirectory;
  }
  if (resolved.entry.isSymlink) return kAccessDenied;
  if (!StillTheFileSeen(resolved)) return kPathNotFound;
  if (unlinkat(resolved.parent.fd(), resolved.entry.hostName.c_str(), AT_REMOVEDIR) != 0) return kAccessDenied;
  ForgetName(resolved.folder, resolved.entry.dosName);
  return kOk;
}

DosError DiskFree(char letter, uint64_t& freeBytes) {
  if (letter == 0 || letter == '@') letter = CurrentDrive();
  if (!DriveMapped(letter)) return kInvalidDrive;
  struct statvfs info {};
  Folder root;
  if (!OpenRoot(DriveHostRoot(letter), root) || fstatvfs(root.fd(), &info) != 0) return kDriveNotReady;
  freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return kOk;
}

DosError FindFirst(std::string_view pattern, uint8_t attributeMask, SearchRecord& record) {
  record = SearchRecord{};
  ResolvedPath resolved;
  if (DosError error = ResolveDosPath(pattern, resolved)) return error;
  if (attributeMask == kAttrVolume) return kFileNotFound;  // there is no volume label
  if (resolved.isRoot) return kFileNotFound;
  record.searchMask = attributeMask;
  record.searchHostDirectory = std::string{resolved.drive, ':'} + resolved.parentHost;
  if (!HasWildcards(resolved.name)) {
    // One entry, found as an open would find it.
    if (!resolved.exists || !MaskAdmits(resolved.entry.attributes, attributeMask)) return kFileNotFound;
    FillRecord(resolved.entry, resolved.entry.dosName, record);
    Remember(resolved);
    record.searchPattern.clear();
    return kOk;
  }
  std::string fcb;
  if (!PatternToFcb(resolved.name, fcb)) return kFileNotFound;
  record.searchPattern = fcb;
  DosError error = SearchStep(record, true);
  return error == kNoMoreFiles ? kFileNotFound : error;
}

DosError FindNext(SearchRecord& record) {
  if (record.searchPattern.size() != 11) return kNoMoreFiles;
  return SearchStep(record, false);
}

DosDateTime Now() {
  timespec moment{};
  clock_gettime(CLOCK_REALTIME, &moment);
  tm local{};
  localtime_r(&moment.tv_sec, &local);
  DosDateTime now{};
  now.year = static_cast<uint16_t>(local.tm_year + 1900);
  now.month = static_cast<uint8_t>(local.tm_mon + 1);
  now.day = static_cast<uint8_t>(local.tm_mday);
  now.hour = static_cast<uint8_t>(local.tm_hour);
  now.minute = static_cast<uint8_t>(local.tm_min);
  now.second = static_cast<uint8_t>(local.tm_sec);
  now.hundredths = static_cast<uint8_t>(moment.tv_nsec / 10000000);
  now.dayOfWeek = static_cast<uint8_t>(local.tm_wday);
  return now;
}

uint16_t PackTime(uint8_t hour, uint8_t minute, uint8_t second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

uint16_t PackDate(uint16_t year, uint8_t month, uint8_t day) {
  if (year < 1980) year = 1980;
  if (year > 2107) year = 2107;
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

}  // namespace platform::dos
