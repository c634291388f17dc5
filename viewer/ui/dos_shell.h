// Alt+D: the command interpreter run from the directory screen, with the
// text screen around it and the directory screen drawn again afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/ui/screen_hooks.h"

namespace viewer {

struct ShellCommand {
  std::string program;    // empty: nothing to run
  std::string arguments;  // the command tail
};

// COMSPEC with tabs as blanks, trimmed, runs of blanks as one, split at its
// first blank; used when its program is a file of a mapped drive or a host
// program. Otherwise the user's $SHELL, else /bin/sh, without arguments.
ShellCommand FindCommandInterpreter();

// The result of the last run (shellEntry's), for the record.
uint16_t LastShellResult();

}  // namespace viewer
