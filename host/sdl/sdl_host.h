// The window host: shows the card's screen in an SDL window, scaled with its
// aspect kept, and feeds the keyboard queue, the mouse driver and the speaker
// from the window's events. Time is the real monotonic clock.
//
// Settings: LYV_SCALE=nearest or linear (default: nearest when the picture
// fills the window at a whole multiple, linear otherwise).
#pragma once

namespace host {

// Opens the window and installs the host. False, with the reason on standard
// error, when no window can be opened (nothing is installed then).
bool InstallSdlHost();

}  // namespace host
