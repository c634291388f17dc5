/*
 * Starts another program as a child process and folds the outcome into one 16-bit result.
 * RunSwapped finds the host program, then the folder the child starts in, then cuts and splits the
 * tail into arguments. A failure in the first two steps returns before anything is started.
 */
#include "viewer/shell/run_swapped.h"

#include "platform/dos/child_program.h"
#include "platform/dos/drives.h"

namespace viewer {
namespace {

namespace dos = platform::dos;

// Error 3 with code 5 gives 0x0305; a child that ran and exited with 5 gives 0x0005.
uint16_t Result(uint8_t error, uint8_t code) { return static_cast<uint16_t>(error << 8 | code); }

// The host folder of the current directory of the current drive, which the
// child inherits as a DOS child would.
dos::DosError CurrentHostFolder(std::string& folder) {
  const char letter = dos::CurrentDrive();
  std::string directory;
  if (const dos::DosError error = dos::GetCurrentDirectory(letter, directory); error != dos::kOk) return error;
  return dos::ResolvePath(std::string(1, letter) + ":\\" + directory, folder);
}

}  // namespace

std::string_view CutCommandTail(std::string_view tail) { return tail.substr(0, kCommandTailLimit); }

std::vector<std::string> TailWords(std::string_view tail) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < tail.size()) {
    if (tail[start] == ' ') {
      ++start;
      continue;
    }
    size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    // Quotes have no special meaning here, so a quoted name with blanks in it still becomes
    // several words.
    words.emplace_back(tail.substr(start, end - start));
    start = end;
  }
  return words;
}

uint16_t RunSwapped(const std::string& programName, const std::string& commandTail,
                    const std::string& /*swapFileName*/, uint8_t /*options*/) {
  const std::string program = dos::HostProgram(programName);
  if (program.empty()) return Result(kShellNotStarted, dos::kFileNotFound);
  std::string folder;
  if (const dos::DosError error = CurrentHostFolder(folder); error != dos::kOk)
    return Result(kShellNotStarted, static_cast<uint8_t>(error));
  // The program itself comes first, as argv[0]; an empty tail adds nothing after it.
  std::vector<std::string> argv{program};
  for (std::string& word : TailWords(CutCommandTail(commandTail))) argv.push_back(std::move(word));
  uint8_t exitCode = 0;
  if (const dos::DosError error = dos::RunHostProgram(argv, folder, exitCode); error != dos::kOk)
    return Result(kShellNotStarted, static_cast<uint8_t>(error));
  return Result(kShellRan, exitCode);
}

}  // namespace viewer
