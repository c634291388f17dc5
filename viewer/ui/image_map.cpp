// Image maps nest: a region's target may be a map itself, entered with
// Enter and left with Esc. Each map entered keeps its regions on a level of
// its own; the levels are bounded, and a map named beyond the last level is
// shown as a plain image, so a map leading to itself nests no deeper than
// that however often the user follows it.
#include "viewer/ui/image_map.h"

#include <array>

#include "common/file_names.h"
#include "common/keyboard.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_view.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/map_index.h"
#include "viewer/ui/view_wait.h"

namespace viewer {
namespace {

constexpr uint16_t kEnter = 13, kEscape = 27, kBackspace = 8, kSpace = ' ';

struct MapLevel {
  std::string path;  // the map's image
  MapRegions regions;
  int current = 0;   // the region last followed
  bool scaled = false;
};

struct MapState {
  std::array<MapLevel, kMaxMapDepth> levels;
  int depth = 0;  // levels in use; the innermost is the map on screen
};
MapState maps;

// The map's image with FIT_TO_SCREEN on for this call only.
bool ShowMapImage(const std::string& path) {
  const bool fit = options.FIT_TO_SCREEN;
  options.FIT_TO_SCREEN = true;
  const bool shown = run.ShowImage(path);
  options.FIT_TO_SCREEN = fit;
  return shown;
}

// The cross-hair at the centre of the current region.
void PlaceCrossHair(const MapLevel& level) {
  const MapRegion& region = level.regions.At(level.current);
  imageWindow.crossX = static_cast<int16_t>((int32_t{region.x1} + region.x2) / 2);
  imageWindow.crossY = static_cast<int16_t>((int32_t{region.y1} + region.y2) / 2);
  EnterCrossHair();
}

// The map on screen until a key leaves it; the map is shown again after a
// region followed comes back.
MapResult RunLevel(MapLevel& level) {
  for (;;) {
    if (!ShowMapImage(level.path)) return kMapNone;
    if (run.stopRequested) return kMapLeft;
    if (!level.scaled) {
      // Once: the coordinates stay in the shown size from then on. The size
      // shown is the stored one (the fast JPEG path has no output stage).
      const uint16_t shownWidth = imageWindow.storedWidth, shownHeight = imageWindow.storedHeight;
      if (shownWidth != output.sourceWidth || shownHeight != output.sourceHeight)
        level.regions.Scale(shownWidth, output.sourceWidth, shownHeight, output.sourceHeight);
      level.scaled = true;
    }
    PlaceCrossHair(level);
    common::FlushKeys();
    bool showAgain = false;
    while (!showAgain) {
      const uint16_t key = WaitViewInput(ViewWait::kCrossHair);
      if (run.stopRequested) return kMapLeft;
      if (key == 0 || key == '+' || key == '-') continue;
      if (key >= common::kExtendedKey) {
        ViewKey(key);
      } else if (key == kBackspace || key == 'P') {
        return kMapPrevious;
      } else if (key == kSpace || key == 'N') {
        return kMapNext;
      } else if (key == kEscape) {
        return kMapLeft;
      } else if (key == kEnter) {
        const MapResult followed = FollowRegion(imageWindow.crossX, imageWindow.crossY);
        if (run.stopRequested) return kMapLeft;
        if (followed == kMapNext || followed == kMapPrevious) return followed;
        showAgain = followed == kMapLeft;
      } else {
        ViewKey(key);
      }
    }
  }
}

enum class RegionStep : uint8_t { kNext, kPrevious, kLeave };

// A plain image shown for a region: the keys that walk the regions.
RegionStep RegionKeys() {
  common::FlushKeys();
  for (;;) {
    const uint16_t key = WaitViewInput(ViewWait::kPanning);
    if (run.stopRequested) return RegionStep::kLeave;
    if (key == 0) continue;
    if (key == kBackspace || key == 'P') return RegionStep::kPrevious;
    if (key == kEnter || key == kSpace || key == 'N') return RegionStep::kNext;
    if (key == kEscape) return RegionStep::kLeave;
    ViewKey(key);
  }
}

}  // namespace

std::string RegionTargetPath(std::string_view mapPath, std::string_view target) {
  if (!target.empty() && target[0] == '\\') return common::DriveOf(mapPath) + std::string(target);
  if (target.size() >= 2 && target[1] == ':') return std::string(target);
  return common::DirectoryOf(mapPath) + std::string(target);
}

int MapDepth() { return maps.depth; }

MapResult RunImageMap(const std::string& path) {
  const size_t slash = path.find('/');
  if (slash != std::string::npos) {
    const char sign = slash + 1 < path.size() ? path[slash + 1] : '\0';
    return sign == '+' ? kMapPseudoNext : sign == '-' ? kMapPseudoPrevious : kMapNone;
  }
  // A name past DOS's limits is no map (its index name would be cut into
  // another's); showing it fails on its own.
  if (maps.depth >= kMaxMapDepth || path.size() > common::kMaxPath) return kMapNone;
  MapLevel& level = maps.levels[static_cast<size_t>(maps.depth)];
  if (!level.regions.Read(MapIndexPath(path))) return kMapNone;
  level.path = path;
  level.current = 0;
  level.scaled = false;
  ++maps.depth;
  const MapResult result = RunLevel(level);
  --maps.depth;
  level.regions.Free();
  return result;
}

MapResult FollowRegion(int32_t x, int32_t y) {
  if (maps.depth == 0) return kMapNone;
  MapLevel& level = maps.levels[static_cast<size_t>(maps.depth - 1)];
  const int found = level.regions.Find(x, y);
  if (found < 0) return kMapNone;
  level.current = found;
  for (;;) {
    if (run.stopRequested) return kMapLeft;
    const std::string target = RegionTargetPath(level.path, level.regions.Target(level.current));
    RegionStep step = RegionStep::kLeave;
    switch (RunImageMap(target)) {
      case kMapNone:
        if (!run.ShowImage(target)) return kMapLeft;
        step = RegionKeys();
        break;
      case kMapNext:
        step = RegionStep::kNext;
        break;
      case kMapPrevious:
        step = RegionStep::kPrevious;
        break;
      case kMapLeft:
        return kMapLeft;
      case kMapPseudoNext:
        return kMapNext;
      case kMapPseudoPrevious:
        return kMapPrevious;
    }
    if (run.stopRequested || step == RegionStep::kLeave) return kMapLeft;
    const int next = level.current + (step == RegionStep::kNext ? 1 : -1);
    if (next < 0 || next >= level.regions.Count()) return kMapLeft;
    level.current = next;
  }
}

}  // namespace viewer
