// LYV, the image viewer.
#include "host/host_select.h"
#include "platform/host_options.h"
#include "platform/program.h"
#include "viewer/startup/command_line.h"
#include "viewer/startup/error_reports.h"
#include "viewer/startup/program_driver.h"

int main(int argc, char** argv) {
  if (auto answered = platform::AnswerHostOption(argc, argv, {"", viewer::UsageText(), viewer::kExitError}))
    return *answered;
  // A host whose settings cannot be read ends the run as a used-up script does.
  if (!host::SelectHost()) return 3;
  return platform::RunProgram(argc, argv, viewer::InitialiseModules);
}
