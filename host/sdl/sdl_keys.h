// The window's keys as BIOS keys. A key is known by its position (a USB HID
// keyboard usage, which is how SDL numbers its scancodes) and by the
// character the user's layout puts on it (SDL's key code). Characters typed
// without Ctrl or Alt come from the window system's text input, so every
// layout gives its own characters; everything else is decided at the key
// press, so each press gives exactly one BIOS key.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/input/keyboard.h"

namespace host {

// The key positions named below (USB HID usage page 07h). Letters run from
// kUsageA to kUsageA + 25, the top row from kUsage1 to kUsage0.
inline constexpr uint16_t kUsageA = 0x04;
inline constexpr uint16_t kUsage1 = 0x1E;
inline constexpr uint16_t kUsage0 = 0x27;
inline constexpr uint16_t kUsageEnter = 0x28;
inline constexpr uint16_t kUsageEscape = 0x29;
inline constexpr uint16_t kUsageBackspace = 0x2A;
inline constexpr uint16_t kUsageTab = 0x2B;
inline constexpr uint16_t kUsageSpace = 0x2C;
inline constexpr uint16_t kUsageMinus = 0x2D;
inline constexpr uint16_t kUsageSlash = 0x38;
inline constexpr uint16_t kUsageF1 = 0x3A;
inline constexpr uint16_t kUsageF12 = 0x45;
inline constexpr uint16_t kUsagePause = 0x48;
inline constexpr uint16_t kUsageInsert = 0x49;
inline constexpr uint16_t kUsageHome = 0x4A;
inline constexpr uint16_t kUsagePageUp = 0x4B;
inline constexpr uint16_t kUsageDelete = 0x4C;
inline constexpr uint16_t kUsageEnd = 0x4D;
inline constexpr uint16_t kUsagePageDown = 0x4E;
inline constexpr uint16_t kUsageRight = 0x4F;
inline constexpr uint16_t kUsageLeft = 0x50;
inline constexpr uint16_t kUsageDown = 0x51;
inline constexpr uint16_t kUsageUp = 0x52;
inline constexpr uint16_t kUsageKeypadSlash = 0x54;
inline constexpr uint16_t kUsageKeypadPlus = 0x57;
inline constexpr uint16_t kUsageKeypadEnter = 0x58;
inline constexpr uint16_t kUsageKeypad1 = 0x59;
inline constexpr uint16_t kUsageKeypad0 = 0x62;
inline constexpr uint16_t kUsageKeypadPeriod = 0x63;
inline constexpr uint16_t kUsageNonUsBackslash = 0x64;
inline constexpr uint16_t kUsageLeftShift = 0xE1;

enum class KeyAction : uint8_t {
  kKey,      // put key into the queue now
  kText,     // the character comes with the text that follows; key.scanCode is the position's
  kBreak,    // Ctrl+Break: only recorded
  kNothing,  // modifiers, locks, or a combination the BIOS has no code for
};

struct KeyPress {
  KeyAction action = KeyAction::kNothing;
  platform::input::BiosKey key;
};

// layoutCharacter: the layout's character for the key (SDL's key code; only
// ASCII letters are used, for Ctrl and Alt with a letter). shiftState: the
// BIOS shift bits of the held modifiers.
KeyPress TranslateKeyPress(uint16_t usage, uint32_t layoutCharacter, uint8_t shiftState, bool numLock);

// Text typed (UTF-8): one key per character that code page 437 has. A single
// character takes the scan code of the key that typed it (positionScan, 0 if
// unknown), as the keyboard reports positions; others take the US key's.
std::vector<platform::input::BiosKey> TranslateText(std::string_view utf8, uint8_t shiftState,
                                                    uint8_t positionScan = 0);

}  // namespace host
