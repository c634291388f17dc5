// MODESCAN, the mode probe.
#include "host/host_select.h"
#include "modescan/mode_probe.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  // A host whose settings cannot be read ends the run as a used-up script does.
  if (!host::SelectHost()) return 3;
  return platform::RunProgram(argc, argv, modescan::RunModeProbe);
}
