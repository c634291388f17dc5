#include "viewer/ui/screen_hooks.h"

namespace viewer {

void ViewEntries(bool) {}
void DeleteCurrent() {}
void DeleteFiles() {}
void CopyCurrent() {}
void CopyFiles() {}
void EditDescription() {}
void OptionsScreen() {}
void DosShell() {}
void ToggleFileInfo() {}
void TogglePreview() {}
void PreviewStep() {}
void CancelPreview(int) {}
bool FileInfoBuilt() { return false; }

}  // namespace viewer
