// The one-line editor of the interface's prompts. The field is drawn one
// character at a time by the caller's routine; the cursor may stand on the
// blank after the end of the text.
#include "common/edit_line.h"

#include "common/keyboard.h"
#include "common/sound.h"

namespace common {
namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEscape = 27;

struct Editor {
  std::string text;
  size_t cursor = 0;  // 0-based; text.size() is the blank after the end
  DrawCharacter draw = nullptr;

  char At(size_t i) const { return i < text.size() ? text[i] : ' '; }
  void Draw(size_t i, bool mark) const { draw(static_cast<int>(i) + 1, At(i), mark); }
  // From i to the end of the text, then the blank that follows it.
  void DrawRest(size_t i) const {
    for (; i <= text.size(); ++i) Draw(i, false);
  }
};

void Refuse() {
  ReadyBeep();
  FlushKeys();
}

// Words are runs of characters other than blanks.
size_t PreviousWord(const std::string& text, size_t at) {
  while (at > 0 && text[at - 1] == ' ') --at;
  while (at > 0 && text[at - 1] != ' ') --at;
  return at;
}

size_t NextWord(const std::string& text, size_t at) {
  while (at < text.size() && text[at] != ' ') ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

void ExtendedKey(Editor& e, uint8_t scanCode) {
  switch (scanCode) {
    case scan::kHome: e.cursor = 0; break;
    case scan::kLeft: if (e.cursor > 0) --e.cursor; break;
    case scan::kRight: if (e.cursor < e.text.size()) ++e.cursor; break;
    case scan::kEnd: e.cursor = e.text.size(); break;
    case scan::kDel:
      if (e.cursor < e.text.size()) {
        e.text.erase(e.cursor, 1);
        e.DrawRest(e.cursor);
      }
      break;
    case scan::kCtrlLeft: e.cursor = PreviousWord(e.text, e.cursor); break;
    case scan::kCtrlRight: e.cursor = NextWord(e.text, e.cursor); break;
    default: Refuse(); break;
  }
}

}  // namespace

bool EditLine(std::string& text, size_t maxLength, DrawCharacter draw) {
  Editor e;
  e.text = text.substr(0, maxLength);
  e.cursor = e.text.size();
  e.draw = draw;
  for (size_t i = 0; i < e.text.size(); ++i) e.Draw(i, false);
  e.Draw(e.text.size(), true);
  for (size_t i = e.text.size() + 1; i < maxLength; ++i) e.Draw(i, false);
  FlushKeys();

  for (;;) {
    const uint8_t key = ReadKey();
    e.Draw(e.cursor, false);
    if (key == kEnter) {
      text = e.text;
      return true;
    }
    if (key == kEscape) return false;
    if (key == 0) {
      ExtendedKey(e, ReadKey());
    } else if (key == kBackspace) {
      if (e.cursor > 0) {
        e.text.erase(--e.cursor, 1);
        e.DrawRest(e.cursor);
      }
    } else if (e.text.size() < maxLength) {
      e.text.insert(e.cursor, 1, static_cast<char>(key));
      e.DrawRest(e.cursor++);
    } else {
      Refuse();
    }
    e.Draw(e.cursor, true);
  }
}

}  // namespace common
