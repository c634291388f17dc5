// The options page replaces the file list; the header stays. The mouse is
// not used on the page: "Use mouse" switches a copy that goes back into
// USE_MOUSE when the page is left, where the interface colours and the file
// information also take effect.
#include "viewer/ui/options_screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/keyboard.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/file_info.h"
#include "viewer/ui/preview.h"
#include "viewer/ui/screen_hooks.h"

namespace viewer {
namespace {

struct OptionsPageState {
  bool mouseCopy = false;  // USE_MOUSE while the page is shown
};
OptionsPageState page;

struct OptionEntry {
  char key;
  std::string_view name;
  bool* value;
};

// Built at each call: the variables' addresses are those of the option set.
std::array<OptionEntry, kOptionRows> Table() {
  OptionVariables& o = options;
  return {{
      {'R', "\"Ready\" beep", &o.READY_BEEP},
      {'E', "\"Error\" beep", &o.ERROR_BEEP},
      {'W', "\"Warning\" beep", &o.WARN_BEEP},
      {'P', "Fast preview", &o.PREVIEW},
      {'I', "File information", &o.FILE_INFO},
      {'G', "Greyscale mode", &o.FORCE_GREY},
      {'H', "Hicolor dithering", &o.HICOLOR_DITHER},
      {'A', "Auto resolution", &o.AUTO_MODE},
      {'M', "Use mouse", &page.mouseCopy},
      {'C', "Cursor follows mouse pointer", &o.FOLLOW_MOUSE},
      {'S', "Pan/scroll with mouse", &o.PAN_MOUSE},
      {'N', "Pan/scroll immediately", &o.PAN_IMMEDIATELY},
      {'L', "Display while loading", &o.VIEW_WHILE_LOADING},
      {'F', "Fit to screen", &o.FIT_TO_SCREEN},
      {'2', "256 colors user interface", &o.INTERFACE_256_COLORS},
      {'D', "Create description files", &o.CREATE_DESCRIPTIONS},
  }};
}

constexpr int kNameX = 6, kFirstRowY = 182, kRowHeight = 12;

// The letter as it stands in the name, else its lower-case form; npos when
// neither does.
size_t HotLetterPosition(char key, std::string_view name) {
  size_t at = name.find(key);
  if (at == std::string_view::npos && key >= 'A' && key <= 'Z') at = name.find(static_cast<char>(key - 'A' + 'a'));
  return at;
}

int RowOfKey(uint16_t key) {
  const auto table = Table();
  for (int row = 0; row < kOptionRows; ++row)
    if (key == static_cast<uint8_t>(table[static_cast<size_t>(row)].key)) return row;
  return -1;
}

void DrawPage() {
  DrawTextCentredShadow(320, 118, 15, 7, "LYV/386 Options (Esc=exit)");
  const uint8_t hint = uiColours.hintLine;
  DrawText(16, 138, hint, "Note:  You can change all of these options (and more) permanently by editing");
  DrawText(16, 150, hint, "the LYV.INI file.  Please refer to this file for detailed information");
  DrawText(16, 162, hint, "about the options.");
  for (int row = 0; row < kOptionRows; ++row) DrawOption(row);
}

// Mouse options and interface colours as the page left them, then the
// directory screen drawn again (with the file information's new layout).
void LeavePage(bool uiWas256, bool fileInfoWas) {
  options.USE_MOUSE = page.mouseCopy;
  if (!options.USE_MOUSE) options.FOLLOW_MOUSE = options.PAN_MOUSE = false;
  if (run.stopRequested) return;
  if (options.INTERFACE_256_COLORS != uiWas256) FindUiModes();
  if (options.FILE_INFO != fileInfoWas) {
    // The "*" key's own rebuild: it switches the option back itself.
    options.FILE_INFO = fileInfoWas;
    ToggleFileInfo();
  } else {
    DrawWholeScreen();
  }
  listState.listChanged = true;
  listState.markerMoved = false;
}

}  // namespace

void DrawOption(int row) {
  const OptionEntry entry = Table()[static_cast<size_t>(row)];
  const int y = kFirstRowY + kRowHeight * row;
  DrawText(kNameX, y, uiColours.labelText, std::string(entry.name) + ":");
  const size_t at = HotLetterPosition(entry.key, entry.name);
  if (at != std::string_view::npos)
    DrawText(kNameX + 8 * static_cast<int>(at), y, uiColours.hotLetter, std::string_view(&entry.name[at], 1));
  const int valueX = kNameX + 8 * static_cast<int>(entry.name.size()) + 24;
  uiPrims.fillBox(static_cast<uint16_t>(valueX), static_cast<uint16_t>(y), 24, 12, 0);
  if (*entry.value)
    DrawText(valueX, y, uiColours.optionOn, "on ");
  else
    DrawText(valueX, y, uiColours.optionOff, "off");
}

void SwitchOption(int row) {
  bool& value = *Table()[static_cast<size_t>(row)].value;
  value = !value;
  DrawOption(row);
}

void OptionsScreen() {
  if (options.PREVIEW) CancelPreview(1);
  uiPrims.finishDrawing();
  // The directory screen drawn again puts the pointer back where it is now.
  RememberPointer();
  if (options.USE_MOUSE) PointerHide();
  DrawFrame(0, 0, 639, 479, 16);
  DrawHBar(0, 108, 639, 16);
  uiPrims.fillBox(4, 112, 632, 364, 0);
  const bool uiWas256 = options.INTERFACE_256_COLORS, fileInfoWas = options.FILE_INFO;
  page.mouseCopy = options.USE_MOUSE;
  options.USE_MOUSE = false;
  DrawPage();
  uiPrims.finishDrawing();
  common::FlushKeys();
  while (!run.stopRequested) {
    const uint16_t key = static_cast<uint16_t>(common::ReadInterfaceKey() & ~common::kShiftBit);
    if (key == 27) break;
    if (key == common::kAltXKey) {
      run.stopRequested = true;
    } else if (const int row = RowOfKey(key); row >= 0) {
      SwitchOption(row);
      uiPrims.finishDrawing();
    }
  }
  LeavePage(uiWas256, fileInfoWas);
}

}  // namespace viewer
