#include "viewer/ui/file_info.h"

namespace viewer {

void IdentifyEntries() {}
void ToggleFileInfo() {}
std::string FormatLabel(const DirEntry&) { return {}; }
bool FileInfoBuilt() { return false; }

}  // namespace viewer
