// The two help pages of the directory screen.
#pragma once

#include <array>

#include "viewer/ui/view_image.h"

namespace viewer {

// The keys of the directory screen, as its help page lists them.
extern const std::array<HelpLine, 21> kDirectoryHelp;

// F1: the keys of the directory screen; ?: the keys while viewing an image.
// Each waits for any key (Alt+X ends the program) and restores the screen.
void ShowDirectoryHelp();
void ShowViewKeysHelp();

}  // namespace viewer
