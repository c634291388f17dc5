// The program-wide run state of the viewer: exit code, the screen and stop
// flags, the command-line option variables and the procedure variables the
// main routine fills before anything runs.
#pragma once

#include <cstdint>
#include <string>

// The input buffer's size (kInputBufferBytes) is the decoder input's.
#include "viewer/decoders/image_input.h"

namespace viewer {

struct TextWindow {
  int16_t left = -1, right = -1, top = -1, bottom = -1;
};

struct BiosMode {
  uint16_t ax = 3, bx = 0;
  bool operator==(const BiosMode&) const = default;
};
inline constexpr BiosMode kTextBiosMode{3, 0};

using ShowImageProc = bool (*)(const std::string& fileName);
using EnterUiModeProc = void (*)();
using SelectModeProc = void (*)(uint16_t modeIndex, bool switchNow);
// Runs a program: error code in the high byte, exit code in the low one.
using ShellEntryProc = uint16_t (*)(const std::string& programName, const std::string& commandTail,
                                    const std::string& swapFileName, uint8_t options);

struct RunState {
  uint8_t exitCode = 0;
  bool keepScreen = false;
  bool stopRequested = false;
  bool batchMode = false;
  // Command-line option variables.
  bool exitAfterFirst = false;
  bool keepImage = false;
  bool listModes = false;
  bool slideshowOn = false;
  uint8_t slideshowDelay = 10;  // seconds
  TextWindow textWindow;
  int16_t defaultModeIndex = -1;
  uint16_t currentModeIndex = 0;
  std::string cfgFileName = "LYV.CFG";
  std::string startDirectory = ".";
  BiosMode activeBiosMode;
  uint8_t* inputBuffer = nullptr;
  // Procedure variables; the main routine installs them (the defaults do
  // nothing, so nothing ever calls a dangling one).
  ShowImageProc ShowImage = nullptr;
  EnterUiModeProc EnterUiMode = nullptr;
  SelectModeProc SelectMode = nullptr;
  ShellEntryProc shellEntry = nullptr;
};

extern RunState run;

void ResetRunState();
// keepScreen on: no mode reset at the end wipes what is on the screen.
void KeepScreen();

}  // namespace viewer
