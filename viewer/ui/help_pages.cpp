// A help page is a window over the directory screen in the cyan ramp (the
// grey levels in the 16-colour interface): a title, one line per key with the
// description on the left and the key ending at the right, and a closing
// line. Closing it clears the window and draws what it covered again.
#include "viewer/ui/help_pages.h"

#include <span>

#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/prompts.h"
#include "viewer/ui/preview.h"
#include "viewer/ui/screen_hooks.h"

namespace viewer {

const std::array<HelpLine, 21> kDirectoryHelp = {{
    {"Move marker", "cursor keys"},
    {"Move to next matching file", "A-Z"},
    {"View image / change directory", "Enter"},
    {"Tag / untag image", "Space"},
    {"View tagged images only", "Shift+Enter"},
    {"Go to parent directory", "Backspace"},
    {"Change drive", "Shift+A-Z"},
    {"File information on/off", "*"},
    {"Fast preview on/off", "!"},
    {"Greyscaled display on/off", "$"},
    {"Auto resolution on/off", "#"},
    {"Change video mode", "+/-"},
    {"Delete current file", "Del"},
    {"Copy current file", "Inst"},
    {"Delete all tagged files", "Shift+Del"},
    {"Copy all tagged files", "Shift+Inst"},
    {"Edit file description", "Alt+E"},
    {"Display/change options", "Alt+O"},
    {"Keys while viewing an image", "?"},
    {"DOS shell", "Alt-D"},
    {"Quit LYV/386 immediately", "Alt+X"},
}};

namespace {

constexpr int kLineHeight = 12;
constexpr uint8_t kHelpRamp = 64;

struct HelpPage {
  uint16_t x, y, width, height;
  const char* title;
  int titleX, titleY;
  bool titleCentred;
  int linesTop, descriptionX, keyRight;
  int closingY;
  std::span<const HelpLine> lines;
};

const HelpPage kDirectoryPage{152, 72, 336, 335, "Keys in the directory screen:", 320, 78, true,
                              98,  160, 480, 387, kDirectoryHelp};
const HelpPage kViewKeysPage{156, 144, 328, 192, "Keys while viewing an image:", 184, 150, false,
                             170, 164, 476, 316, kViewKeysHelp};

// The fast preview stops here, its box left as it is; it arrives with the
// file information column.
void ShowHelpPage(const HelpPage& page) {
  if (options.USE_MOUSE) PointerHide();
  CancelPreview(0);
  // The cyan ramp in the 256-colour interface, the greys in the other.
  const uint8_t offset = UiPrims256() ? kHelpRamp : 0;
  const uint8_t bright = static_cast<uint8_t>(offset + 15), shadow = static_cast<uint8_t>(offset + 7);
  OpenWindow(page.x, page.y, page.width, page.height, kHelpRamp);
  if (page.titleCentred)
    DrawTextCentredShadow(page.titleX, page.titleY, bright, shadow, page.title);
  else
    DrawTextShadow(page.titleX, page.titleY, bright, shadow, page.title);
  int y = page.linesTop;
  for (const HelpLine& line : page.lines) {
    DrawText(page.descriptionX, y, static_cast<uint8_t>(offset + 8), line.description);
    DrawTextRight(page.keyRight, y, static_cast<uint8_t>(offset + 11), line.key);
    y += kLineHeight;
  }
  DrawTextCentredShadow(320, page.closingY, bright, shadow, "- any key to continue -");
  uiPrims.finishDrawing();
  WaitAnyKey();
  CloseWindow(page.x, page.y, page.width, page.height);
  DrawFrames();
  DrawHeader();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  if (options.USE_MOUSE) PointerShow();
}

}  // namespace

void ShowDirectoryHelp() { ShowHelpPage(kDirectoryPage); }
void ShowViewKeysHelp() { ShowHelpPage(kViewKeysPage); }

}  // namespace viewer
