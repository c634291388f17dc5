#include "viewer/ui/file_ops.h"

namespace viewer {

std::string copyTarget;

void DeleteFiles(bool) {}
bool DeleteCurrent() { return false; }
void CopyFiles(bool) {}
bool CopyCurrent(const std::string&) { return false; }

}  // namespace viewer
