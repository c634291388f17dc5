// Snapshots: the screen as the user sees it, written as a PNG file on the
// host at the mode's own resolution.
#pragma once

#include <string>

namespace platform::video {

// False when the file could not be written.
bool WriteSnapshot(const std::string& hostPath);

}  // namespace platform::video
