// Deleting and copying files from the directory screen: the dialogs over the
// header, the confirmation, the retry / next / abort choice, and the list
// updated in place.
#pragma once

#include <string>

namespace viewer {

// The target directory typed last, offered again at the next copy.
extern std::string copyTarget;

// Del (allTagged false) and Shift+Del (true).
void DeleteFiles(bool allTagged);
// Erases the file of the current entry and removes the entry; false when the
// file was not erased.
bool DeleteCurrent();
// Ins and Shift+Ins.
void CopyFiles(bool allTagged);
// Copies the file of the current entry into target; false, and no
// destination left behind, when the copy is not complete.
bool CopyCurrent(const std::string& target);

}  // namespace viewer
