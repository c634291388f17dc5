// The one-line editor of the interface's prompts.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// Draws one character at a 1-based column; cursor marks the cursor position.
using DrawCharacter = void (*)(int column, char character, bool cursor);

// Edits text (at most maxLength characters). Enter stores the text back and
// returns true; Esc leaves it unchanged and returns false.
bool EditLine(std::string& text, size_t maxLength, DrawCharacter draw);

}  // namespace common
