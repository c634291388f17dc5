// The product's name and version as the programs, their windows and
// --version show them, and the build they were made from.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view kProductName = "LYV/386";
inline constexpr std::string_view kProductVersion = "1.6c";
inline constexpr std::string_view kProductTitle = "LYV/386 1.6c";
static_assert(kProductTitle.substr(0, kProductName.size()) == kProductName &&
              kProductTitle.substr(kProductName.size() + 1) == kProductVersion);

// What `git describe --tags --always --dirty` said of the sources when they
// were built ("1d84227", "1d84227-dirty"), or "unknown" outside a checkout.
std::string_view BuildText();

}  // namespace platform
