#include "viewer/ui/prompts.h"

#include <algorithm>

#include "common/edit_line.h"
#include "common/file_names.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/text.h"
#include "platform/dos/host_paths.h"
#include "platform/host.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_text.h"
#include "viewer/display/pointer.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/view_input.h"

namespace viewer {

std::string currentDir;

namespace {

constexpr int kPromptTop = 12;

void WaitButtonsUp() {
  while (common::MouseRead() != 0) platform::WaitForInput();
}

// A prompt cell at a 1-based column; columns past the screen's right edge
// continue on the next 12-pixel text row.
void DrawPromptCell(int column, char character, bool cursor) {
  const int perRow = std::max(graphics.screenWidth / 8, 1);
  const int index = column - 1;
  const int x = 8 * (index % perRow), y = kPromptTop + 12 * (index / perRow);
  const char text[1] = {character};
  if (cursor)
    ImageTextInverse(x, y, std::string_view(text, 1));
  else
    ImageText(x, y, std::string_view(text, 1));
}

}  // namespace

void WaitAnyKey() {
  if (options.USE_MOUSE) {
    PointerShow();
    WaitButtonsUp();
    common::FlushKeys();
    while (!ViewInputWaiting()) platform::WaitForInput();
    if (ReadViewInput() == common::kAltXKey) run.stopRequested = true;
    WaitButtonsUp();
    common::FlushKeys();
    PointerHide();
    return;
  }
  common::FlushKeys();
  while (!common::KeyAvailable()) platform::WaitForInput();
  if (common::ReadInterfaceKey() == common::kAltXKey) run.stopRequested = true;
  common::FlushKeys();
}

bool AskFileName(std::string& name) {
  ImageText(0, 0, "Enter name and extension (Esc=cancel):");
  // Room for a host path, which is rarely as short as a DOS one.
  std::string text;
  const bool accepted = common::EditLine(text, common::kMaxText, DrawPromptCell);
  name.clear();
  if (accepted) {
    const size_t first = text.find_first_not_of(" \t");
    const std::string typed =
        first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (platform::dos::IsHostPath(typed)) {
      // Blanks belong to host names, and host names carry their own
      // extensions. One that cannot be reached stays in host form, which
      // names no file.
      name = platform::dos::ReachHostPath(typed, platform::dos::Reach::kAnywhere).value_or(typed);
    } else {
      text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }),
                 text.end());
      if (!text.empty()) {
        if (text[0] == '\\')
          text = common::UpperCase(currentDir.substr(0, 2)) + text;
        else if (text.size() < 3 || text[1] != ':')
          text = currentDir + text;
        // Whole: a name past DOS's limits is missed, never cut into another.
        name = common::DefaultExtensionWhole(text, "JPG");
      }
    }
  }
  RefreshScreen();
  return !name.empty();
}

}  // namespace viewer
