// What the directory screen's keys reach that is not built yet: viewing from
// the list, the file operations, descriptions, the file information column,
// the fast preview, the options screen and the DOS shell. Each does nothing
// until its own module takes its place.
#pragma once

namespace viewer {

// Enter on an image, Shift+Enter: the entries viewed one after another.
void ViewEntries(bool tagOnly);
// Del, Shift+Del; Ins, Shift+Ins.
void DeleteCurrent();
void DeleteFiles();
void CopyCurrent();
void CopyFiles();
// Alt+E, Alt+O, Alt+D.
void EditDescription();
void OptionsScreen();
void DosShell();
// "*", "!", and the preview's share of each pass of the loop.
void ToggleFileInfo();
void TogglePreview();
void PreviewStep();
// repair 0: the box stays; 1: the list is redrawn anyway; 2: the box is
// repaired.
void CancelPreview(int repair);
// Whether the file information column is built: until then the list is
// shown without it.
bool FileInfoBuilt();

}  // namespace viewer
