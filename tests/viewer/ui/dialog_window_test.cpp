// Where the directory screen's dialogs stand: centred on x = 320, moved left
// when they would reach past x = 570 (the logo), at x = 5 when even that
// does not fit.
#include "viewer/ui/dialog_window.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(DialogWindow, WidthAndLeftEdge) {
  EXPECT_EQ(DialogWidth(40), 333);
  EXPECT_EQ(DialogWidth(43), 357);
  const std::pair<int, int> cases[] = {{333, 154}, {357, 142}, {500, 70}, {501, 69},
                                       {565, 5},   {566, 5},   {600, 5}};
  for (const auto& [width, left] : cases) EXPECT_EQ(DialogLeft(width), left) << width;
}

// The delete dialog of a 79-character path is 645 pixels wide: windows that
// would reach past the screen's right edge from x = 5 move left, and one
// wider than the screen starts at x = 0.
TEST(DialogWindow, WideWindowsStayOnTheScreen) {
  const std::pair<int, int> cases[] = {{635, 5}, {636, 4}, {637, 3}, {640, 0}, {645, 0}};
  for (const auto& [width, left] : cases) EXPECT_EQ(DialogLeft(width), left) << width;
}

}  // namespace
}  // namespace viewer
