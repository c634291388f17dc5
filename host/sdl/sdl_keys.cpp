// Key presses become BIOS keys through the shared table of a US keyboard
// (platform/input/bios_keys): a key that types a character without Ctrl or
// Alt waits for its text, so the layout decides the character; named keys,
// and every key with Ctrl or Alt, are looked up by position at the press.
#include "host/sdl/sdl_keys.h"

#include <array>
#include <optional>
#include <string>

#include "platform/input/bios_keys.h"

namespace host {
namespace {

using platform::input::BiosKey;
using platform::input::BiosKeyFor;
using platform::input::kShiftAlt;
using platform::input::kShiftCtrl;
using platform::input::kShiftLeft;
using platform::input::kShiftRight;

struct NamedPosition {
  uint16_t usage;
  std::string_view name;
};

constexpr std::array<NamedPosition, 16> kNamedPositions = {{
    {kUsageEnter, "ENTER"},
    {kUsageEscape, "ESC"},
    {kUsageBackspace, "BACKSPACE"},
    {kUsageTab, "TAB"},
    {kUsageInsert, "INS"},
    {kUsageHome, "HOME"},
    {kUsagePageUp, "PGUP"},
    {kUsageDelete, "DEL"},
    {kUsageEnd, "END"},
    {kUsagePageDown, "PGDN"},
    {kUsageRight, "RIGHT"},
    {kUsageLeft, "LEFT"},
    {kUsageDown, "DOWN"},
    {kUsageUp, "UP"},
    {kUsageKeypadEnter, "ENTER"},
    {kUsagePause, ""},  // Pause alone gives no key
}};

// The characters of the US keys from Space to Slash; the ISO key beside
// Enter is the backslash key of a US keyboard.
constexpr std::string_view kPunctuation = " -=[]\\\\;'`,./";
constexpr std::string_view kDigits = "1234567890";

// The keypad from 1 to period: the key it is without Num Lock, its scan code.
struct KeypadKey {
  std::string_view name;
  uint8_t scanCode;
};
constexpr std::array<KeypadKey, 11> kKeypad = {{
    {"END", 0x4F}, {"DOWN", 0x50}, {"PGDN", 0x51}, {"LEFT", 0x4B}, {"", 0x4C}, {"RIGHT", 0x4D},
    {"HOME", 0x47}, {"UP", 0x48}, {"PGUP", 0x49}, {"INS", 0x52}, {"DEL", 0x53},
}};

// The keypad's operators (slash, star, minus, plus): scan code, and the
// scan codes the BIOS gives with Ctrl and with Alt (character 0).
struct KeypadOperator {
  uint8_t scanCode, ctrlScan, altScan;
};
constexpr std::array<KeypadOperator, 4> kKeypadOperators = {{
    {0x35, 0x95, 0xA4}, {0x37, 0x96, 0x37}, {0x4A, 0x8E, 0x4A}, {0x4E, 0x90, 0x4E}}};

// The 102-key keyboard's extra key reports its own position.
constexpr uint8_t kNonUsBackslashScan = 0x56;

// Code page 437 from 80h to AFh and from E0h to FFh: the characters people
// type (the box-drawing block between is left out).
constexpr std::array<char32_t, 48> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB};
constexpr std::array<char32_t, 32> kCp437Greek = {
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9,
    0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321,
    0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr uint8_t kAnyShift = kShiftLeft | kShiftRight;

KeyPress Key(std::optional<BiosKey> key) {
  if (!key) return KeyPress{};
  return KeyPress{KeyAction::kKey, *key};
}

KeyPress Text(uint8_t scanCode, uint8_t shiftState) {
  return KeyPress{KeyAction::kText, BiosKey{scanCode, 0, shiftState}};
}

// The US character of a position that types one, or 0.
char UsCharacter(uint16_t usage) {
  if (usage >= kUsageA && usage < kUsageA + 26) return static_cast<char>('a' + (usage - kUsageA));
  if (usage >= kUsage1 && usage <= kUsage0) return kDigits[usage - kUsage1];
  if (usage >= kUsageSpace && usage <= kUsageSlash) return kPunctuation[usage - kUsageSpace];
  if (usage == kUsageNonUsBackslash) return '\\';
  return 0;
}

uint8_t ScanOf(char character) {
  std::optional<BiosKey> key = BiosKeyFor(std::string(1, character), 0);
  return key ? key->scanCode : 0;
}

KeyPress CharacterPosition(uint16_t usage, char usCharacter, uint32_t layoutCharacter, uint8_t shiftState) {
  uint8_t positionScan = usage == kUsageNonUsBackslash ? kNonUsBackslashScan : ScanOf(usCharacter);
  if (!(shiftState & (kShiftCtrl | kShiftAlt))) return Text(positionScan, shiftState);
  // Ctrl and Alt with a letter mean the letter the layout shows on the key.
  char character = usCharacter;
  if (layoutCharacter >= 'a' && layoutCharacter <= 'z') character = static_cast<char>(layoutCharacter);
  // The letter key is meant whatever the Shift state; Shift stays in the state.
  return Key(BiosKeyFor(std::string(1, character), shiftState));
}

KeyPress KeypadPosition(uint16_t usage, uint8_t shiftState, bool numLock) {
  bool ctrlOrAlt = (shiftState & (kShiftCtrl | kShiftAlt)) != 0;
  if (usage >= kUsageKeypadSlash && usage <= kUsageKeypadPlus) {
    const KeypadOperator& key = kKeypadOperators[usage - kUsageKeypadSlash];
    if (shiftState & kShiftAlt) return KeyPress{KeyAction::kKey, BiosKey{key.altScan, 0, shiftState}};
    if (shiftState & kShiftCtrl) return KeyPress{KeyAction::kKey, BiosKey{key.ctrlScan, 0, shiftState}};
    return Text(key.scanCode, shiftState);
  }
  const KeypadKey& key = kKeypad[usage - kUsageKeypad1];
  // Num Lock makes the keypad type digits, and Shift turns them back.
  if (numLock && !ctrlOrAlt && !(shiftState & kAnyShift)) return Text(key.scanCode, shiftState);
  if (key.name.empty()) return KeyPress{};
  return Key(BiosKeyFor(key.name, shiftState));
}

// The code page 437 character for a Unicode one, or 0.
uint8_t Cp437(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
  for (size_t i = 0; i < kCp437High.size(); ++i)
    if (kCp437High[i] == character) return static_cast<uint8_t>(0x80 + i);
  for (size_t i = 0; i < kCp437Greek.size(); ++i)
    if (kCp437Greek[i] == character) return static_cast<uint8_t>(0xE0 + i);
  return 0;
}

// The code points of UTF-8 text; malformed bytes are skipped.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<uint8_t>(utf8[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > utf8.size()) {
      ++i;
      continue;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    bool wellFormed = true;
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) wellFormed = false;
      point = (point << 6) | (next & 0x3F);
    }
    if (!wellFormed) {
      ++i;
      continue;
    }
    points.push_back(point);
    i += static_cast<size_t>(length);
  }
  return points;
}

}  // namespace

KeyPress TranslateKeyPress(uint16_t usage, uint32_t layoutCharacter, uint8_t shiftState, bool numLock) {
  if (usage == kUsagePause)
    return shiftState & kShiftCtrl ? KeyPress{KeyAction::kBreak, BiosKey{0, 0, shiftState}} : KeyPress{};
  if (usage >= kUsageF1 && usage <= kUsageF12)
    return Key(BiosKeyFor("F" + std::to_string(usage - kUsageF1 + 1), shiftState));
  for (const NamedPosition& position : kNamedPositions)
    if (position.usage == usage) return Key(BiosKeyFor(position.name, shiftState));
  if (char character = UsCharacter(usage)) return CharacterPosition(usage, character, layoutCharacter, shiftState);
  if (usage >= kUsageKeypadSlash && usage <= kUsageKeypadPeriod && usage != kUsageKeypadEnter)
    return KeypadPosition(usage, shiftState, numLock);
  return KeyPress{};
}

std::vector<BiosKey> TranslateText(std::string_view utf8, uint8_t shiftState, uint8_t positionScan) {
  std::vector<char32_t> points = CodePoints(utf8);
  std::vector<BiosKey> keys;
  for (char32_t point : points) {
    uint8_t character = Cp437(point);
    if (character == 0) continue;
    uint8_t scanCode = points.size() == 1 ? positionScan : 0;
    if (scanCode == 0 && character < 0x80) scanCode = ScanOf(static_cast<char>(character));
    keys.push_back(BiosKey{scanCode, character, shiftState});
  }
  return keys;
}

}  // namespace host
