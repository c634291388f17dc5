// The BIOS keyboard queue: a ring of kKeyQueueSize keys filled by the host and
// emptied by the programs' interrupt 16h calls.
#include "platform/input/keyboard.h"

#include <array>

#include "platform/host.h"

namespace platform::input {
namespace {

struct KeyboardState {
  std::array<BiosKey, kKeyQueueSize> queue{};
  int head = 0;   // the next key to read
  int count = 0;
  uint8_t shiftState = 0;
  bool breakPressed = false;
};
KeyboardState keyboard;

}  // namespace

void InitKeyboard() { keyboard = KeyboardState{}; }

bool PutKey(BiosKey key) {
  if (keyboard.count == kKeyQueueSize) return false;
  keyboard.queue[(keyboard.head + keyboard.count) % kKeyQueueSize] = key;
  ++keyboard.count;
  return true;
}

void SetShiftState(uint8_t state) { keyboard.shiftState = state; }

int QueuedKeys() { return keyboard.count; }

bool KeyAvailable(BiosKey* peek) {
  PollInput();
  if (keyboard.count == 0) return false;
  if (peek) *peek = keyboard.queue[keyboard.head];
  return true;
}

BiosKey ReadKey() {
  while (keyboard.count == 0) WaitForInput();
  BiosKey key = keyboard.queue[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kKeyQueueSize;
  --keyboard.count;
  // The program sees the modifiers as they were when this key was typed.
  keyboard.shiftState = key.shiftState;
  return key;
}

uint8_t ShiftState() { return keyboard.shiftState; }

void SetBreakPressed() { keyboard.breakPressed = true; }

bool TakeBreakPressed() {
  bool pressed = keyboard.breakPressed;
  keyboard.breakPressed = false;
  return pressed;
}

}  // namespace platform::input
