// The narrow waist between the virtual PC and whatever shows it.
//
// A host feeds the virtual devices (keyboard queue, mouse driver) and owns the
// clock. The programs' waiting loops call WaitForInput at every waiting turn;
// busy loops (decoding, repainting) call PollInput. The headless host runs its
// input script there; a window host pumps its events and sleeps.
#pragma once

#include <cstdint>

namespace platform {

struct Host {
  // One waiting turn: the program has nothing to do until input arrives.
  void (*waitForInput)() = nullptr;
  // A poll while the program is busy; must return quickly.
  void (*pollInput)() = nullptr;
  // Monotonic time in nanoseconds since the host started.
  uint64_t (*nowNs)() = nullptr;
  // The screen changed (mode, palette or memory); shown at the host's pace.
  void (*screenChanged)() = nullptr;
  // The program ends; the host may keep its screen up (keepScreen).
  void (*programEnds)(bool keepScreen) = nullptr;
};

void InstallHost(const Host& host);
const Host& CurrentHost();

// The calls the virtual devices and the programs make.
void WaitForInput();
void PollInput();
uint64_t NowNs();
void ScreenChanged();

}  // namespace platform
