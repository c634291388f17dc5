// The input buffer is refilled only when every byte in it was taken, so each
// refill reads a whole buffer from the file's current position; a refill that
// brings nothing is the end of the data.
#include "viewer/decoders/run_input.h"

#include <algorithm>
#include <cstring>

namespace viewer {

bool InputAvailable() {
  ImageInput& in = imageInput;
  if (in.inputBuffer == nullptr) return false;
  if (in.inputPos < in.inputFill) return true;
  RefillInput();
  return in.inputPos < in.inputFill;
}

uint32_t TakeInputBytes(uint8_t* destination, uint32_t count) {
  ImageInput& in = imageInput;
  uint32_t done = 0;
  while (done < count && InputAvailable()) {
    const uint32_t part = std::min(count - done, in.inputFill - in.inputPos);
    std::memcpy(destination + done, in.inputBuffer + in.inputPos, part);
    in.inputPos += part;
    done += part;
  }
  return done;
}

uint32_t SkipInputBytes(uint32_t count) {
  ImageInput& in = imageInput;
  uint32_t done = 0;
  while (done < count && InputAvailable()) {
    const uint32_t part = std::min(count - done, in.inputFill - in.inputPos);
    in.inputPos += part;
    done += part;
  }
  return done;
}

}  // namespace viewer
