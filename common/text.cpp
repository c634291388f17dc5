// Text routines of the common library. Every result is a text of at most 255
// characters, as the programs' length-prefixed strings hold.
#include "common/text.h"

#include <algorithm>

namespace common {
namespace {

// Substitute and ZeroTerminatedItem need this because their results can outgrow the limit; most
// other routines shorten their input first.
std::string Cut(std::string text, size_t length = kMaxText) {
  if (text.size() > length) text.resize(length);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The items of a text between separators, as positions into it.
struct Item {
  // The item is [begin, end). An empty item has begin equal to end, so found is what tells it from
  // a missing one.
  size_t begin = 0, end = 0;
  bool found = false;
};

// A negative n becomes an index from the front by adding the item count: in "a,b,c", -1 becomes 2,
// while -4 becomes -1 and finds nothing. The positions count from the start of the text passed in,
// so the caller must cut the item out of that same text.
Item FindItem(std::string_view text, char separator, int n) {
  if (n < 0) n += CountItems(text, separator);
  if (n < 0 || text.empty()) return {};
  size_t begin = 0;
  // Each round steps over one separator; running out of them means the text has fewer than n + 1
  // items.
  for (int i = 0; i < n; ++i) {
    size_t next = text.find(separator, begin);
    if (next == std::string_view::npos) return {};
    begin = next + 1;
  }
  size_t end = text.find(separator, begin);
  // The last item has no separator behind it. In "a," item 1 is found with begin and end both 2,
  // an empty item.
  if (end == std::string_view::npos) end = text.size();
  return {begin, end, true};
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(text.substr(0, kMaxText));
  // Only the 26 ASCII letters change; accented characters of a DOS code page stay as they are.
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text.substr(0, kMaxText));
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::string StripComments(std::string_view text, std::string_view characters) {
  text = text.substr(0, kMaxText);
  // Each search sees the text already shortened, so the result ends before the earliest of all the
  // characters, whatever their order.
  for (char c : characters) {
    size_t at = text.find(c);
    if (at != std::string_view::npos) text = text.substr(0, at);
  }
  return std::string(text);
}

std::string NormaliseBlanks(std::string_view text) {
  std::string result;
  bool pendingSpace = false;
  for (char c : text.substr(0, kMaxText)) {
    if (IsBlank(c)) {
      // A blank is only noted here and written when the next other character arrives, so trailing
      // blanks never reach the result. Leading ones leave the mark false because the result is
      // still empty: " a \t b " gives "a b".
      pendingSpace = !result.empty();
      continue;
    }
    if (pendingSpace) result += ' ';
    pendingSpace = false;
    result += c;
  }
  return result;
}

std::string RemoveBlanks(std::string_view text) {
  std::string result;
  for (char c : text.substr(0, kMaxText))
    if (!IsBlank(c)) result += c;
  return result;
}

int CountItems(std::string_view text, char separator) {
  if (text.empty()) return 0;
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), separator));
}

std::string ItemOf(std::string_view text, char separator, int n) {
  // The cut comes before the search, so a negative n counts from the end of the first 255
  // characters, unlike in ZeroTerminatedItem.
  text = text.substr(0, kMaxText);
  Item item = FindItem(text, separator, n);
  if (!item.found) return {};
  return std::string(text.substr(item.begin, item.end - item.begin));
}

std::string Substitute(std::string_view message, char placeholder, std::string_view parameter) {
  // A parameter holding the placeholder would be replaced again and again.
  if (parameter.find(placeholder) != std::string_view::npos) return {};
  std::string result;
  for (char c : message) {
    if (c == placeholder)
      result += parameter;
    else
      result += c;
  }
  return Cut(std::move(result));
}

std::string PadOrCut(std::string_view text, size_t n) {
  n = std::min(n, kMaxText);
  std::string result(text.substr(0, n));
  // The text is at most n long by now, so this only pads: "ab" with n = 4 gets two spaces.
  result.resize(n, ' ');
  return result;
}

std::string FromZeroTerminated(const char* text, size_t capacity) {
  if (!text) return {};
  size_t length = 0;
  while (length < capacity && length < kMaxText && text[length] != '\0') ++length;
  return std::string(text, length);
}

void ToZeroTerminated(std::string_view text, char* buffer, size_t capacity) {
  // With a capacity of 0 the subtraction below would wrap round to a huge length.
  if (!buffer || capacity == 0) return;
  // One byte is kept for the terminator: "hello" into 4 bytes is stored as "hel" and the zero.
  size_t length = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = '\0';
}

std::string ZeroTerminatedItem(const char* text, size_t capacity, char separator, int n) {
  if (!text) return {};
  // The whole zero-terminated text counts, however long; only the item is cut.
  size_t length = 0;
  while (length < capacity && text[length] != '\0') ++length;
  std::string_view whole(text, length);
  Item item = FindItem(whole, separator, n);
  if (!item.found) return {};
  return Cut(std::string(whole.substr(item.begin, item.end - item.begin)));
}

}  // namespace common
