// The order of the directory list: SORT_ORDER's keys, then the directory's
// own order.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/ui/dir_list.h"

namespace viewer {

// True when a belongs after b: the keys in turn until one tells them apart
// (a code 0 ends the keys, 80h makes a key descending), then sequence.
bool EntryAfter(const DirEntry& a, const DirEntry& b, const std::array<uint8_t, 5>& keys);

}  // namespace viewer
