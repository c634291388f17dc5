// Zooming keeps the image and its pixel format: only modes of the same colour
// class are candidates, so the stored rows stay valid and the window is
// resized around the centre of what was shown. The help page and the
// description line are drawn over the image in its own mode.
#include "viewer/ui/view_image.h"

#include <algorithm>

#include "common/file_names.h"
#include "viewer/display/image_text.h"
#include "viewer/display/show_image.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/prompts.h"

#include "viewer/decoders/image_info.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_view.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"

namespace viewer {

const std::array<HelpLine, 11> kViewKeysHelp = {{
    {"Pan across image (scroll)", "cursor keys"},
    {"View next image", "Return or N"},
    {"Tag / untag and view next image", "Space"},
    {"View previous image", "Backspace or P"},
    {"Increase resolution (zoom out)", "+"},
    {"Decrease resolution (zoom in)", "-"},
    {"Display image information", "I"},
    {"Refresh display", "R"},
    {"Go to new file", "F"},
    {"Return to directory screen", "Esc"},
    {"Quit LYV/386 immediately", "Alt+X"},
}};

namespace {

// The help panel: 39 characters between blank margins, so that it fits a
// 320-pixel mode; every text row clears its cells, which gives the panel.
constexpr size_t kHelpColumns = 39;

std::string HelpRow(std::string_view left, std::string_view right = {}) {
  std::string row(kHelpColumns, ' ');
  row.replace(0, std::min(left.size(), kHelpColumns), left.substr(0, kHelpColumns));
  if (right.size() <= kHelpColumns) row.replace(kHelpColumns - right.size(), right.size(), right);
  return " " + row + " ";
}

std::string CentredRow(std::string_view text) {
  const size_t pad = text.size() < kHelpColumns ? (kHelpColumns - text.size()) / 2 : 0;
  return HelpRow(std::string(pad, ' ') + std::string(text));
}

// The mode of the current mode's class whose height is the nearest above
// (larger) or below (smaller) the current one; the first of equal heights.
int NeighbourMode(bool larger) {
  const auto& table = videoConfiguration.videoModeTable;
  const int last = videoConfiguration.lastModeIndex;
  if (run.currentModeIndex > last) return -1;
  const VideoMode& current = table[run.currentModeIndex];
  int best = -1;
  for (int i = 0; i <= last; ++i) {
    const VideoMode& mode = table[static_cast<size_t>(i)];
    if (mode.colourClass != current.colourClass) continue;
    if (larger ? mode.height <= current.height : mode.height >= current.height) continue;
    if (best < 0 || (larger ? mode.height < table[static_cast<size_t>(best)].height
                            : mode.height > table[static_cast<size_t>(best)].height))
      best = i;
  }
  return best;
}

void SwitchTo(int modeIndex) {
  if (modeIndex < 0) return;
  run.currentModeIndex = static_cast<uint16_t>(modeIndex);
  // The image is centred by the size it is stored in.
  const uint16_t width = imageInfo.width, height = imageInfo.height;
  imageInfo.width = imageWindow.storedWidth;
  imageInfo.height = imageWindow.storedHeight;
  SelectMode(run.currentModeIndex, true);
  imageInfo.width = width;
  imageInfo.height = height;
  ResizeWindow(graphics.screenWidth, graphics.screenHeight, graphics.imageLeft, graphics.imageTop);
}

}  // namespace

void NextLargerMode() { SwitchTo(NeighbourMode(true)); }
void NextSmallerMode() { SwitchTo(NeighbourMode(false)); }

void ShowViewHelp() {
  std::vector<std::string> rows = {HelpRow(""), HelpRow("Keys while viewing an image:"), HelpRow("")};
  for (const HelpLine& line : kViewKeysHelp) rows.push_back(HelpRow(line.description, line.key));
  rows.push_back(HelpRow(""));
  rows.push_back(CentredRow("- any key to continue -"));
  rows.push_back(HelpRow(""));
  EnsureTextColours();
  const int32_t top = std::max<int32_t>(0, (graphics.screenHeight - 12 * static_cast<int32_t>(rows.size())) / 2);
  for (size_t i = 0; i < rows.size(); ++i)
    ImageTextCentred(graphics.screenWidth / 2, top + 12 * static_cast<int32_t>(i), rows[i]);
  WaitAnyKey();
}

std::string ImageDescriptionText() {
  const std::string& path = shownImageName;
  const uint8_t items = options.IMAGE_DESCRIPTION;
  std::string text;
  if (items & kDescribeDir) text += common::DirectoryOf(path);
  if (items & kDescribeName) text += common::NameOf(path);
  if (items & kDescribeExt) text += common::ExtensionOf(path);
  if (items & kDescribeSize) text += " " + std::to_string(imageInfo.fileSize);
  if (items & kDescribeType) text += (text.empty() ? "" : ", ") + imageInfo.formatLabel;
  if (items & kDescribeDim)
    text += " " + std::to_string(output.sourceWidth) + '\x02' + std::to_string(output.sourceHeight);
  return text.substr(0, 110);
}

void ShowImageDescription() {
  // Before an image's palette is in, the colours would still be unchosen.
  EnsureTextColours();
  ImageTextCentred(graphics.screenWidth / 2, graphics.screenHeight - 12, ImageDescriptionText());
}

void InstallViewKeys() {
  viewHooks.zoomOut = NextLargerMode;
  viewHooks.zoomIn = NextSmallerMode;
  viewHooks.showViewHelp = ShowViewHelp;
  viewHooks.showDescription = ShowImageDescription;
}

}  // namespace viewer
