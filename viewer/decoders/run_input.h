// Byte-wise reading of run-length coded image data through the input buffer.
// Unlike ReadBytes, these never hand out stale bytes past the end of the
// file: they say how much was really there, so a run decoder can stop instead
// of looping over the same bytes.
#pragma once

#include <cstdint>

#include "viewer/decoders/image_input.h"

namespace viewer {

// Refills the input buffer when it is used up; false at the end of the data.
bool InputAvailable();

// The next byte of the data; false (value 0) at the end of the data.
inline bool TakeInputByte(uint8_t& value) {
  ImageInput& in = imageInput;
  if (in.inputPos >= in.inputFill && !InputAvailable()) {
    value = 0;
    return false;
  }
  value = in.inputBuffer[in.inputPos++];
  return true;
}

// Copies up to count bytes; returns how many there were (fewer only at the
// end of the data).
uint32_t TakeInputBytes(uint8_t* destination, uint32_t count);
// Skips up to count bytes; returns how many there were.
uint32_t SkipInputBytes(uint32_t count);

}  // namespace viewer
