// Keys through the keyboard BIOS, with the two-step code of extended keys:
// ReadKey gives 0 first and keeps the scan code for the next call.
#include "common/keyboard.h"

#include "common/mouse.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"

namespace common {
namespace {

struct KeyboardState {
  // A code for the next ReadKey: the second half of an extended key, or a
  // key pushed back.
  bool hasPendingKey = false;
  uint8_t pendingKey = 0;
};
KeyboardState state;

uint8_t UpperCaseKey(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key; }

}  // namespace

void InitKeyboard() { state = KeyboardState{}; }

bool KeyAvailable() { return state.hasPendingKey || platform::input::KeyAvailable(); }

uint8_t ReadKey() {
  if (state.hasPendingKey) {
    state.hasPendingKey = false;
    return state.pendingKey;
  }
  // The BIOS read waits, turn by turn, until a key comes.
  platform::input::BiosKey key = platform::input::ReadKey();
  if (key.character == 0) {
    state.hasPendingKey = true;
    state.pendingKey = key.scanCode;
  }
  return key.character;
}

void PushKey(uint8_t code) {
  state.hasPendingKey = true;
  state.pendingKey = code;
}

void FlushKeys() {
  // The second half of an extended key is pending, so it is read too.
  while (KeyAvailable()) ReadKey();
}

void WaitForKey() {
  FlushKeys();
  while (!KeyAvailable()) platform::WaitForInput();
  FlushKeys();
}

char ChooseKey(std::string_view letters) {
  FlushKeys();
  uint8_t key = 0;
  for (;;) {
    key = UpperCaseKey(ReadKey());
    if (key == 0) ReadKey();  // an extended key counts as code 0
    if (letters.find(static_cast<char>(key)) != std::string_view::npos) break;
  }
  FlushKeys();
  return static_cast<char>(key);
}

void WaitForKeyOrButton() {
  while (MouseRead() != 0) platform::WaitForInput();
  FlushKeys();
  while (!KeyAvailable() && MouseRead() == 0) platform::WaitForInput();
  FlushKeys();
}

uint16_t ReadInterfaceKey() {
  uint8_t key = ReadKey();
  uint16_t code = key == 0 ? static_cast<uint16_t>(kExtendedKey + ReadKey()) : UpperCaseKey(key);
  if (platform::input::ShiftState() & (platform::input::kShiftLeft | platform::input::kShiftRight)) code += kShiftBit;
  return code;
}

uint16_t KeyForTable(uint16_t key, std::span<const uint16_t> shiftActions) {
  if ((key & kShiftBit) == 0) return key;
  for (uint16_t action : shiftActions)
    if (action == key) return key;
  return static_cast<uint16_t>(key & ~kShiftBit);
}

}  // namespace common
