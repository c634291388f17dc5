// Keys with the two-step code of extended keys and one pushed-back key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace common {

// Key codes of the interface (the program-wide codes): the character for
// ordinary keys, 100h + scan code for extended keys, plus 200h while Shift is
// held, plus 400h for a mouse binding that first moves the marker.
inline constexpr uint16_t kExtendedKey = 0x100;
inline constexpr uint16_t kShiftBit = 0x200;
inline constexpr uint16_t kCursorBit = 0x400;

// Scan codes of the extended keys the programs use.
namespace scan {
inline constexpr uint8_t kF1 = 0x3B, kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlPgDn = 0x76, kCtrlPgUp = 0x84;
inline constexpr uint8_t kAltX = 0x2D;
}  // namespace scan
// Alt+X as the interface's key reader gives it.
inline constexpr uint16_t kAltXKey = kExtendedKey + scan::kAltX;

void InitKeyboard();

bool KeyAvailable();
// The character code; for an extended key 0, and the scan code at the next call.
uint8_t ReadKey();
void PushKey(uint8_t code);
void FlushKeys();
void WaitForKey();
// Reads keys until the upper-cased key is one of the letters; returns it.
char ChooseKey(std::string_view letters);
void WaitForKeyOrButton();

// The interface's key reader: program-wide key code of the next key (letters
// upper-cased, extended keys as 100h + scan code, 200h while Shift is held).
uint16_t ReadInterfaceKey();
// The key as a key table sees it: the Shift bit counts only for the keys the
// table has a Shift action for (shiftActions lists them with the bit), so
// Shift+N is N where only N means something.
uint16_t KeyForTable(uint16_t key, std::span<const uint16_t> shiftActions);

}  // namespace common
