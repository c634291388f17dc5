// Prompts and waits of the interface.
#pragma once

#include <string>

namespace viewer {

// The directory names are completed in: the directory screen's directory,
// in batch mode the start directory; ends in '\'.
extern std::string currentDir;

// Waits for a key or a click; Alt+X sets stopRequested.
void WaitAnyKey();

// The "go to new file" prompt over the image: the name typed (blanks and
// tabs removed) completed with currentDir's drive or currentDir and the
// default extension ".JPG"; false when cancelled or empty. The image screen
// is refreshed in every case.
bool AskFileName(std::string& name);

}  // namespace viewer
