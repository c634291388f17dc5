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

std::optional<int> AnswerHostOption(int argc, char** argv, const HostOptionTexts& texts) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string text;
    if (argument == "--help") {
      for (std::string_view line : texts.usage) text += std::string(line) + "\n";
    } else if (argument == "--version") {
      text = VersionText(texts.programName);
    } else {
      continue;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    std::fprintf(stderr, "%s: standard output: cannot write the text\n",
                 texts.programName.empty() ? "lyv" : std::string(texts.programName).c_str());
    return texts.failureExitCode;
  }
  return std::nullopt;
}

}  // namespace platform
