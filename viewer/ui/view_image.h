// Viewing an image: zooming by changing the video mode, the help page of the
// view keys and the description line.
#pragma once

#include <array>
#include <string>

namespace viewer {

// One line of a help page: what a key does, and the key.
struct HelpLine {
  const char* description;
  const char* key;
};
// The keys while an image is shown, as every help page lists them.
extern const std::array<HelpLine, 11> kViewKeysHelp;

// +: the mode of the same colour class with the next larger height (zoom out).
void NextLargerMode();
// -: the mode of the same colour class with the next smaller height (zoom in).
void NextSmallerMode();
// F1, ?: the view keys over the image in its own mode, until a key arrives.
void ShowViewHelp();
// The description line's text for the image last shown (IMAGE_DESCRIPTION).
std::string ImageDescriptionText();
// I: the description line centred in the bottom text row.
void ShowImageDescription();
// Installs the view keys this module serves into the image view.
void InstallViewKeys();

}  // namespace viewer
