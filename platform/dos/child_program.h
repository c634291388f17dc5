// Running a host program as a child process: by its argument vector (no host
// shell sees any text), with the parent's environment less the names given,
// waiting until it ends.
#pragma once

#include <string>
#include <vector>

namespace platform::dos {

// The child's exit code (128 + n when a signal ended it), or -1 when it could
// not be started.
int RunHostProgram(const std::string& hostPath, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& withoutVariables = {});

// The host folder of the running program's file, with a trailing '/'.
std::string HostProgramFolder();

}  // namespace platform::dos
