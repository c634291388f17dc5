// Text routines shared by the three programs. Texts are at most 255
// characters; each routine cuts its result where it says so.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr size_t kMaxText = 255;
// The placeholder character of messages that carry a parameter.
inline constexpr char kPlaceholder = '\x01';

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// For each character in turn: the text is cut before its first occurrence.
std::string StripComments(std::string_view text, std::string_view characters);
// Tabs become spaces, leading and trailing spaces go, runs of spaces become one.
std::string NormaliseBlanks(std::string_view text);
// Every space and tab is deleted.
std::string RemoveBlanks(std::string_view text);
// 0 for an empty text, otherwise 1 + the number of separators.
int CountItems(std::string_view text, char separator);
// The n-th item (0-based); a negative n counts from the end.
std::string ItemOf(std::string_view text, char separator, int n);
// Every placeholder replaced by the parameter; empty when the parameter itself
// holds the placeholder.
std::string Substitute(std::string_view message, char placeholder, std::string_view parameter);
std::string PadOrCut(std::string_view text, size_t n);

// Zero-terminated texts (the descriptions file keeps them so).
std::string FromZeroTerminated(const char* text, size_t capacity);
void ToZeroTerminated(std::string_view text, char* buffer, size_t capacity);
std::string ZeroTerminatedItem(const char* text, size_t capacity, char separator, int n);

}  // namespace common
