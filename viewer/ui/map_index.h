// The index file of an image map: X.IDX beside the image X.EXT, its first
// line beginning with "*IDX", then one region a line (target x1 y1 x2 y2).
// The regions of one map live in one block of the DOS arena: a record of
// 12 bytes per region in file order, then the targets' texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr size_t kMaxMapTarget = 79;

struct MapRegion {
  uint32_t targetAt = 0;  // offset of the zero-terminated target in the block
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive, in image pixels
};

// One region line: after blanks are normalised exactly five fields, a target
// of up to 79 characters and four integers from 0 to 65535.
bool ParseRegionLine(std::string_view line, std::string& target, std::array<uint16_t, 4>& box);

// The index file's path for an image path: its extension replaced by .IDX.
std::string MapIndexPath(std::string_view imagePath);

class MapRegions {
 public:
  MapRegions() = default;
  ~MapRegions() { Free(); }
  MapRegions(const MapRegions&) = delete;
  MapRegions& operator=(const MapRegions&) = delete;

  // Reads and checks the index file; false (nothing kept) when it is missing,
  // unreadable, invalid, or its regions do not fit in the memory free.
  bool Read(std::string_view indexPath);
  void Free();
  int Count() const { return count_; }
  MapRegion& At(int i) const { return Records()[i]; }
  std::string_view Target(int i) const;
  // The first region in file order that holds (x, y), or -1.
  int Find(int32_t x, int32_t y) const;
  // Coordinates from the decoded size to the shown size (32-bit products).
  void Scale(uint16_t shownWidth, uint16_t sourceWidth, uint16_t shownHeight, uint16_t sourceHeight);

 private:
  MapRegion* Records() const { return reinterpret_cast<MapRegion*>(block_); }
  uint8_t* block_ = nullptr;
  int count_ = 0;
};

}  // namespace viewer
