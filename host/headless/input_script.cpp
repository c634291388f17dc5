/*
 * Turns script text into a list of tokens, all or nothing: one unreadable word empties the list
 * and is handed back as the bad token. Parse cuts the text at blanks and gives each word to
 * ReadToken, which picks the kind by prefix and leaves the rest of the word to a small reader for
 * numbers, pairs, buttons or typed text. A word without a known prefix is read as a key name. The
 * two public functions differ only in the kinds of token they accept.
 */
#include "host/headless/input_script.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "platform/input/bios_keys.h"
#include "platform/input/mouse.h"

namespace host {
namespace {

using platform::input::BiosKey;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Takes a prefix such as "WAIT:" in upper or lower case.
bool TakePrefix(std::string_view& token, std::string_view prefix) {
  // On failure the token is left as it was, so ReadToken can try one prefix after another on the
  // same view.
  if (token.size() < prefix.size()) return false;
  // Only the token's side is raised to upper case, so the prefix itself must be passed in
  // capitals; "wait:50" matches "WAIT:" and leaves "50".
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(token[i])) != prefix[i]) return false;
  token.remove_prefix(prefix.size());
  return true;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12x" stops early and fails, and a value too large for
  // the type gives an error.
  return error == std::errc() && end == text.data() + text.size();
}

// "x,y" with each number inside -32768..32767 (or 0..32767 when not signed).
bool ReadPair(std::string_view text, bool allowNegative, int32_t& x, int32_t& y) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  // The 16-bit type enforces the range: in "5,40000" the second number does not fit, so the pair
  // is refused.
  int16_t first = 0, second = 0;
  if (!ReadNumber(text.substr(0, comma), first) || !ReadNumber(text.substr(comma + 1), second)) return false;
  if (!allowNegative && (first < 0 || second < 0)) return false;
  x = first;
  y = second;
  return true;
}

bool ReadButton(std::string_view text, uint8_t& button) {
  if (text.size() != 1) return false;
  switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'L': button = platform::input::kButtonLeft; return true;
    case 'R': button = platform::input::kButtonRight; return true;
    case 'M': button = platform::input::kButtonMiddle; return true;
    default: return false;
  }
}

bool ReadTypedText(std::string_view text, std::vector<BiosKey>& keys) {
  if (text.empty()) return false;
  for (char c : text) {
    std::optional<BiosKey> key = platform::input::BiosKeyFor(std::string_view(&c, 1), 0);
    if (!key) return false;
    keys.push_back(*key);
  }
  return true;
}

// Once a prefix matches, a bad remainder fails the word; it is not tried again as a key name.
std::optional<ScriptToken> ReadToken(std::string_view text) {
  ScriptToken token;
  std::string_view rest = text;
  bool read = false;
  if (TakePrefix(rest, "TYPE:")) {
    token.kind = TokenKind::kType;
    read = ReadTypedText(rest, token.keys);
  } else if (TakePrefix(rest, "NOW:")) {
    token.kind = TokenKind::kNow;
    std::optional<BiosKey> key = platform::input::ParseKeyToken(rest);
    if (key) token.keys.push_back(*key);
    read = key.has_value();
  } else if (TakePrefix(rest, "WAIT:")) {
    token.kind = TokenKind::kWait;
    read = ReadNumber(rest, token.waitMs);
  } else if (TakePrefix(rest, "MOVE:")) {
    token.kind = TokenKind::kMove;
    read = ReadPair(rest, true, token.x, token.y);
  } else if (TakePrefix(rest, "MOUSE:")) {
    token.kind = TokenKind::kMouse;
    read = ReadPair(rest, false, token.x, token.y);
  } else if (TakePrefix(rest, "PRESS:")) {
    token.kind = TokenKind::kPress;
    read = ReadButton(rest, token.button);
  } else if (TakePrefix(rest, "RELEASE:")) {
    token.kind = TokenKind::kRelease;
    read = ReadButton(rest, token.button);
  } else if (TakePrefix(rest, "CLICK:")) {
    token.kind = TokenKind::kClick;
    read = ReadButton(rest, token.button);
  } else if (TakePrefix(rest, "SNAP:")) {
    token.kind = TokenKind::kSnap;
    // Case is folded only for comparing the prefix, so the file name keeps its own.
    token.file = std::string(rest);
    read = !rest.empty();
  } else {
    token.kind = TokenKind::kKey;
    std::optional<BiosKey> key = platform::input::ParseKeyToken(text);
    if (key) token.keys.push_back(*key);
    read = key.has_value();
  }
  if (!read) return std::nullopt;
  return token;
}

InputScript Parse(std::string_view text, bool keysOnly) {
  InputScript script;
  size_t at = 0;
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    // The scan starts on a non-blank, so the word has at least one character; a failed word thus
    // leaves badToken non-empty, which ok() relies on.
    std::string_view word = text.substr(at, end - at);
    at = end;
    std::optional<ScriptToken> token = ReadToken(word);
    // A readable token of a refused kind, such as WAIT:50 in the typeahead, is dropped here and
    // reported like an unreadable one.
    if (token && keysOnly && token->kind != TokenKind::kKey && token->kind != TokenKind::kType) token.reset();
    if (!token) {
      script.badToken = std::string(word);
      script.tokens.clear();
      return script;
    }
    script.tokens.push_back(std::move(*token));
  }
  return script;
}

}  // namespace

InputScript ParseInputScript(std::string_view text) { return Parse(text, false); }

InputScript ParseTypeahead(std::string_view text) { return Parse(text, true); }

}  // namespace host
