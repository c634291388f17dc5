// The headless host's scripts (LYV_INPUT and LYV_TYPEAHEAD): tokens separated
// by blanks, read into a list the host runs at the program's waiting turns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keyboard.h"

namespace host {

enum class TokenKind {
  kKey,      // ENTER, CTRL+PGUP, x ...
  kType,     // TYPE:text
  kNow,      // NOW:KEY
  kWait,     // WAIT:ms
  kMove,     // MOVE:dx,dy
  kMouse,    // MOUSE:x,y
  kPress,    // PRESS:L|R|M
  kRelease,  // RELEASE:L|R|M
  kClick,    // CLICK:L|R|M
  kSnap,     // SNAP:file.png
};

struct ScriptToken {
  TokenKind kind = TokenKind::kKey;
  std::vector<platform::input::BiosKey> keys;  // one for a key and NOW:, all of TYPE:
  int32_t x = 0, y = 0;                        // MOVE and MOUSE
  uint32_t waitMs = 0;
  uint8_t button = 0;                          // kButtonLeft, kButtonRight, kButtonMiddle
  std::string file;                            // SNAP
};

struct InputScript {
  std::vector<ScriptToken> tokens;
  std::string badToken;  // the first token that cannot be read; empty when all can
  bool ok() const { return badToken.empty(); }
};

InputScript ParseInputScript(std::string_view text);
// Keys already typed when the program starts: key tokens and TYPE: only.
InputScript ParseTypeahead(std::string_view text);

}  // namespace host
