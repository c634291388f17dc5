// The two help pages of the directory screen.
#pragma once

namespace viewer {

// F1: the keys of the directory screen; ?: the keys while viewing an image.
// Each waits for any key (Alt+X ends the program) and restores the screen.
void ShowDirectoryHelp();
void ShowViewKeysHelp();

}  // namespace viewer
