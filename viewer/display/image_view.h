// The pieces of the image view that the key loops share: the view keys, mouse
// panning, the slideshow timer and the window's row buffer.
#pragma once

#include <cstdint>

namespace viewer {

// A key of the image view (letters upper-cased, extended keys as their code).
void ViewKey(uint16_t key);
void MousePan();
// Makes an N arrive once slideshowDelay seconds have passed.
void SlideshowTick();
void ResetSlideshow();
void FreeWindowRow();

}  // namespace viewer
