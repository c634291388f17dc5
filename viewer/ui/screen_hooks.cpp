#include "viewer/ui/screen_hooks.h"

namespace viewer {

void OptionsScreen() {}
void DosShell() {}

}  // namespace viewer
