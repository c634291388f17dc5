#include "viewer/ui/edit_description.h"

namespace viewer {

void EditDescription() {}

}  // namespace viewer
