#include "platform/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/environment.h"
#include "platform/dos/files.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/input/timer.h"
#include "platform/memory/ems.h"
#include "platform/memory/xms.h"
#include "platform/processor.h"
#include "platform/video/card.h"
#include "platform/video/text_screen.h"

namespace platform {
namespace {

struct ProgramState {
  std::vector<std::string> arguments;  // [0] is the program path
  std::vector<ExitProcedure> exitProcedures;
  bool halting = false;
  bool screenKept = false;
};
ProgramState program;

volatile std::sig_atomic_t stopSignal = 0;
// The write end of the pipe that wakes a host sleeping outside the polls;
// -1 until a host asks for it.
volatile std::sig_atomic_t stopWakeFd = -1;
int stopReadFd = -1;

// The exit code of a program that cannot start, as for its own start-up errors.
constexpr int kRefusedToStart = 20;

void OnStopSignal(int signal) {
  stopSignal = signal;
  if (stopWakeFd >= 0) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already wakes its reader.
    [[maybe_unused]] ssize_t written = write(stopWakeFd, &byte, 1);
    errno = savedErrno;
  }
}

uint32_t SettingKb(const char* name, uint32_t fallback, uint32_t maximum) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  if (!end || *end != '\0') {
    HostMessage(std::string("lyv: ignoring ") + name + "=" + text + " (not a number)");
    return fallback;
  }
  return value > maximum ? maximum : static_cast<uint32_t>(value);
}

// The name the program was started by, for messages to the host.
std::string ProgramName(const char* executable) {
  std::string name = executable && *executable ? executable : "lyv";
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The virtual PC as the settings describe it. False when the drive table
// cannot be read (falling back to another table could reach what the user
// meant to keep out) or the program's own folder cannot be reached.
bool InitVirtualPc(const char* executable) {
  const char* drives = std::getenv("LYV_DRIVES");
  if (!dos::InitDrives(drives)) {
    HostMessage(ProgramName(executable) + ": LYV_DRIVES=\"" + drives +
                "\" cannot be read (expected LETTER=/host/folder items separated by ';')");
    return false;
  }
  // The working directory first: it takes Z: when it needs a letter.
  dos::ReachWorkingDirectory();
  // The program's own file, not argv[0]: a program started through PATH
  // has only its bare name there.
  if (!dos::InitEnvironment("/proc/self/exe")) {
    HostMessage(ProgramName(executable) +
                ": the program's folder is too deep for DOS and no drive letter is free for it");
    return false;
  }
  dos::InitConventionalMemory(SettingKb("LYV_CONV_KB", 560, 640));
  memory::InitXms(SettingKb("LYV_XMS_KB", 65535, 65535));
  memory::InitEms(SettingKb("LYV_EMS_KB", 65520, 65520));
  const char* mouse = std::getenv("LYV_MOUSE");
  input::InitMouse(!(mouse && std::string(mouse) == "0"));
  input::InitKeyboard();
  input::InitTimer();
  video::InitCard(SettingKb("LYV_VRAM_KB", 8192, 16384));
  video::InitTextScreen();
  InitProcessor(std::getenv("LYV_CPU"));
  return true;
}

}  // namespace

void InstallSignalHandlers() {
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignalFd() {
  if (stopReadFd < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    stopReadFd = ends[0];
    stopWakeFd = ends[1];
  }
  return stopReadFd;
}

void CheckStopSignal() {
  if (stopSignal != 0 && !program.halting) Halt(128 + stopSignal);
}

[[noreturn]] void Halt(int exitCode) { throw ProgramHalt{exitCode & 0xFF}; }

void SetScreenKept(bool kept) { program.screenKept = kept; }

void AddExitProcedure(ExitProcedure procedure) { program.exitProcedures.push_back(procedure); }

void RemoveExitProcedure(ExitProcedure procedure) {
  auto& list = program.exitProcedures;
  for (auto it = list.end(); it != list.begin();) {
    if (*--it == procedure) {
      list.erase(it);
      return;
    }
  }
}

void RunExitProcedures() {
  program.halting = true;
  while (!program.exitProcedures.empty()) {
    ExitProcedure procedure = program.exitProcedures.back();
    program.exitProcedures.pop_back();
    try {
      procedure();
    } catch (const ProgramHalt&) {
      // An exit procedure that ends the program again only ends itself.
    }
  }
  program.halting = false;
}

int ParamCount() { return program.arguments.empty() ? 0 : static_cast<int>(program.arguments.size()) - 1; }

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(program.arguments.size())) return "";
  return program.arguments[static_cast<size_t>(index)];
}

void SetArguments(std::vector<std::string> arguments) { program.arguments = std::move(arguments); }

int RunProgram(int argc, char** argv, ProgramMain main) {
  InstallSignalHandlers();
  if (!InitVirtualPc(argc > 0 ? argv[0] : "")) {
    dos::RemovePrivateTemp();
    return kRefusedToStart;
  }
  program.arguments.assign(1, dos::ProgramPath());
  for (int i = 1; i < argc; ++i) program.arguments.push_back(dos::TranslateArgument(argv[i]));

  int exitCode = 0;
  try {
    main();
  } catch (const ProgramHalt& halt) {
    exitCode = halt.exitCode;
  }
  RunExitProcedures();
  std::fflush(stdout);
  try {
    CurrentHost().programEnds(program.screenKept);
  } catch (const ProgramHalt&) {
  }
  dos::CloseAllFiles();
  dos::RemovePrivateTemp();
  std::fflush(stdout);
  return exitCode;
}

}  // namespace platform
