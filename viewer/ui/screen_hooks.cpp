#include "viewer/ui/screen_hooks.h"

namespace viewer {

void ViewEntries(bool) {}
void DeleteCurrent() {}
void DeleteFiles() {}
void CopyCurrent() {}
void CopyFiles() {}
void OptionsScreen() {}
void DosShell() {}

}  // namespace viewer
