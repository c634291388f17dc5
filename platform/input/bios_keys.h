// The keys of a PC keyboard as the BIOS reports them: a key name and the held
// modifiers give the (scan code, character) pair and the shift state. Shared
// by the hosts, which turn their own keys or script tokens into these names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/input/keyboard.h"

namespace platform::input {

// Held modifiers, as the shift-state bits (kShiftLeft for Shift).
// name: ENTER ESC SPACE TAB BACKSPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN
// INS DEL F1..F12 (in upper or lower case), or one printable character (as
// typed: "A" is a with Shift, "!" is 1 with Shift). No value when the BIOS
// has no code for that combination (Ctrl+1, for instance).
std::optional<BiosKey> BiosKeyFor(std::string_view name, uint8_t modifiers);

// A key token of the hosts' scripts: the name with SHIFT+, CTRL+ and ALT+ in
// front in any order ("CTRL+PGUP", "ALT+X", "SHIFT+TAB"). A letter after CTRL+
// or ALT+ means the letter key whatever its case; Shift is added only by
// SHIFT+ (or a bare upper-case letter).
std::optional<BiosKey> ParseKeyToken(std::string_view token);

}  // namespace platform::input
