/*
 * Makes writes or a close fail for a chosen host file. The close and pwrite defined here replace
 * the C library's for the whole test binary, compare the descriptor's path with the armed one, and
 * pass other calls straight to the kernel. The armed state is one global record, so a test should
 * clear it when done.
 */
#include "support/file_faults.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {
namespace {

// An empty path means that fault is off. Writes and closes are armed separately, with one file
// each.
struct FileFaults {
  std::string writePath;
  uint64_t bytesBefore = 0;
  uint64_t written = 0;
  std::string closePath;
  int failedCloses = 0;
};
FileFaults faults;

// The file a descriptor is open on, as the kernel names it.
std::string PathOf(int fd) {
  char link[64];
  char target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  // readlink adds no terminating null, so the string is built from the returned length.
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The folder's real path and the name: the file need not exist yet.
std::string Canonical(const std::string& hostPath) {
  const std::filesystem::path path(hostPath);
  std::error_code error;
  const auto folder = std::filesystem::canonical(path.parent_path(), error);
  // The kernel reports paths with links resolved, so the folder is resolved here too; otherwise
  // the comparison would miss.
  return error ? hostPath : (folder / path.filename()).string();
}

}  // namespace

void FailWritesTo(const std::string& hostPath, uint64_t bytesBefore) {
  faults.writePath = Canonical(hostPath);
  faults.bytesBefore = bytesBefore;
  faults.written = 0;
}

void FailCloseOf(const std::string& hostPath) {
  faults.closePath = Canonical(hostPath);
  faults.failedCloses = 0;
}

void ClearFileFaults() { faults = FileFaults{}; }

int FailedCloses() { return faults.failedCloses; }

}  // namespace testing_support

using testing_support::faults;

extern "C" int close(int fd) {
  // The path has to be looked up before the close, while the descriptor still has its entry under
  // /proc.
  const bool fail = !faults.closePath.empty() && testing_support::PathOf(fd) == faults.closePath;
  const long result = syscall(SYS_close, fd);
  if (!fail || result != 0) return static_cast<int>(result);
  // Disarmed after one report, so a later close of the same file succeeds.
  faults.closePath.clear();
  ++faults.failedCloses;
  errno = EIO;
  return -1;
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (!faults.writePath.empty() && testing_support::PathOf(fd) == faults.writePath) {
    if (faults.written >= faults.bytesBefore) {
      errno = EIO;
      return -1;
    }
    // The write that reaches the limit is shortened: with bytesBefore 10 and 8 already counted, a
    // request for 5 becomes 2, and the next one gets EIO.
    if (count > faults.bytesBefore - faults.written) count = static_cast<size_t>(faults.bytesBefore - faults.written);
    faults.written += count;
  }
  return static_cast<ssize_t>(syscall(SYS_pwrite64, fd, buffer, count, offset));
}
