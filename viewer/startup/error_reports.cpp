/*
 * Turns start-up failures and files that could not be shown into text. The fatal reports write to
 * the console and then halt with kExitError, so control does not come back to their callers, while
 * LineWarning shares PrintLineReport with LineError but returns after a key press. For a file not
 * shown, ReportFileNotShown asks WhyNotShown, which opens the file and runs the format chain over
 * it. When no format claims it, the reason comes from what the JPEG probe left in the global jpeg
 * state. Probing changes the shared imageInfo and jpeg fields and does not restore them.
 */
#include "viewer/startup/error_reports.h"

#include <string>

#include "common/keyboard.h"
#include "common/numbers.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/dos/files.h"
#include "platform/program.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace viewer {

using platform::ConsoleWriteLine;

// A number without a text of its own is still shown, so 7 prints "Unexpected error #7.".
[[noreturn]] void FatalError(int number) {
  KeepScreen();
  ConsoleWriteLine("Fatal error:");
  switch (number) {
    case 5:
      ConsoleWriteLine("Not enough conventional memory.");
      break;
    case 100:
      ConsoleWriteLine("Can not initialize GFX module.");
      break;
    default:
      ConsoleWriteLine("Unexpected error #" + common::NumberText(number) + ".");
      break;
  }
  ConsoleWriteLine("Program execution aborted.");
  platform::Halt(kExitError);
}

[[noreturn]] void CommandError(std::string_view message, std::string_view parameter) {
  KeepScreen();
  ConsoleWriteLine("");
  ConsoleWriteLine("*** Error:");
  ConsoleWriteLine(common::Substitute(message, common::kPlaceholder, parameter));
  ConsoleWriteLine("Type \"LYV /?\" for help.");
  platform::Halt(kExitError);
}

namespace {

void PrintLineReport(std::string_view path, int line, std::string_view message, std::string_view parameter) {
  ConsoleWriteLine("");
  ConsoleWriteLine("*** Error in line " + common::NumberText(line) + " of " + std::string(path) + ":");
  ConsoleWriteLine(common::Substitute(message, common::kPlaceholder, parameter));
}

}  // namespace

[[noreturn]] void LineError(std::string_view path, int line, std::string_view message,
                            std::string_view parameter) {
  KeepScreen();
  PrintLineReport(path, line, message, parameter);
  platform::Halt(kExitError);
}

// Unlike LineError this neither calls KeepScreen nor halts; the wait lets the user read the report
// before start-up goes on.
void LineWarning(std::string_view path, int line, std::string_view message, std::string_view parameter) {
  PrintLineReport(path, line, message, parameter);
  ConsoleWriteLine("<<< Press any key to continue. >>>");
  common::WaitForKey();
}

namespace {

// The JPEG decoder's width limit, as the line names it.
static_assert(WidestRow(3) == 21842);

struct ReasonText {
  NotShownReason reason;
  std::string_view text;
};
// Searched by reason, so the order of rows is free, but a new reason needs a row here or it prints
// as "not shown". The width in the kJpegTooWide text is fixed, and the assertion above stops the
// build when the limit moves away from it.
constexpr ReasonText kReasonTexts[] = {
    {NotShownReason::kNoSuchFile, "no such file"},
    {NotShownReason::kUnreadable, "cannot be read"},
    {NotShownReason::kNotAnImage, "not an image"},
    {NotShownReason::kRefusedByDecoder, "refused by its decoder"},
    {NotShownReason::kProgressiveJpeg, "progressive JPEG is not supported"},
    {NotShownReason::kLosslessJpeg, "lossless JPEG is not supported"},
    {NotShownReason::kHierarchicalJpeg, "hierarchical JPEG is not supported"},
    {NotShownReason::kArithmeticJpeg, "arithmetic-coded JPEG is not supported"},
    {NotShownReason::kJpegPrecision, "JPEG with more than 8 bits a sample is not supported"},
    {NotShownReason::kJpegComponents, "JPEG with other than 1 or 3 components is not supported"},
    {NotShownReason::kJpegTooWide, "JPEG wider than 21842 pixels is not supported"},
    {NotShownReason::kJpegSampling, "this JPEG chroma sampling is not supported"},
    {NotShownReason::kDamagedJpeg, "damaged JPEG"},
    {NotShownReason::kJpegEndsEarly, "JPEG data end early"},
    {NotShownReason::kNoMemory, "not enough memory"},
};

// The frame markers other than the baseline and extended sequential ones
// (T.81 table B.1), by the process they start.
NotShownReason ProcessOf(uint8_t marker) {
  // The differential variants go with their plain process: C6 counts as progressive and C7 as
  // lossless, which leaves C5 alone as hierarchical.
  switch (marker) {
    case 0xC2: case 0xC6: return NotShownReason::kProgressiveJpeg;
    case 0xC3: case 0xC7: return NotShownReason::kLosslessJpeg;
    case 0xC5: return NotShownReason::kHierarchicalJpeg;
    default: return NotShownReason::kArithmeticJpeg;  // C9-CB, CD-CF, DAC
  }
}

// The reason in the JPEG decoder's result code of a header pass.
NotShownReason JpegReason() {
  switch (jpeg.jpegError) {
    // kJpegOk belongs here because WhyNotShown asks only about files that no format claimed.
    case kJpegOk:
    case kJpegNoStart: return NotShownReason::kNotAnImage;
    case kJpegBadMarker: return NotShownReason::kDamagedJpeg;
    case kJpegReadFailed: return NotShownReason::kJpegEndsEarly;
    case kJpegNoMemory: return NotShownReason::kNoMemory;
    default: break;
  }
  // Reached only for the result codes not settled above. With kRefusedProcess and marker C2,
  // ProcessOf gives kProgressiveJpeg.
  switch (jpeg.refusal) {
    case kRefusedProcess: return ProcessOf(jpeg.refusedMarker);
    case kRefusedPrecision: return NotShownReason::kJpegPrecision;
    case kRefusedComponents: return NotShownReason::kJpegComponents;
    case kRefusedWidth: return NotShownReason::kJpegTooWide;
    case kRefusedSampling: return NotShownReason::kJpegSampling;
    default: return NotShownReason::kDamagedJpeg;
  }
}

}  // namespace

std::string_view NotShownText(NotShownReason reason) {
  for (const ReasonText& entry : kReasonTexts)
    if (entry.reason == reason) return entry.text;
  return "not shown";
}

// Sets jpegError to kJpegNoStart before the chain runs, so an error left by an earlier file is not
// reported for this one. Each path that opened the file closes it before returning.
NotShownReason WhyNotShown(const std::string& dosPath) {
  if (!OpenImageFile(dosPath)) {
    // The DOS error separates a name that leads nowhere from a file that is there but will not
    // open.
    const uint16_t error = TakeIoResult();
    return error == platform::dos::kFileNotFound || error == platform::dos::kPathNotFound ||
                   error == platform::dos::kInvalidDrive
               ? NotShownReason::kNoSuchFile
               : NotShownReason::kUnreadable;
  }
  // An empty file is settled here, before the chain runs.
  if (imageInfo.fileSize == 0) {
    CloseImageFile();
    return NotShownReason::kNotAnImage;
  }
  // JPEG probes last: when nothing claims the file, its result is the one of
  // this file.
  jpeg.jpegError = kJpegNoStart;
  imageInfo.outputMode = kOutputTruecolor;
  const bool claimed = formatChain();
  CloseImageFile();
  // A claim by any format, JPEG included, hides the finer JPEG reasons.
  return claimed ? NotShownReason::kRefusedByDecoder : JpegReason();
}

void ReportFileNotShown(std::string_view program, std::string_view name, const std::string& dosPath) {
  // An empty path has nothing to open, so the probe is skipped.
  const NotShownReason reason = dosPath.empty() ? NotShownReason::kNoSuchFile : WhyNotShown(dosPath);
  platform::ReportToHost(std::string(program) + ": " + std::string(name) + ": " + std::string(NotShownText(reason)));
}

}  // namespace viewer
