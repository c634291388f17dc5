// The program folder: where a program finds its delivered files (LYV.CFG,
// LYV.INI, the driver files, setup's CFG folder and messages).
#pragma once

#include <string>

namespace platform::dos {

// The host folder that is the program folder of an executable (given by its
// real path): its own folder when that holds LYV.CFG (the build tree, a
// folder set up as on DOS); else the data folder of an installed tree,
// bin/../share/lyv, when there is one; else its own folder. Found relative to
// the executable, so a moved tree still finds its files. No trailing slash.
std::string ProgramFolderOf(const std::string& realExecutable);

}  // namespace platform::dos
