/*
 * Finds the host executable for a name, then runs a command by fork and execve while the parent
 * polls for its end and keeps pumping input. RunHostProgram does no PATH search itself, so argv[0]
 * has to be resolved first, as HostProgram does. A pipe brings the errno of a failed start back
 * from the child, which tells it apart from a program that ran and exited with 127. The flag set
 * by SetWindowHostRunning decides whether WithTerminal may put a terminal emulator in front of the
 * command.
 */
#include "platform/dos/child_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/dos/drives.h"
#include "platform/host.h"

extern char** environ;

namespace platform::dos {
namespace {

struct ChildState {
  bool windowHost = false;
};
ChildState child;

// A program name of ours fits the 128 bytes DOS keeps for it.
constexpr size_t kLongestName = 127;
// Between two looks at the child the host pumps its events.
constexpr long kLookIntervalNs = 10'000'000;

// Directories can pass the X_OK test as well, hence the check for a regular file.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string AlongPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    // An empty PATH entry means the current directory: ":/bin" tries "./name" first, then
    // "/bin/name".
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\'' || c == 0x7F) return false;
  return true;
}

DosError FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kFileNotFound;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return kInsufficientMemory;
    default:
      return kAccessDenied;  // EACCES, EPERM, ENOEXEC, ETXTBSY and the rest
  }
}

// Returns argv unchanged when no emulator is needed, and an empty vector when one is needed but
// none is found. A $TERMINAL that does not resolve falls through to the second choice.
std::vector<std::string> WithTerminal(const std::vector<std::string>& argv) {
  if (!child.windowHost || isatty(STDIN_FILENO)) return argv;
  std::string terminal;
  if (const char* named = std::getenv("TERMINAL"); named && *named) terminal = HostProgram(named);
  if (terminal.empty()) terminal = HostProgram("x-terminal-emulator");
  if (terminal.empty()) return {};
  std::vector<std::string> wrapped{terminal, "-e"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

void Nap() {
  timespec interval{0, kLookIntervalNs};
  nanosleep(&interval, nullptr);
}

}  // namespace

std::string HostProgram(std::string_view name) {
  if (!PlainName(name)) return "";
  if (name.front() == '/') return IsExecutableFile(std::string(name)) ? std::string(name) : "";
  if (name.find('\\') != std::string_view::npos || (name.size() >= 2 && name[1] == ':')) {
    std::string hostPath;
    if (ResolvePath(ExpandPath(name), hostPath) != kOk) return "";
    return IsExecutableFile(hostPath) ? hostPath : "";
  }
  // Relative host paths are refused, not resolved against the current directory.
  if (name.find('/') != std::string_view::npos) return "";
  return AlongPath(name);
}

// The "x" is never run; only whether the result is empty counts.
bool ChildTerminalAvailable() { return !WithTerminal({"x"}).empty(); }

void SetWindowHostRunning(bool running) { child.windowHost = running; }

std::string HostProgramFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string() + "/";
}

DosError RunHostProgram(const std::vector<std::string>& argvIn, const std::string& hostDirectory, uint8_t& exitCode,
                        const ChildOptions& options) {
  exitCode = 0;
  if (argvIn.empty()) return kFileNotFound;
  const std::vector<std::string> argv = options.needsTerminal ? WithTerminal(argvIn) : argvIn;
  if (argv.empty()) return kFileNotFound;
  // These pointers borrow from argv, which must stay unchanged until execve. Both arrays are built
  // before the fork because allocating memory in the child is not async-signal-safe.
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  // The environment, less the names the caller keeps from the child.
  std::vector<char*> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    bool dropped = false;
    // The '=' must follow the name directly: "HOME" drops "HOME=/x" but keeps "HOMEPAGE=/x".
    for (const std::string& name : options.withoutVariables)
      dropped = dropped || (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=');
    if (!dropped) environment.push_back(*entry);
  }
  environment.push_back(nullptr);

  int report[2];
  // Close-on-exec makes a successful execve close the child's write end, so the parent then reads
  // end of file instead of an errno.
  if (pipe2(report, O_CLOEXEC) != 0) return kInsufficientMemory;
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Ignored before the fork, so a Ctrl-C cannot end the parent just after the child starts.
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    close(report[0]);
    // The program's open files stay its own; the report pipe is close-on-exec too.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (chdir(hostDirectory.c_str()) == 0) execve(pointers[0], pointers.data(), environment.data());
    // Reached only when chdir or execve failed; errno is saved before another call can change it.
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  // With its own write end open, the parent's read below would never see end of file.
  close(report[1]);
  DosError result = kOk;
  if (pid < 0) {
    result = kInsufficientMemory;
  } else {
    int status = 0;
    while (true) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      // When the status cannot be collected, the run counts as ended with exit code 0.
      if (done < 0 && errno != EINTR) {
        status = 0;
        break;
      }
      PollInput();
      Nap();
    }
    int error = 0;
    // A complete int means the program never started, so this is tested before the child's own
    // exit status of 127; exitCode stays 0.
    if (read(report[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error)) {
      result = FromErrno(error);
    } else if (WIFEXITED(status)) {
      exitCode = static_cast<uint8_t>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      exitCode = static_cast<uint8_t>(128 + WTERMSIG(status));
    }
  }
  close(report[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}

}  // namespace platform::dos
