#include "viewer/ui/screen_hooks.h"

namespace viewer {

void DosShell() {}

}  // namespace viewer
