// Viewing from the directory screen: the marked image shown full-screen, the
// keys that walk to the next and previous image of the list (or of the
// tagged ones), and the screen drawn again on the way back.
#pragma once

namespace viewer {

// Enter on a file (tagOnly false) and Shift+Enter (true): finds the entry to
// start with, views, and redraws the directory screen unless the program is
// stopping.
void ViewFromList(bool tagOnly);
// The viewing loop from the current entry; returns when the user goes back.
void ViewEntries(bool tagOnly);
// The next (previous) entry that can be viewed becomes current; false, the
// position kept, when there is none.
// Within the loop the loop's mode counts (tagged entries only after
// Shift+Enter); the forms with tagOnly name the mode.
bool NextViewable();
bool PreviousViewable();
bool NextViewable(bool tagOnly);
bool PreviousViewable(bool tagOnly);

}  // namespace viewer
