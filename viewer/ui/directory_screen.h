// The interactive directory screen.
#pragma once

#include <string>

namespace viewer {

void InitUserInterface();
// Lists startDirectory and runs until the user leaves.
void RunDirectoryScreen(const std::string& startDirectory);

}  // namespace viewer
