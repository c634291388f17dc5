// Image maps: an image X.EXT with a valid X.IDX beside it is shown with a
// cross-hair, and Enter on one of its regions shows the region's target.
#pragma once

#include <cstdint>
#include <string>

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

MapResult RunImageMap(const std::string& path);
MapResult FollowRegion(int32_t x, int32_t y);

}  // namespace viewer
