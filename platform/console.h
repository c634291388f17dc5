// The programs' console: text printed in text mode goes to the virtual text
// screen (through BIOS teletype output) and to standard output, where a CR LF
// pair becomes a plain line feed.
#pragma once

#include <string>
#include <string_view>

namespace platform {

void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);  // text, then CR LF
// Tests read what a program prints: while a sink is set, the standard-output
// side of the console goes there instead (nullptr: standard output again).
void CaptureConsole(std::string* sink);

// Messages of the platform and the hosts (not of the programs) go here.
void HostMessage(std::string_view text);

// A line a program reports to the host beside its screen (a file it could
// not show, with the reason): one line on the host's standard error. While
// a sink is set (tests), the lines go there instead, each ending in '\n'.
void ReportToHost(std::string_view line);
void CaptureHostReports(std::string* sink);

}  // namespace platform
