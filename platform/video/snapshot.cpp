#include "platform/video/snapshot.h"

namespace platform::video {

// The card that draws the screen into a picture is not there yet.
bool WriteSnapshot(const std::string&) { return false; }

}  // namespace platform::video
