// The video BIOS of the card: the standard mode set, the text services, the
// palette and DAC services, the fonts; the VESA functions are in vesa_bios.cpp.
#include "platform/video/video_bios.h"

#include <cstddef>

#include "platform/host.h"
#include "platform/video/card.h"
#include "platform/video/text_screen.h"
#include "platform/video/vesa_bios.h"

namespace platform::video {
namespace {

constexpr uint8_t kVesaModeShown = 0x7F;
constexpr uint16_t kCursorShape = 0x0D0E;   // lines 13 and 14 of the 8x16 cell

uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
uint16_t Word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

bool IsStandardMode(uint8_t mode) { return mode == 0x03 || mode == 0x0D || mode == 0x12 || mode == 0x13; }

void PaletteService(Registers& r) {
  auto& palette = AttributePalette();
  auto& dac = Dac();
  switch (Low(r.ax)) {
    case 0x00:  // one palette register
      if (Low(r.bx) < 16)
        palette[Low(r.bx)] = High(r.bx) & 0x3F;
      else if (Low(r.bx) == 0x11)
        OverscanColour() = High(r.bx);
      break;
    case 0x02:  // all 16 and the overscan
      if (!r.block) return;
      for (size_t i = 0; i < 16; ++i) palette[i] = r.block[i] & 0x3F;
      OverscanColour() = r.block[16];
      break;
    case 0x09:
      if (!r.block) return;
      for (size_t i = 0; i < 16; ++i) r.block[i] = palette[i];
      r.block[16] = OverscanColour();
      return;
    case 0x10:  // one DAC register
      if (r.bx > 255) return;
      dac[r.bx] = Rgb6{static_cast<uint8_t>(High(r.dx) & 0x3F), static_cast<uint8_t>(High(r.cx) & 0x3F),
                       static_cast<uint8_t>(Low(r.cx) & 0x3F)};
      break;
    case 0x12:  // a block of DAC registers
      if (!r.block) return;
      for (size_t i = 0; i < r.cx && r.bx + i < dac.size(); ++i)
        dac[r.bx + i] = Rgb6{static_cast<uint8_t>(r.block[3 * i] & 0x3F),
                             static_cast<uint8_t>(r.block[3 * i + 1] & 0x3F),
                             static_cast<uint8_t>(r.block[3 * i + 2] & 0x3F)};
      break;
    case 0x15: {
      if (r.bx > 255) return;
      const Rgb6 colour = dac[r.bx];
      r.dx = Word(colour.r, Low(r.dx));
      r.cx = Word(colour.g, colour.b);
      return;
    }
    case 0x17:
      if (!r.block) return;
      for (size_t i = 0; i < r.cx && r.bx + i < dac.size(); ++i) {
        r.block[3 * i] = dac[r.bx + i].r;
        r.block[3 * i + 1] = dac[r.bx + i].g;
        r.block[3 * i + 2] = dac[r.bx + i].b;
      }
      return;
    default:  // 10F2h and the rest: nothing on this card
      return;
  }
  ScreenChanged();
}

void FontService(Registers& r) {
  // The character sets take effect in the text mode only.
  if (CurrentMode().model != MemoryModel::kText) return;
  switch (Low(r.ax)) {
    case 0x12: SetTextRows(kTextRowsMaximum); break;
    case 0x14: SetTextRows(kTextRows); break;
    default: return;  // 1130h: the programs take FontAddress
  }
  ScreenChanged();
}

}  // namespace

void BiosSetMode(uint8_t mode) {
  const uint8_t number = mode & 0x7F;
  if (!IsStandardMode(number)) return;
  // Bit 7 asks to keep video memory.
  if (!SetMode(number, (mode & 0x80) != 0)) return;
  SetTextRows(kTextRows);
  SetCursor(0, 0);
}

uint8_t BiosGetMode() {
  const uint16_t number = CurrentMode().number;
  return number < 0x100 ? static_cast<uint8_t>(number) : kVesaModeShown;
}

void Int10(Registers& r) {
  switch (High(r.ax)) {
    case 0x00: BiosSetMode(Low(r.ax)); return;
    case 0x02: SetCursor(Low(r.dx), High(r.dx)); return;
    case 0x03: {
      int column = 0, row = 0;
      GetCursor(column, row);
      r.dx = Word(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      r.cx = kCursorShape;
      return;
    }
    case 0x09: WriteCharAttr(Low(r.ax), Low(r.bx), r.cx); return;
    case 0x0E: Teletype(Low(r.ax)); return;
    case 0x0F:
      r.ax = Word(static_cast<uint8_t>(BiosColumns()), BiosGetMode());
      r.bx = Low(r.bx);  // page 0
      return;
    case 0x10: PaletteService(r); return;
    case 0x11: FontService(r); return;
    case 0x4F: VesaService(r); return;
    default: return;
  }
}

const uint8_t* FontAddress(uint8_t which) {
  switch (which) {
    case 3: return Font8x8();
    case 4: return Font8x8() + 128 * 8;
    case 6: return Font8x16();
    default: return nullptr;
  }
}

}  // namespace platform::video
