// The options files: LYV.INI (C:\LYV\ first, then the program directory)
// and the files named with /I, read once at start-up before LYVCMD and the
// command line.
#pragma once

#include <string_view>

namespace viewer {

// The options module's initialisation: finds and reads the files.
void ReadOptionFiles();
// Reads one file; syntax and value errors end the program.
void ReadIniFile(std::string_view path);
// Applies one "<name>=<option>" line (blanks removed, in the case it was
// written: it is upper-cased here, but a host path value keeps its case) of
// file path, line number line; reports its error as the reader does.
void ApplyIniLine(std::string_view path, int line, std::string_view written);

}  // namespace viewer
