// What the directory screen's keys reach that is not built yet: the options
// screen and the DOS shell. Each does nothing until its own module takes its
// place.
#pragma once

namespace viewer {

// Alt+O, Alt+D.
void OptionsScreen();
void DosShell();

}  // namespace viewer
