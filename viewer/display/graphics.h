// The graphics module: the processor check, the text screen the viewer was
// started from, the start mode and leaving graphics at the end.
#pragma once

#include <cstdint>

namespace viewer {

inline constexpr int kExitProcessor = 255;

struct GraphicsState {
  char cpuGeneration = '3';
  uint8_t savedTextMode = 3;
  uint8_t savedTextRows = 25;
  bool graphicsModeActive = false;
};
extern GraphicsState graphics;

// Start-up: processor check (exit code 255 below a 386), saved text mode, exit
// procedure and Ctrl-Break handler, image store memory.
void InitGraphics();
// The start mode from DEFAULT_MODE_HEIGHT and DEFAULT_MODE_COLORS.
void InitialMode();
void LeaveGraphicsMode();
void RestoreTextMode();

}  // namespace viewer
