// What the directory screen's keys reach that is not built yet: viewing from
// the list, the file operations, the options screen and the DOS shell. Each
// does nothing until its own module takes its place.
#pragma once

namespace viewer {

// Enter on an image, Shift+Enter: the entries viewed one after another.
void ViewEntries(bool tagOnly);
// Del, Shift+Del; Ins, Shift+Ins.
void DeleteCurrent();
void DeleteFiles();
void CopyCurrent();
void CopyFiles();
// Alt+O, Alt+D.
void OptionsScreen();
void DosShell();

}  // namespace viewer
