// Prompts of the interface.
#pragma once

#include <string>

namespace viewer {

// Asks for a file name ("Enter name and extension (Esc=cancel):") and puts
// currentDir in front of it; false when cancelled.
bool AskFileName(std::string& name);

}  // namespace viewer
