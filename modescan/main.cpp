// MODESCAN, the mode probe.
#include "host/host_select.h"
#include "modescan/mode_probe.h"
#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  // 20: the program's exit code for an error.
  if (auto answered = platform::AnswerHostOption(argc, argv, {"modescan", modescan::UsageText(), 20}))
    return *answered;
  platform::SetWindowTitle("MODESCAN");
  // A host whose settings cannot be read ends the run as a used-up script does.
  if (!host::SelectHost()) return 3;
  return platform::RunProgram(argc, argv, modescan::RunModeProbe);
}
