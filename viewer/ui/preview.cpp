#include "viewer/ui/preview.h"

namespace viewer {

void PreviewStep() {}
void CancelPreview(int) {}
void TogglePreview() {}
bool PreviewPending() { return false; }

}  // namespace viewer
