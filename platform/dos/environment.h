// The DOS environment and the program's own path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::dos {

// Builds the DOS environment from the host environment: TEMP and TMP given as
// host paths are turned into DOS paths; when neither is set, TEMP names a
// private directory of this run (mode 0700, removed at exit). Also finds the
// program's path from the real path of the executable; false when its folder
// cannot be reached (too deep or outside every drive, and no letter free).
bool InitEnvironment(const char* executablePath);
void RemovePrivateTemp();
// A new folder only this user may enter (mode 0700) under $TMPDIR or /tmp,
// by its real host path; "" when none can be made. The caller removes it.
std::string MakePrivateFolder();

std::optional<std::string> GetEnv(std::string_view name);
void SetEnv(std::string_view name, std::string_view value);  // for tests
void UnsetEnv(std::string_view name);

// The DOS path of the running program ("C:\LYV\LYV.EXE"-like) and its
// directory with a trailing backslash.
std::string ProgramPath();
std::string ProgramDirectory();
void SetProgramPath(std::string_view dosPath);  // for tests

}  // namespace platform::dos
