// DOS file services on the mapped drives: handles, directories, attributes,
// date and time stamps, find first/next. Every call returns a DOS error
// number (kOk on success).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_identity.h"

namespace platform::dos {

using Handle = uint16_t;

enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// File attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrAny = 0x3F;

DosError Open(std::string_view path, OpenMode mode, Handle& handle);
DosError Create(std::string_view path, uint8_t attributes, Handle& handle);
// Create new file (function 5Bh): as Create, but a name that is taken gives
// kFileExists and nothing is truncated.
DosError CreateNew(std::string_view path, uint8_t attributes, Handle& handle);
// As Create, but a name that names the file `keep` (by any drive, folder or
// link: the same device and inode) gives kAccessDenied and nothing is
// truncated; the check is made on the opened file, before the truncation.
DosError CreateApartFrom(std::string_view path, uint8_t attributes, const FileIdentity& keep, Handle& handle);
DosError Read(Handle handle, void* buffer, uint32_t count, uint32_t& done);
DosError Write(Handle handle, const void* buffer, uint32_t count, uint32_t& done);
DosError Seek(Handle handle, int32_t offset, SeekOrigin origin, uint32_t& position);
DosError FileSize(Handle handle, uint32_t& size);
// What close reports for the file's last writes: kWriteFault when they
// did not reach the disk (the handle is free all the same).
DosError Close(Handle handle);
// The host file an open handle reads or writes.
DosError FileIdentityOf(Handle handle, FileIdentity& identity);
void CloseAllFiles();

DosError Delete(std::string_view path);
DosError Rename(std::string_view from, std::string_view to);
DosError GetAttributes(std::string_view path, uint8_t& attributes);
DosError SetAttributes(std::string_view path, uint8_t attributes);
DosError GetFileTime(Handle handle, uint16_t& time, uint16_t& date);
DosError SetFileTime(Handle handle, uint16_t time, uint16_t date);
DosError MakeDirectory(std::string_view path);
DosError RemoveDirectory(std::string_view path);

// Free bytes on a drive ('@' or 0 for the current drive).
DosError DiskFree(char letter, uint64_t& freeBytes);

// Find first/next. Normal files are always found; hidden, system and
// directory entries only when their bit is in the mask; "." and ".." are
// listed in directories below the root.
struct SearchRecord {
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::string name;  // the DOS name, 8.3 upper case
  // Search state, private to the file services.
  std::string searchHostDirectory;
  std::string searchPattern;  // 11-character form
  uint8_t searchMask = 0;
  uint32_t searchIndex = 0;
};

DosError FindFirst(std::string_view pattern, uint8_t attributeMask, SearchRecord& record);
DosError FindNext(SearchRecord& record);

// Packed DOS date and time of the moment.
struct DosDateTime {
  uint16_t year;
  uint8_t month, day, hour, minute, second, hundredths;
  uint8_t dayOfWeek;
};
DosDateTime Now();
uint16_t PackTime(uint8_t hour, uint8_t minute, uint8_t second);
uint16_t PackDate(uint16_t year, uint8_t month, uint8_t day);

}  // namespace platform::dos
