// The two variants of the interface set, installed by SelectUiPrims.
#pragma once

#include "viewer/display/ui_prims.h"

namespace viewer {

// 640x480, 16 colours in four planes, 80 bytes a row, all in one bank.
extern const UiPrims planarUiPrims;
// One byte per pixel through the 64 KB window of the current bank.
extern const UiPrims bankedUiPrims;

}  // namespace viewer
