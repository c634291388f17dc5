// The screens the directory screen's Alt+O and Alt+D lead to (built in
// options_screen.cpp and dos_shell.cpp).
#pragma once

namespace viewer {

// Alt+O, Alt+D.
void OptionsScreen();
void DosShell();

}  // namespace viewer
