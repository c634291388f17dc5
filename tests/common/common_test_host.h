// A test host for the common library's device routines: virtual time that
// moves on by a fixed step at every read of the clock, and a list of actions
// run one per waiting turn. When the list is used up and the program waits
// again, the run ends as under the headless host.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/input/timer.h"
#include "platform/program.h"

namespace common_test {

struct DeviceHost {
  uint64_t nowNs = 0;
  uint64_t stepNs = 1000;
  int turns = 0;
  std::deque<std::function<void()>> actions;
};
inline DeviceHost deviceHost;

inline void InstallDeviceHost(bool mouseInstalled = true) {
  deviceHost = DeviceHost{};
  platform::Host host;
  host.nowNs = [] { return deviceHost.nowNs += deviceHost.stepNs; };
  host.waitForInput = [] {
    ++deviceHost.turns;
    if (deviceHost.actions.empty()) throw platform::ProgramHalt{3};
    auto action = std::move(deviceHost.actions.front());
    deviceHost.actions.pop_front();
    action();
  };
  platform::InstallHost(host);
  platform::input::InitKeyboard();
  platform::input::InitMouse(mouseInstalled);
  platform::input::InitTimer();
}

inline platform::input::BiosKey Char(char c, uint8_t shift = 0) {
  return {0, static_cast<uint8_t>(c), shift};
}
inline platform::input::BiosKey Extended(uint8_t scanCode, uint8_t shift = 0) { return {scanCode, 0, shift}; }

// One key typed at the next waiting turn.
inline void TypeAtTurn(platform::input::BiosKey key) {
  deviceHost.actions.push_back([key] { platform::input::PutKey(key); });
}
inline void AtTurn(std::function<void()> action) { deviceHost.actions.push_back(std::move(action)); }

}  // namespace common_test
