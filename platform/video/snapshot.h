// Snapshots: the screen as the user sees it, written as a PNG file on the
// host at the mode's own resolution.
#pragma once

#include <string>
#include <string_view>

namespace platform::video {

// False when the file could not be written. A title (the window's) goes
// into the file as its PNG "Title" text.
bool WriteSnapshot(const std::string& hostPath, std::string_view title = {});

}  // namespace platform::video
