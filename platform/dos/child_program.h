// Child programs: a host program run by its own argument vector (never
// through a shell's command text) in a host folder, on the terminal the
// program was started from, while the window keeps handling its events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"

namespace platform::dos {

// The host executable a name stands for: a file of a mapped drive given by
// its DOS path, an absolute host path, or a bare name found along the host
// PATH. Empty when it names no executable regular file (or has quotes or
// control characters, which no program name of ours carries).
std::string HostProgram(std::string_view name);

// Whether a child can be given a terminal: the one the program was started
// from, or (under the window host without one) a terminal emulator.
bool ChildTerminalAvailable();
// The window host says it runs: a child without a terminal of ours then goes
// to a terminal emulator ($TERMINAL, else x-terminal-emulator).
void SetWindowHostRunning(bool running);

// Runs argv[0] (a host path) with argv in hostDirectory, the host's
// environment, standard input and output as they are; SIGINT and SIGQUIT are
// ignored here while it runs and default in the child. 0 with the child's
// exit code (128 + signal when a signal ended it), or the DOS error of a
// start that failed: 2 not found, 5 access denied, 8 out of memory.
// needsTerminal false: a program that reads no keys (MODESCAN run by
// setup) runs as it is, never in a terminal emulator; withoutVariables are
// left out of its environment.
struct ChildOptions {
  bool needsTerminal = true;
  std::vector<std::string> withoutVariables;
};
DosError RunHostProgram(const std::vector<std::string>& argv, const std::string& hostDirectory, uint8_t& exitCode,
                        const ChildOptions& options = {});

// The host folder of the running program's file, with a trailing '/'.
std::string HostProgramFolder();

}  // namespace platform::dos
