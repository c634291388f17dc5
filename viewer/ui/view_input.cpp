#include "viewer/ui/view_input.h"

#include <span>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/host.h"
#include "viewer/display/pointer.h"
#include "viewer/startup/option_variables.h"

namespace viewer {
namespace {

// The keys of the view with an action of their own under Shift: none, so
// Shift+N, Shift+F and Shift+Esc act as N, F and Esc.
constexpr std::span<const uint16_t> kViewShiftActions{};

uint16_t ButtonKey(uint8_t buttons) {
  return BoundKey(buttons, options.VIEW_MOUSE_BUTTON_LEFT, options.VIEW_MOUSE_BUTTON_RIGHT,
                  options.VIEW_MOUSE_BUTTON_MIDDLE);
}

}  // namespace

uint16_t BoundKey(uint8_t buttons, uint16_t left, uint16_t right, uint16_t middle) {
  switch (buttons) {
    case 0x01:
      return left;
    case 0x02:
      return right;
    case 0x04:
      return middle;
    default:
      return 0;  // no button, or several at once
  }
}

bool ViewInputWaiting() {
  if (common::KeyAvailable()) return true;
  return options.USE_MOUSE && common::MouseRead() != 0;
}

uint16_t ReadViewInput() {
  uint16_t key = 0;
  if (options.USE_MOUSE) {
    uint8_t buttons = common::MouseRead();
    if (buttons != 0) {
      key = ButtonKey(buttons);
      // One action per press: wait until every button is up again.
      while (common::MouseRead() != 0) platform::WaitForInput();
    }
    PointerUpdate();
  }
  if (common::KeyAvailable()) key = common::ReadInterfaceKey();
  return common::KeyForTable(key, kViewShiftActions);
}

}  // namespace viewer
