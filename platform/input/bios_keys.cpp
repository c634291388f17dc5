// The BIOS codes of a US keyboard. A code is scan code * 100h + character;
// the named keys list what they give alone, with Shift, with Ctrl and with
// Alt (0 where the BIOS gives nothing). When several modifiers are held Alt
// counts first, then Ctrl, then Shift, as in the BIOS keyboard handler.
#include "platform/input/bios_keys.h"

#include <array>
#include <cctype>
#include <string>

namespace platform::input {
namespace {

struct NamedKey {
  std::string_view name;
  uint16_t plain, shift, ctrl, alt;
};

constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"ENTER", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"ESC", 0x011B, 0x011B, 0x011B, 0x0100},
    {"SPACE", 0x3920, 0x3920, 0x3920, 0x3920},
    {"TAB", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"BACKSPACE", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"UP", 0x4800, 0x4800, 0x8D00, 0x9800},
    {"DOWN", 0x5000, 0x5000, 0x9100, 0xA000},
    {"LEFT", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"RIGHT", 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"HOME", 0x4700, 0x4700, 0x7700, 0x9700},
    {"END", 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"PGUP", 0x4900, 0x4900, 0x8400, 0x9900},
    {"PGDN", 0x5100, 0x5100, 0x7600, 0xA100},
    {"INS", 0x5200, 0x5200, 0x9200, 0xA200},
    {"DEL", 0x5300, 0x5300, 0x9300, 0xA300},
    {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
}};

// The printable keys, row by row: the first scan code of the row, then the
// characters without and with Shift.
struct KeyRow {
  uint8_t firstScan;
  std::string_view plain, shifted;
};
constexpr std::array<KeyRow, 6> kRows = {{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\", "|"},
    {0x2C, "zxcvbnm,./", "ZXCVBNM<>?"},
    {0x39, " ", " "},
}};

// Alt with the keys of the top row gives codes of their own.
constexpr uint8_t kAltTopRowFirst = 0x78;  // Alt+1; Alt+= is 83h

// Ctrl with a key that is not a letter: the character, or none.
struct CtrlKey {
  uint8_t scan;
  uint8_t character;
};
constexpr std::array<CtrlKey, 7> kCtrlKeys = {{
    {0x03, 0x00},  // Ctrl+2 gives NUL
    {0x07, 0x1E},  // Ctrl+6
    {0x0C, 0x1F},  // Ctrl+-
    {0x1A, 0x1B},  // Ctrl+[
    {0x1B, 0x1D},  // Ctrl+]
    {0x2B, 0x1C},  // Ctrl+backslash
    {0x39, 0x20},  // Ctrl+Space
}};

constexpr uint8_t kAnyShift = kShiftLeft | kShiftRight;

BiosKey FromCode(uint16_t code, uint8_t shiftState) {
  return BiosKey{static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), shiftState};
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::optional<BiosKey> NamedKeyFor(std::string_view name, uint8_t modifiers) {
  for (const NamedKey& key : kNamedKeys) {
    if (!SameName(key.name, name)) continue;
    uint16_t code = key.plain;
    if (modifiers & kShiftAlt)
      code = key.alt;
    else if (modifiers & kShiftCtrl)
      code = key.ctrl;
    else if (modifiers & kAnyShift)
      code = key.shift;
    if (code == 0) return std::nullopt;
    return FromCode(code, modifiers);
  }
  return std::nullopt;
}

std::optional<BiosKey> CharacterKeyFor(char character, uint8_t modifiers) {
  for (const KeyRow& row : kRows) {
    size_t column = row.plain.find(character);
    bool needsShift = false;
    if (column == std::string_view::npos) {
      column = row.shifted.find(character);
      if (column == std::string_view::npos) continue;
      needsShift = true;
    }
    auto scan = static_cast<uint8_t>(row.firstScan + column);
    uint8_t shiftState = static_cast<uint8_t>(modifiers | (needsShift ? kShiftLeft : 0));
    auto plain = static_cast<uint8_t>(row.plain[column]);
    bool letter = std::islower(plain) != 0;
    if (modifiers & kShiftAlt) {
      if (row.firstScan == 0x39) return BiosKey{scan, 0x20, shiftState};
      if (row.firstScan == 0x02) return BiosKey{static_cast<uint8_t>(kAltTopRowFirst + column), 0, shiftState};
      return BiosKey{scan, 0, shiftState};
    }
    if (modifiers & kShiftCtrl) {
      if (letter) return BiosKey{scan, static_cast<uint8_t>(plain & 0x1F), shiftState};
      for (const CtrlKey& key : kCtrlKeys)
        if (key.scan == scan) return BiosKey{scan, key.character, shiftState};
      return std::nullopt;
    }
    bool shifted = needsShift || (modifiers & kAnyShift) != 0;
    return BiosKey{scan, static_cast<uint8_t>(shifted ? row.shifted[column] : row.plain[column]), shiftState};
  }
  return std::nullopt;
}

bool TakePrefix(std::string_view& token, std::string_view prefix) {
  if (token.size() <= prefix.size() || !SameName(token.substr(0, prefix.size()), prefix)) return false;
  token.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::optional<BiosKey> BiosKeyFor(std::string_view name, uint8_t modifiers) {
  if (name.size() == 1) return CharacterKeyFor(name[0], modifiers);
  return NamedKeyFor(name, modifiers);
}

std::optional<BiosKey> ParseKeyToken(std::string_view token) {
  uint8_t modifiers = 0;
  for (;;) {
    if (TakePrefix(token, "SHIFT+"))
      modifiers |= kShiftLeft;
    else if (TakePrefix(token, "CTRL+"))
      modifiers |= kShiftCtrl;
    else if (TakePrefix(token, "ALT+"))
      modifiers |= kShiftAlt;
    else
      break;
  }
  if (token.size() == 1 && (modifiers & (kShiftCtrl | kShiftAlt)) && !(modifiers & kShiftLeft)) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])));
    return CharacterKeyFor(lower, modifiers);
  }
  return BiosKeyFor(token, modifiers);
}

}  // namespace platform::input
