// A host file (or folder) as the kernel knows it, whatever its name: two
// names, drive letters or links that lead to one file give the same.
#pragma once

#include <sys/types.h>

namespace platform::dos {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace platform::dos
