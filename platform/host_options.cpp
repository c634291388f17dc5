/*
 * Answers the first matching argument by building its whole text in memory and writing it through
 * one shared routine. The result is an exit code; nullopt means no argument matched and nothing
 * was printed.
 */
#include "platform/host_options.h"

#include <cstdio>
#include <string>

#include "platform/version.h"

namespace platform {

std::string VersionText(std::string_view programName) {
  std::string text(kProductTitle);
  if (!programName.empty()) text = std::string(programName) + " (" + text + ")";
  return text + "\nbuild " + std::string(BuildText()) + "\n";
}

int WriteHostText(std::string_view text, std::string_view programName, int failureExitCode) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush runs even after a short write. It is needed because fwrite may only fill the buffer,
  // so an error such as a full disk can first show here.
  if (std::fflush(stdout) == 0 && written) return 0;
  const std::string name = programName.empty() ? "lyv" : std::string(programName);
  std::fprintf(stderr, "%s: standard output: cannot write the text\n", name.c_str());
  return failureExitCode;
}

std::optional<int> AnswerHostOption(int argc, char** argv, const HostOptionTexts& texts) {
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") return WriteHostText(VersionText(texts.programName), texts.programName,
                                                      texts.failureExitCode);
    if (argument != "--help") continue;
    std::string text;
    for (std::string_view line : texts.usage) text += std::string(line) + "\n";
    return WriteHostText(text, texts.programName, texts.failureExitCode);
  }
  return std::nullopt;
}

}  // namespace platform
