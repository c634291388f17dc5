// The headless host: nothing is shown, time is virtual and input comes from
// scripts. The script (LYV_INPUT) runs at the program's waiting turns; the
// typeahead (LYV_TYPEAHEAD) is in the keyboard buffer when the program starts;
// the snapshot file (LYV_SNAPSHOT) gets the screen as it is at the end.
#pragma once

#include <cstdint>

namespace host {

// Virtual time moves on by kReadStepNs at every read of the clock, and at
// each waiting turn of a WAIT token up to the program's next deadline
// (platform::WakeAt); by kWaitStepNs when that deadline has come already.
inline constexpr uint64_t kReadStepNs = 50000;
inline constexpr uint64_t kWaitStepNs = 10000000;

// Installs the host with the texts of the three settings (each may be null).
// A script that cannot be read is reported at once on standard error and the
// result is false; a program run anyway ends with exit code 3 at its first
// poll or turn.
bool InstallHeadlessHost(const char* input, const char* typeahead, const char* snapshot = nullptr);

// The virtual clock, read without moving it.
uint64_t HeadlessNowNs();

}  // namespace host
