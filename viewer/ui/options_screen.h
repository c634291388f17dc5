// The options page of Alt+O: sixteen on/off options, each switched by one
// key, for the rest of the run. OptionsScreen itself is declared with the
// directory screen's other hooks (screen_hooks.h).
#pragma once

namespace viewer {

inline constexpr int kOptionRows = 16;

// The row's name, hot letter and value at y = 182 + 12 * row.
void DrawOption(int row);
// The row's option flipped and the row drawn again.
void SwitchOption(int row);

}  // namespace viewer
