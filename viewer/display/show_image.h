// Showing one image file: the JPEG fast path first, straight from the
// decoder's MCU rows to the screen and the image store, else the format chain
// with the output stage. Both choose the video mode, open the image window,
// outline what an Esc left undecoded and load the display palette.
#pragma once

#include <string>

namespace viewer {

// The full name of the image shown last (for its description line).
extern std::string shownImageName;

// fullName is the DOS path, upper-cased and expanded. True when the image was
// shown (also when loading was stopped by a key).
bool ShowImageFile(const std::string& fullName);

}  // namespace viewer
