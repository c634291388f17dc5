// Scan-out: the picture the card shows, as the user sees it, in 8-bit R, G, B
// at the mode's own resolution (text mode 640x400 with the 8x16 font).
//
// A pixel of a 16-colour or text mode goes through the attribute controller's
// palette registers to the DAC, an 8-bit pixel straight to the DAC; DAC
// values and hicolor fields widen to 8 bits as colour_widen.h says; truecolor
// bytes are taken as they lie in video memory, blue first.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::video {

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// drawPointer: the mouse driver's pointer over the picture when it is shown.
void Scanout(Frame& frame, bool drawPointer = true);

}  // namespace platform::video
