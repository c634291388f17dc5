// Image maps: an image X.EXT with a valid X.IDX beside it is shown with a
// cross-hair, and Enter on one of its regions shows the region's target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

// What a map or a region gives back.
enum MapResult : uint8_t {
  kMapNone = 0,      // no map (no region there): show the image normally
  kMapNext = 1,      // go on to the next file
  kMapPrevious = 2,  // go on to the previous file
  kMapLeft = 3,      // left with Esc, or the program is stopping
  kMapPseudoNext = 4,      // the path is the "/+" target
  kMapPseudoPrevious = 5,  // the path is the "/-" target
};

// Maps nest no deeper than this: a map named as a target beyond it is shown
// as a plain image.
inline constexpr int kMaxMapDepth = 8;

MapResult RunImageMap(const std::string& path);
MapResult FollowRegion(int32_t x, int32_t y);
// A region's target as a path: after the map's drive when it begins with
// "\", unchanged with a drive of its own, else after the map's directory.
std::string RegionTargetPath(std::string_view mapPath, std::string_view target);
// The maps entered now (0 while no map is shown).
int MapDepth();

}  // namespace viewer
