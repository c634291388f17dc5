// The start-up error reports. The fatal ones print to the text screen, keep
// it, and end the program with exit code 20. Also the line that tells the
// host why a file of the batch (or of lyvdump) was not shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr int kExitError = 20;

// "Fatal error:", the message of the number, "Program execution aborted."
[[noreturn]] void FatalError(int number);
// "*** Error:", the message with its placeholder replaced by the parameter,
// "Type "LYV /?" for help."
[[noreturn]] void CommandError(std::string_view message, std::string_view parameter);
// "*** Error in line <n> of <path>:" and the message, then the end of the
// program. The warning form waits for a key and returns.
[[noreturn]] void LineError(std::string_view path, int line, std::string_view message,
                            std::string_view parameter);
void LineWarning(std::string_view path, int line, std::string_view message, std::string_view parameter);

// Why a file was not shown.
enum class NotShownReason : uint8_t {
  kNoSuchFile,
  kUnreadable,
  kNotAnImage,
  kRefusedByDecoder,  // a format claims it, but its decoding could not start
  kProgressiveJpeg,
  kLosslessJpeg,
  kHierarchicalJpeg,
  kArithmeticJpeg,
  kJpegPrecision,
  kJpegComponents,
  kJpegTooWide,
  kJpegSampling,
  kDamagedJpeg,
  kJpegEndsEarly,
  kNoMemory,
};
// The text of a reason: "no such file", "progressive JPEG is not supported".
std::string_view NotShownText(NotShownReason reason);
// Finds the reason for the file of a DOS path: whether it opens, whether a
// format of the chain claims it, and when none does, the JPEG decoder's result.
NotShownReason WhyNotShown(const std::string& dosPath);
// "<program>: <name>: <reason>" on the host's standard error; the reason of
// dosPath (an empty dosPath is a file that could not be reached at all).
void ReportFileNotShown(std::string_view program, std::string_view name, const std::string& dosPath);

}  // namespace viewer
