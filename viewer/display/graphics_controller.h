// The VGA graphics controller of the 16-colour planar modes: its index and
// data ports and the registers the drawing routines program.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace viewer::gc {

inline constexpr uint16_t kIndex = 0x3CE, kData = 0x3CF;
inline constexpr uint8_t kSetReset = 0, kEnableSetReset = 1, kRotate = 3, kReadMap = 4, kMode = 5, kBitMask = 8;

inline void Write(uint8_t index, uint8_t value) {
  platform::OutByte(kIndex, index);
  platform::OutByte(kData, value);
}

}  // namespace viewer::gc
