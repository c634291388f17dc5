#include "viewer/ui/screen_hooks.h"

namespace viewer {

void OptionsScreen() {}

}  // namespace viewer
