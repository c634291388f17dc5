// LYV, the image viewer.
#include "host/host_select.h"
#include "platform/program.h"
#include "viewer/startup/program_driver.h"

int main(int argc, char** argv) {
  host::SelectHost();
  return platform::RunProgram(argc, argv, viewer::InitialiseModules);
}
