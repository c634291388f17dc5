// Running a program from the viewer. With processes there is nothing to swap:
// the program runs as a child and is waited for; the swap file name and the
// store options are accepted and not used, so no file is ever written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// RunSwapped's error codes (the high byte of its result).
inline constexpr uint8_t kShellRan = 0;
inline constexpr uint8_t kShellNoMemoryBlocks = 1;
inline constexpr uint8_t kShellNoStore = 2;
inline constexpr uint8_t kShellNotStarted = 3;

inline constexpr size_t kCommandTailLimit = 127;

// The command tail as DOS keeps it: at most 127 characters.
std::string_view CutCommandTail(std::string_view tail);
// The words of a tail, split at blanks (runs of blanks count as one).
std::vector<std::string> TailWords(std::string_view tail);

// Runs programName (a DOS path or a host program) with the words of the
// command tail as its arguments, in the host folder of the current DOS
// directory. High byte: the error code; low byte: the child's exit code, or
// the DOS error of a start that failed (then the error code is 3).
uint16_t RunSwapped(const std::string& programName, const std::string& commandTail,
                    const std::string& swapFileName, uint8_t options);

}  // namespace viewer
