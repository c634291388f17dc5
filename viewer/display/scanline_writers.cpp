// Video memory is one linear array seen through the 64 KB window of the
// current bank. A byte at column x of line y lies at y * lineBytes + x (times
// the pixel size; x div 8 in the planar format); its bank is the upper 16 bits
// of that offset. A run that stays inside its bank is one block move; only the
// run that meets a bank end goes byte by byte and switches to the next bank,
// which it leaves selected. Window offsets are 16-bit, so no writer can reach
// outside the window whatever the coordinates.
#include "viewer/display/scanline_writers.h"

#include <cstring>

#include "platform/ports.h"
#include "platform/video/card.h"
#include "viewer/display/graphics.h"
#include "viewer/display/graphics_controller.h"
#include "viewer/startup/driver_file.h"

namespace viewer {
namespace {


// Selects the bank of a linear offset and returns its window offset.
uint16_t EnterBank(uint32_t offset) {
  SelectBank(static_cast<uint8_t>(offset >> 16));
  return static_cast<uint16_t>(offset);
}

void NextBank() { SwitchBank(static_cast<uint8_t>(driver.currentBank + 1)); }

uint32_t LineOffset(uint16_t y) { return static_cast<uint32_t>(y) * graphics.currentMode.lineBytes; }

// A run of n bytes from source (or zeros when source is null) at offset.
void ByteRun(uint32_t offset, uint32_t n, const uint8_t* source) {
  uint16_t w = EnterBank(offset);
  uint8_t* window = platform::video::PackedWindow();
  if (static_cast<uint32_t>(w) + n <= 0xFFFF) {
    if (source)
      std::memcpy(window + w, source, n);
    else
      std::memset(window + w, 0, n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    window[w] = source ? source[i] : 0;
    if (++w == 0) {
      NextBank();
      window = platform::video::PackedWindow();
    }
  }
}

// 4-byte pixels: three bytes each, the fourth left as it is.
void QuadRun(uint32_t offset, uint16_t count, const uint8_t* source) {
  uint16_t w = EnterBank(offset);
  uint8_t* window = platform::video::PackedWindow();
  for (uint16_t i = 0; i < count; ++i) {
    for (uint16_t k = 0; k < 3; ++k) window[static_cast<uint16_t>(w + k)] = source ? source[i * 3 + k] : 0;
    const uint16_t before = w;
    w = static_cast<uint16_t>(w + 4);
    if (w < before) {
      NextBank();
      window = platform::video::PackedWindow();
    }
  }
}

// 16 colours through the graphics controller in write mode 2: the latches are
// loaded by a read, the bit mask picks the pixel's bit in all four planes.
void PlanarRun(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source, bool selectBanks) {
  const uint32_t offset = LineOffset(y) + x / 8;
  uint16_t w = selectBanks ? EnterBank(offset) : static_cast<uint16_t>(offset);
  gc::Write(gc::kMode, 2);
  gc::Write(gc::kRotate, 0);
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  gc::Write(gc::kBitMask, mask);
  for (uint16_t i = 0; i < count; ++i) {
    platform::video::PlanarRead(w);
    platform::video::PlanarWrite(w, source ? source[i] : 0);
    mask = static_cast<uint8_t>(mask >> 1);
    if (mask == 0) {
      if (++w == 0 && selectBanks) NextBank();
      mask = 0x80;
    }
    // The index register still selects the bit mask.
    platform::OutByte(gc::kData, mask);
  }
  gc::Write(gc::kBitMask, 0xFF);
  gc::Write(gc::kMode, 0);
}

}  // namespace

void WriteRow8(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  ByteRun(LineOffset(y) + x, count, source);
}
void WriteRow16(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  ByteRun(LineOffset(y) + x * 2u, count * 2u, source);
}
void WriteRow24(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  ByteRun(LineOffset(y) + x * 3u, count * 3u, source);
}
void WriteRow32(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  QuadRun(LineOffset(y) + x * 4u, count, source);
}
void WriteRow4(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  PlanarRun(x, y, count, source, true);
}
void WriteRow4Direct(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source) {
  // The mouse driver cannot change the controller's registers in between on
  // this machine: nothing interrupts a run.
  PlanarRun(x, y, count, source, false);
}

void ClearRow8(uint16_t x, uint16_t y, uint16_t count) { ByteRun(LineOffset(y) + x, count, nullptr); }
void ClearRow16(uint16_t x, uint16_t y, uint16_t count) {
  ByteRun(LineOffset(y) + x * 2u, count * 2u, nullptr);
}
void ClearRow24(uint16_t x, uint16_t y, uint16_t count) {
  ByteRun(LineOffset(y) + x * 3u, count * 3u, nullptr);
}
void ClearRow32(uint16_t x, uint16_t y, uint16_t count) { QuadRun(LineOffset(y) + x * 4u, count, nullptr); }
void ClearRow4(uint16_t x, uint16_t y, uint16_t count) { PlanarRun(x, y, count, nullptr, true); }

void ClearScreen4(uint16_t screenHeight) {
  gc::Write(gc::kSetReset, 0);
  gc::Write(gc::kEnableSetReset, 0x0F);
  const uint32_t n = LineOffset(screenHeight);
  const uint32_t fullBanks = n >> 16;
  for (uint32_t bank = 0; bank < fullBanks; ++bank) {
    SelectBank(static_cast<uint8_t>(bank));
    for (uint32_t w = 0; w < 0x10000; ++w) platform::video::PlanarWrite(static_cast<uint16_t>(w), 0);
  }
  SelectBank(static_cast<uint8_t>(fullBanks));
  for (uint32_t w = 0; w < (n & 0xFFFF); ++w) platform::video::PlanarWrite(static_cast<uint16_t>(w), 0);
  gc::Write(gc::kEnableSetReset, 0);
}

}  // namespace viewer
