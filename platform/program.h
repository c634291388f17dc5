// The program's run on the virtual PC: arguments, exit procedures, ending.
//
// A program ends like a DOS program: Halt runs the exit procedures (last
// installed first) and leaves with an exit code. Halt unwinds to the entry
// installed by RunProgram, so the process ends from main and every module's
// memory is released as usual. Signals (SIGINT, SIGTERM, SIGHUP) only set a
// flag; the next poll of the platform ends the program through Halt, so no
// file is ever cut off in the middle of a write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using ExitProcedure = void (*)();
using ProgramMain = void (*)();

// Thrown by Halt and caught only by RunProgram (and by tests that drive a
// program's routines directly). Nothing else may catch it.
struct ProgramHalt {
  int exitCode;
};

// Sets up the virtual PC from the host environment (drives, environment,
// memory, devices), translates host arguments, runs main, then the exit
// procedures. Returns the process exit code.
int RunProgram(int argc, char** argv, ProgramMain main);

// Ends the program with an exit code (0 to 255).
[[noreturn]] void Halt(int exitCode);

// Installs an exit procedure; they run last installed first, once each.
void AddExitProcedure(ExitProcedure procedure);
void RemoveExitProcedure(ExitProcedure procedure);
void RunExitProcedures();

// The command line in DOS form: ParamCount and ParamStr as DOS gives them.
int ParamCount();
std::string ParamStr(int index);  // 0 is the program path
void SetArguments(std::vector<std::string> arguments);  // for tests

// Called at every poll and waiting turn: ends the program when a signal has
// asked for it.
void CheckStopSignal();
void InstallSignalHandlers();
// A descriptor that becomes readable when a stop signal arrives, for a host
// that sleeps where no poll sees the signal (made at the first call; -1
// when it cannot be made).
int StopSignalFd();

// The program leaves its screen as it is at the end (the host may keep
// showing it).
void SetScreenKept(bool kept);

}  // namespace platform
