// The graphics module: the processor check, the text screen the viewer was
// started from, the choice of the video mode for an image, switching modes
// through the video BIOS and the driver, and the row routines of the pixel
// format on screen.
#pragma once

#include <cstdint>

#include "viewer/display/scanline_writers.h"
#include "viewer/startup/video_config.h"

namespace viewer {

inline constexpr int kExitProcessor = 255;

// Option letters of a mode line.
inline constexpr uint16_t kFlagClear = 0x01, kFlagM = 0x02, kFlagH = 0x04, kFlagReset = 0x08;
inline constexpr uint16_t kFlag3Bytes = 0x10, kFlag4Bytes = 0x20;

struct GraphicsState {
  char cpuGeneration = '3';
  uint8_t savedTextMode = 3;
  uint8_t savedTextRows = 25;
  bool graphicsModeActive = false;
  VideoMode currentMode;
  uint16_t screenWidth = 0, screenHeight = 0;
  int16_t imageLeft = 0, imageTop = 0;
  uint16_t visibleWidth = 0;
  bool fourBytePixels = false;
  bool hicolor15 = false;
  // Text-window mode (/X, /Y): the height of a text cell in pixels; 0 while
  // images use the whole screen.
  uint16_t cellHeight = 0;
  RowWriter writeRow = WriteRow8;
  RowClearer clearRow = ClearRow8;
};
extern GraphicsState graphics;

// Steps the display stage installs later; the defaults do nothing.
using PaletteLoader = void (*)();
using FitImage = void (*)(uint16_t width, uint16_t height);
struct GraphicsHooks {
  PaletteLoader loadPalette = nullptr;  // loads the display palette into the DAC
  FitImage fitImage = nullptr;          // scales the image to fit width x height
};
extern GraphicsHooks graphicsHooks;

// Start-up: processor check (exit code 255 below a 386), saved text mode and
// rows, exit procedure and Ctrl-Break handler, the image store's memory.
void InitGraphics();
// The start mode from DEFAULT_MODE_HEIGHT and DEFAULT_MODE_COLORS.
void InitialMode();
// Whether ModeForImage sets up the scaling of an image that must fit.
enum class Fitting : uint8_t { kWhenNeeded, kNever };
// The mode and outputMode for imageInfo (kNever: the JPEG fast path, which
// never scales, asks only for the mode).
void ModeForImage(Fitting fitting = Fitting::kWhenNeeded);
// Whether imageInfo's image, shown in mode, is scaled to fit (with
// FIT_TO_SCREEN: into the text window, or when larger than the screen).
bool ImageMustFit(const VideoMode& mode);
// The best mode covering width x height among the classes of the mask.
void AutoMode(uint16_t width, uint16_t height, uint8_t classMask);
// Moves the mode index to a 256-colour mode; returns that mode's class.
uint8_t Nearest256Mode(uint16_t& modeIndex);
// Selects mode modeIndex (set at once when switchNow) and places an image of
// imageInfo's size, or of the size given (the size it is shown at), on it.
void SelectMode(uint16_t modeIndex, bool switchNow);
void SelectModeFor(uint16_t modeIndex, bool switchNow, uint16_t imageWidth, uint16_t imageHeight);
void SetVideoMode();
void InstallRowWriters();
void ClearScreen();
void RestoreTextMode();
void LeaveGraphicsMode();
// Around the DOS shell: the exit steps on demand, and the start-up steps again.
void LeaveGraphics();
void ResumeGraphics();

// The output class of a mode's colour class: 1, 2, 3, 4, 4, 5.
uint8_t OutputClassOf(uint8_t colourClass);

}  // namespace viewer
