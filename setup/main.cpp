// The setup program.
#include "host/host_select.h"
#include "platform/program.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  // A host whose settings cannot be read ends the run as a used-up script does.
  if (!host::SelectHost()) return 3;
  return platform::RunProgram(argc, argv, setup::RunSetup);
}
