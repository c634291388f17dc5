// The BIOS keyboard: a queue of (scan code, character) pairs, each with the
// shift state of the moment it was typed. Hosts put keys in; the programs
// read them through the BIOS calls below.
#pragma once

#include <cstdint>

namespace platform::input {

// Shift state bits as in the BIOS data area (0040h:0017h).
inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;

struct BiosKey {
  uint8_t scanCode = 0;
  uint8_t character = 0;  // 0 for extended keys
  uint8_t shiftState = 0;
};

inline constexpr int kKeyQueueSize = 16;

void InitKeyboard();

// Host side. Returns false when the queue is full (the key is lost, as the
// BIOS would beep and drop it).
bool PutKey(BiosKey key);
// The shift state while no key is being typed (the host's modifiers).
void SetShiftState(uint8_t state);
int QueuedKeys();

// Program side, as interrupt 16h: function 01h (peek without removing, polls
// the host) and function 00h (waits, at waiting turns, for a key).
bool KeyAvailable(BiosKey* peek = nullptr);
BiosKey ReadKey();
// Function 02h: the shift state of the key last read (or the host's state).
uint8_t ShiftState();

// Ctrl+Break only records the key, as the programs' handler expects.
void SetBreakPressed();
bool TakeBreakPressed();

}  // namespace platform::input
