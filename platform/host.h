// The narrow waist between the virtual PC and whatever shows it.
//
// A host feeds the virtual devices (keyboard queue, mouse driver) and owns the
// clock. The programs' waiting loops call WaitForInput at every waiting turn;
// busy loops (decoding, repainting) call PollInput. The headless host runs its
// input script there; a window host pumps its events and sleeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  // The speaker starts, changes or stops a tone.
  void (*speakerChanged)() = nullptr;
  // The window's title changed (WindowTitle).
  void (*titleChanged)() = nullptr;
};

// The window's title names what the screen shows: "PHOTO.JPG - LYV/386 1.6c",
// or the product alone for an empty name. Characters other than printable
// ASCII become '?'. Kept by the platform, so it holds before any host is
// installed (the window opens with it) and a test can read it.
void SetWindowTitle(std::string_view shown);
const std::string& WindowTitle();
const std::string& WindowTitleShown();  // the name given last ("" for none)

// No deadline: the program waits for input alone.
inline constexpr uint64_t kNoDeadline = UINT64_MAX;

void InstallHost(const Host& host);
const Host& CurrentHost();

// The calls the virtual devices and the programs make.
void WaitForInput();
void PollInput();
uint64_t NowNs();
void ScreenChanged();
void SpeakerChanged();

// The program's next deadline by the host's clock (a slideshow's next image,
// a blink): the waiting turn that follows returns by then at the latest. The
// earliest named since the last turn counts; a turn forgets it, so a loop
// names its deadline again on every pass. A deadline already past makes the
// turn return at once.
void WakeAt(uint64_t deadlineNs);
// For the hosts: the deadline of the turn in progress, or kNoDeadline.
uint64_t NextDeadline();

}  // namespace platform
