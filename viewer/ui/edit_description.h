// Alt+E: the description of the marked entry edited in a dialog and stored
// in DESCRIPT.ION.
#pragma once

namespace viewer {

void EditDescription();

}  // namespace viewer
