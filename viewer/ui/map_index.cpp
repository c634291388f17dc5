// The index is read twice: once to check it and to learn the room its
// regions need, once to fill the block taken for exactly that room. A file
// that changes between the two readings is no map.
#include "viewer/ui/map_index.h"

#include <cstring>
#include <functional>

#include "common/file_names.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/text_file.h"
#include "platform/dos/conventional_memory.h"

namespace viewer {
namespace {

using RegionVisitor = std::function<bool(const std::string& target, const std::array<uint16_t, 4>& box)>;

// Walks the region lines of a valid index; false at the first fault (the
// file missing, a read error, a bad line, or the visitor refusing).
bool WalkIndex(std::string_view indexPath, const RegionVisitor& visit) {
  common::TextFile file;
  if (file.Open(indexPath) != platform::dos::kOk) return false;
  std::string line;
  // One character more than a text holds tells a longer line, which is no
  // region line (never cut into one).
  if (!file.ReadLine(line, common::kMaxText + 1) || line.compare(0, 4, "*IDX") != 0) return false;
  std::string target;
  std::array<uint16_t, 4> box{};
  while (file.ReadLine(line, common::kMaxText + 1)) {
    if (line.size() > common::kMaxText || !ParseRegionLine(line, target, box) || !visit(target, box)) return false;
  }
  return file.Error() == platform::dos::kOk;
}

// A region's share of the block: its record and its target with the zero.
uint32_t RegionBytes(const std::string& target) { return sizeof(MapRegion) + uint32_t(target.size()) + 1; }

}  // namespace

bool ParseRegionLine(std::string_view line, std::string& target, std::array<uint16_t, 4>& box) {
  const std::string fields = common::NormaliseBlanks(line);
  if (common::CountItems(fields, ' ') != 5) return false;
  target = common::ItemOf(fields, ' ', 0);
  if (target.size() > kMaxMapTarget) return false;
  for (int i = 0; i < 4; ++i) {
    const std::optional<int32_t> value = common::ParseInteger(common::ItemOf(fields, ' ', i + 1));
    if (!value || *value < 0 || *value > 0xFFFF) return false;
    box[static_cast<size_t>(i)] = static_cast<uint16_t>(*value);
  }
  return true;
}

std::string MapIndexPath(std::string_view imagePath) { return common::DirectoryAndName(imagePath) + ".IDX"; }

bool MapRegions::Read(std::string_view indexPath) {
  Free();
  // First reading: the room, given up once it passes all the memory there is.
  uint32_t bytes = 0;
  int count = 0;
  const bool valid = WalkIndex(indexPath, [&](const std::string& target, const std::array<uint16_t, 4>&) {
    bytes += RegionBytes(target);
    ++count;
    return bytes <= platform::dos::kConventionalBytes;
  });
  if (!valid || count == 0) return false;
  block_ = static_cast<uint8_t*>(platform::dos::AllocateBytes(bytes));
  if (block_ == nullptr) return false;
  // Second reading: the records first, the texts after them.
  uint32_t textAt = uint32_t(count) * sizeof(MapRegion);
  int filled = 0;
  const bool same = WalkIndex(indexPath, [&](const std::string& target, const std::array<uint16_t, 4>& box) {
    if (filled == count || textAt + target.size() + 1 > bytes) return false;
    Records()[filled++] = MapRegion{textAt, box[0], box[1], box[2], box[3]};
    std::memcpy(block_ + textAt, target.c_str(), target.size() + 1);
    textAt += uint32_t(target.size()) + 1;
    return true;
  });
  if (!same || filled != count) {
    Free();
    return false;
  }
  count_ = count;
  return true;
}

void MapRegions::Free() {
  if (block_ != nullptr) platform::dos::FreeBytes(block_);
  block_ = nullptr;
  count_ = 0;
}

std::string_view MapRegions::Target(int i) const {
  return reinterpret_cast<const char*>(block_ + Records()[i].targetAt);
}

int MapRegions::Find(int32_t x, int32_t y) const {
  for (int i = 0; i < count_; ++i) {
    const MapRegion& r = Records()[i];
    if (r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2) return i;
  }
  return -1;
}

void MapRegions::Scale(uint16_t shownWidth, uint16_t sourceWidth, uint16_t shownHeight, uint16_t sourceHeight) {
  if (sourceWidth == 0 || sourceHeight == 0) return;
  for (int i = 0; i < count_; ++i) {
    MapRegion& r = Records()[i];
    r.x1 = common::MulDiv(r.x1, shownWidth, sourceWidth);
    r.x2 = common::MulDiv(r.x2, shownWidth, sourceWidth);
    r.y1 = common::MulDiv(r.y1, shownHeight, sourceHeight);
    r.y2 = common::MulDiv(r.y2, shownHeight, sourceHeight);
  }
}

}  // namespace viewer
