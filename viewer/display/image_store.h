// The image store: every converted row of an image is kept in extended and
// expanded memory, reserved once at start-up, and the screen is a window
// onto it.
#pragma once

#include <cstdint>

namespace viewer {

struct ImageStore {
  uint16_t storeXmsKb = 0;  // 0: none
  uint16_t storeXmsHandle = 0;
  uint16_t storeEmsKb = 0;  // 16 per page; 0: none
  uint16_t storeEmsHandle = 0;
};
extern ImageStore imageStore;

// Reserves all the extended memory there is and up to 4095 pages of
// expanded memory (from version 4.0 on).
void ReserveStore();
void ReleaseStore();

}  // namespace viewer
