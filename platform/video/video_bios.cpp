#include "platform/video/video_bios.h"

#include "platform/host.h"
#include "platform/video/text_screen.h"

namespace platform::video {
namespace {

// The colour text mode is the only mode of the card so far.
constexpr uint8_t kTextMode = 0x03;
uint8_t currentMode = kTextMode;

}  // namespace

void BiosSetMode(uint8_t mode) {
  if ((mode & 0x7F) != kTextMode) return;
  currentMode = kTextMode;
  // Bit 7 asks to keep the screen contents.
  if ((mode & 0x80) == 0) InitTextScreen();
  ScreenChanged();
}

uint8_t BiosGetMode() { return currentMode; }

}  // namespace platform::video
