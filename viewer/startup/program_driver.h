// The viewer's spine: module start-up in its fixed order, the main routine,
// the batch loop over the named files and the key loop after each image.
#pragma once

#include <string>
#include <string_view>

namespace viewer {

inline constexpr int kExitImageNotShown = 5;

// Runs the module initialisations in order, then RunViewer.
void InitialiseModules();
void RunViewer();
bool ShowImage(const std::string& fileName);
void RunBatch();
void ViewArgument(std::string_view argument);
void AfterImageKeys();
// Only with /X or /Y: the text screen stays and images are shown in a window.
void CaptureTextScreen();

}  // namespace viewer
