#include "viewer/display/graphics.h"

#include "common/mouse.h"
#include "platform/console.h"
#include "platform/processor.h"
#include "platform/program.h"
#include "platform/video/text_screen.h"
#include "platform/video/video_bios.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"

namespace viewer {

GraphicsState graphics;

namespace {

uint8_t TextRowsNow() {
  int rows = platform::video::BiosRowsMinusOne() + 1;
  return static_cast<uint8_t>(rows < 25 || rows > 96 ? 25 : rows);
}

// Runs at every program end.
void GraphicsExitProcedure() {
  if (options.USE_MOUSE && common::MousePresent()) common::MouseSpeed(8, 16);
  if (!run.keepScreen) RestoreTextMode();
  // The image store's memory is released here once the store exists.
}

}  // namespace

void InitGraphics() {
  graphics = GraphicsState{};
  int generation = platform::ProcessorGeneration();
  if (generation < 3) {
    platform::ConsoleWriteLine("This program needs a 386SX/386DX processor or better.");
    platform::Halt(kExitProcessor);
  }
  graphics.cpuGeneration = static_cast<char>('0' + (generation > 9 ? 9 : generation));
  graphics.savedTextMode = platform::video::BiosGetMode();
  graphics.savedTextRows = TextRowsNow();
  platform::RemoveExitProcedure(GraphicsExitProcedure);
  platform::AddExitProcedure(GraphicsExitProcedure);
  // Ctrl-Break only records the key on this machine, so nothing aborts the
  // viewer; the image store reserves its memory here once it exists.
}

void InitialMode() {
  const auto& table = videoConfiguration.videoModeTable;
  const int last = videoConfiguration.lastModeIndex;
  int wantedClass = options.DEFAULT_MODE_COLORS;
  const int wantedHeight = options.DEFAULT_MODE_HEIGHT;
  int chosen = 0;
  while (wantedClass > 0) {
    int exact = -1, above = -1, largest = -1;
    for (int i = 0; i <= last; ++i) {
      const VideoMode& mode = table[static_cast<size_t>(i)];
      if (mode.colourClass != wantedClass) continue;
      if (mode.height == wantedHeight && exact < 0) exact = i;
      if (mode.height > wantedHeight && (above < 0 || mode.height < table[static_cast<size_t>(above)].height))
        above = i;
      if (largest < 0 || mode.height > table[static_cast<size_t>(largest)].height) largest = i;
    }
    if (largest >= 0) {
      chosen = exact >= 0 ? exact : above >= 0 ? above : largest;
      break;
    }
    // A class without modes: try the next lower one (256 greys fall to 16).
    wantedClass = wantedClass >= 3 ? wantedClass - 1 : wantedClass == 2 ? 1 : 0;
  }
  run.defaultModeIndex = static_cast<int16_t>(chosen);
  run.currentModeIndex = static_cast<uint16_t>(chosen);
}

void RestoreTextMode() {
  if (platform::video::BiosGetMode() != graphics.savedTextMode)
    platform::video::BiosSetMode(graphics.savedTextMode);
}

void LeaveGraphicsMode() {
  // The driver is told that its mode is left once driver files exist.
  RestoreTextMode();
  graphics.graphicsModeActive = false;
  run.activeBiosMode = BiosMode{0, 0};
}

}  // namespace viewer
