// DOS's limits on a path: a directory with its trailing backslash, and a
// whole path, in characters.
#pragma once

#include <cstddef>

namespace platform::dos {

inline constexpr size_t kDosMaxDirectory = 67;
inline constexpr size_t kDosMaxPath = 79;

}  // namespace platform::dos
