// DOS file-name routines, the file tests and directory walks of the common
// library, and the runtime's pending file error.
#include "common/file_names.h"

#include "common/text.h"
#include "platform/dos/drives.h"
#include "platform/dos/environment.h"

namespace common {
namespace {

struct FileNamesState {
  // The pending file error: set by a failed operation, taken by IoResult.
  uint16_t ioError = 0;
};
FileNamesState state;

std::string Cut(std::string_view text, size_t length) { return std::string(text.substr(0, length)); }

// Length of the drive and directory part: up to the last '\' (or the ':' of
// a drive without a directory, as in "C:NAME.EXT").
size_t DirectoryLength(std::string_view path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string_view::npos ? 0 : at + 1;
}

// Where the extension (its dot) begins in the path, or the path's length.
size_t ExtensionStart(std::string_view path) {
  size_t directory = DirectoryLength(path);
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < directory) return path.size();
  return dot;
}

// The name and extension of an 8.3 name at its first dot.
void SplitName(std::string_view name, std::string_view& base, std::string_view& extension) {
  size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

std::string DirectoryOf(std::string_view path) {
  return Cut(path.substr(0, DirectoryLength(path)), kMaxDirectory);
}

std::string NameOf(std::string_view path) {
  size_t begin = DirectoryLength(path);
  return Cut(path.substr(begin, ExtensionStart(path) - begin), 8);
}

std::string ExtensionOf(std::string_view path) { return Cut(path.substr(ExtensionStart(path)), 4); }

std::string NameAndExtension(std::string_view path) { return Cut(path.substr(DirectoryLength(path)), 12); }

std::string DirectoryAndName(std::string_view path) { return Cut(path.substr(0, ExtensionStart(path)), kMaxPath); }

std::string DriveOf(std::string_view path) { return UpperCase(path.substr(0, 2)); }

std::string DefaultExtension(std::string_view name, std::string_view extension) {
  // '/' separates components as '\\' does for the file services.
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  std::string result(name);
  if (!hasExtension) {
    result += '.';
    result += extension;
  }
  return Cut(result, kMaxPath);
}

std::string PaddedName(std::string_view name) {
  std::string_view base, extension;
  SplitName(name, base, extension);
  return PadOrCut(base, 8) + "." + PadOrCut(extension, 3);
}

std::string DisplayName(std::string_view name) {
  if (!name.empty() && name[0] == '.') return PadOrCut(name, 12);
  std::string result = PaddedName(name);
  if (result.substr(9) == "   ") result[8] = ' ';
  return result;
}

std::string WithBackslash(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != '\\') result += '\\';
  return Cut(result, kMaxDirectory);
}

std::string WithoutBackslash(std::string_view path) {
  bool driveRoot = path.size() == 3 && path[1] == ':';
  if (!path.empty() && path.back() == '\\' && !driveRoot) path.remove_suffix(1);
  return std::string(path);
}

std::string TempDirectory() {
  for (const char* name : {"TEMP", "TMP"}) {
    auto value = platform::dos::GetEnv(name);
    if (value && !value->empty()) return WithBackslash(*value);
  }
  return "C:\\";
}

std::string ExpandPath(std::string_view path) { return Cut(platform::dos::ExpandPath(path), kMaxPath); }

bool FileExists(std::string_view path) {
  uint8_t attributes = 0;
  return platform::dos::GetAttributes(path, attributes) == platform::dos::kOk;
}

bool IsDirectory(std::string_view path) {
  if (!path.empty() && path.back() == '\\') return true;
  uint8_t attributes = 0;
  return platform::dos::GetAttributes(path, attributes) == platform::dos::kOk &&
         (attributes & platform::dos::kAttrDirectory) != 0;
}

bool IsPlainFile(std::string_view path) {
  uint8_t attributes = 0;
  return platform::dos::GetAttributes(path, attributes) == platform::dos::kOk &&
         (attributes & (platform::dos::kAttrDirectory | platform::dos::kAttrVolume)) == 0;
}

bool MakeDirectory(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (platform::dos::MakeDirectory(path) == platform::dos::kOk) return true;
  SetIoError(platform::dos::kPathNotFound);
  return false;
}

namespace {

// Visits the entries of one directory, then its subdirectories; false when
// the visitor stopped the walk.
bool Enumerate(std::string_view pattern, bool recursive, const FileVisitor& visitor, int& count) {
  using namespace platform::dos;
  const std::string directory = DirectoryOf(pattern);
  SearchRecord record;
  for (DosError error = FindFirst(pattern, kAttrAny, record); error == kOk; error = FindNext(record)) {
    ++count;
    if (!visitor(directory, record)) return false;
  }
  if (!recursive) return true;
  const std::string namePattern = NameAndExtension(pattern);
  for (DosError error = FindFirst(directory + "*.*", kAttrAny, record); error == kOk; error = FindNext(record)) {
    if ((record.attributes & kAttrDirectory) == 0 || IsDotEntry(record.name)) continue;
    if (!Enumerate(directory + record.name + "\\" + namePattern, recursive, visitor, count)) return false;
  }
  return true;
}

}  // namespace

int EnumerateFiles(std::string_view pattern, bool recursive, const FileVisitor& visitor) {
  int count = 0;
  Enumerate(pattern, recursive, visitor, count);
  return count;
}

bool DriveWritable(std::string_view folder) {
  using namespace platform::dos;
  const std::string path = WithBackslash(folder) + "awritest.$$$";
  Handle handle = 0;
  if (CreateNew(path, 0, handle) != kOk) return false;
  bool closed = Close(handle) == kOk;
  bool deleted = Delete(path) == kOk;
  return closed && deleted;
}

std::string DefaultExtensionWhole(std::string_view name, std::string_view extension) {
  // Only the last component decides, as in DefaultExtension; it is looked at
  // alone (after its separator), short enough that nothing of it is cut.
  const size_t separator = name.find_last_of("\\/");
  const std::string_view last = separator == std::string_view::npos ? name : name.substr(separator);
  const bool hasExtension = last.size() + 1 + extension.size() <= kMaxPath
                                ? DefaultExtension(last, extension).size() == last.size()
                                : last.find('.') != std::string_view::npos;
  return hasExtension ? std::string(name) : std::string(name) + "." + std::string(extension);
}

void SetIoError(uint16_t error) { state.ioError = error; }

uint16_t IoResult() {
  uint16_t error = state.ioError;
  state.ioError = 0;
  return error;
}

}  // namespace common
