// Viewing an image: zooming by changing the video mode.
#pragma once

namespace viewer {

// +: the mode of the same colour class with the next larger height (zoom out).
void NextLargerMode();
// -: the mode of the same colour class with the next smaller height (zoom in).
void NextSmallerMode();
// Installs the view keys this module serves into the image view.
void InstallViewKeys();

}  // namespace viewer
