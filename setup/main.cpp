// The setup program.
#include "host/host_select.h"
#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/program.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  // 20: the program's exit code for an error.
  if (auto answered = platform::AnswerHostOption(argc, argv, {"setup", setup::UsageText(), 20}))
    return *answered;
  platform::SetWindowTitle("Setup");
  // A host whose settings cannot be read ends the run as a used-up script does.
  if (!host::SelectHost()) return 3;
  return platform::RunProgram(argc, argv, setup::RunSetup);
}
