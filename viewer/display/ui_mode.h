// Entering the interface mode: the output kind and the span writer the
// directory preview and the pointer use, the interface set and its colours,
// and the 640x480 mode with its palette.
#pragma once

namespace viewer {

// The mode of videoConfiguration.uiMode, with INTERFACE_256_COLORS's set.
void EnterUiMode();

}  // namespace viewer
