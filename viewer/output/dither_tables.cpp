// The ordered-dither tables: a 2 x 2 pattern of offsets per quantity, added
// before the division that reduces a component to its level count.
#include "viewer/output/dither_tables.h"

#include <algorithm>

namespace viewer {
namespace {

struct DitherModule {
  DitherTables tables{};
  bool built = false;
};
DitherModule dither;

void FillGroup(DitherGroup& group, int maxLevel, const int (&offsets)[4]) {
  const int step = 256 / (maxLevel + 1);
  for (int t = 0; t < 4; ++t)
    for (int v = 0; v < 256; ++v)
      group[static_cast<size_t>(t)][static_cast<size_t>(v)] =
          static_cast<uint8_t>(std::min(maxLevel, (v + offsets[t] * step / 4) / step));
}

void BuildTables() {
  // k for t0..t3: red and blue share one pattern, green is shifted by two so
  // that the channels do not dither in step.
  static constexpr int kRedBlue[4] = {3, 0, 1, 2};
  static constexpr int kGreen[4] = {1, 2, 3, 0};
  FillGroup(dither.tables.red3, 7, kRedBlue);
  FillGroup(dither.tables.green3, 7, kGreen);
  FillGroup(dither.tables.blue2, 3, kRedBlue);
  FillGroup(dither.tables.red5, 31, kRedBlue);
  FillGroup(dither.tables.green5, 31, kGreen);
  FillGroup(dither.tables.blue5, 31, kRedBlue);
  FillGroup(dither.tables.grey4, 15, kRedBlue);
  dither.built = true;
}

}  // namespace

const DitherTables& Dither() {
  if (!dither.built) BuildTables();
  return dither.tables;
}

}  // namespace viewer
