/*
 * Gives the process one temporary host folder as DOS drive C and writes inputs into it through the
 * DOS file services. The folder name is shared state: mkdtemp fills in its X's, and both the drive
 * mapping and the exit handler rely on the result.
 */
#include "fuzz/fuzz_drive.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos/drives.h"
#include "platform/dos/files.h"

namespace {

namespace dos = platform::dos;

char folder[] = "/tmp/lyv_fuzz_XXXXXX";

void RemoveFolder() {
  if (DIR* listing = opendir(folder)) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      // rmdir removes only an empty folder, so the files go first.
      if (name != "." && name != "..") unlink((std::string(folder) + "/" + name).c_str());
    }
    closedir(listing);
  }
  rmdir(folder);
}

void MakeFolder() {
  // The static initialiser runs on the first call only.
  static const bool made = [] {
    if (!mkdtemp(folder)) std::abort();
    dos::InitDrives((std::string("C=") + folder).c_str());
    std::atexit(RemoveFolder);
    return true;
  }();
  (void)made;
}

}  // namespace

bool PutInputOnDriveC(const uint8_t* data, size_t size, const char* name) {
  MakeFolder();
  const std::string path = std::string("C:\\") + name;
  dos::Handle handle = 0;
  if (dos::Create(path, 0, handle) != dos::kOk) return false;
  uint32_t done = 0;
  dos::Write(handle, data, static_cast<uint32_t>(size), done);
  dos::Close(handle);
  return done == size;
}
