#include "viewer/ui/view_entries.h"

namespace viewer {

void ViewFromList(bool) {}
void ViewEntries(bool) {}
bool NextViewable() { return false; }
bool PreviousViewable() { return false; }

}  // namespace viewer
