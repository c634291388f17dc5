// The wait of the image view's key loops: until a key or a bound mouse
// button arrives, with the mouse panning (or the cross-hair following it)
// and the slideshow timer given a turn on every pass. A pass with nothing to
// do sleeps until input or the next deadline (a slideshow's image, a blink).
#pragma once

#include <cstdint>

namespace viewer {

enum class ViewWait : uint8_t {
  kPanning,    // PAN_MOUSE pans the image
  kCrossHair,  // the cross-hair of an image map follows the mouse and blinks
};

// The key code (ReadViewInput); 0 for a button bound to nothing, and 0 once
// stopRequested is set.
uint16_t WaitViewInput(ViewWait kind);

}  // namespace viewer
