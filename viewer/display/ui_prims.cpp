// The interface set in use, the colour roles that go with it and the
// 256-colour interface palette. Both interfaces start from the 16 greys of
// the colour stage (entry i = 4i), so a colour number below 16 is the same
// grey in either.
#include "viewer/display/ui_prims.h"

#include "viewer/decoders/image_info.h"
#include "viewer/display/ui_prim_sets.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

UiPrims uiPrims = planarUiPrims;
UiColours uiColours;

namespace {

struct UiPrimsState {
  bool use256 = false;
};
UiPrimsState uiPrimsState;

// listName, listInfo, taggedBack, markerName, markerInfo, markerBar,
// labelText, pathText, pathShadow, hotLetter, switchValue, optionOn,
// optionOff, modeLine, memoryLine, hintLine. The 256-colour interface draws
// no tagged bar.
constexpr UiColours kColours256 = {80, 81, 0, 84, 85, 80, 75, 80, 81, 79, 76, 80, 82, 29, 29, 29};
constexpr UiColours kColours16 = {11, 8, 6, 0, 3, 11, 8, 11, 5, 11, 11, 13, 9, 11, 11, 11};

// The fixed colours after the four ramps.
constexpr uint8_t kFixedColours[8][3] = {{8, 48, 8},  {5, 32, 5}, {56, 10, 8}, {40, 8, 8},
                                          {0, 0, 0},   {0, 20, 0}, {0, 0, 0},   {24, 0, 0}};
constexpr int kUiPaletteEntries = 88;

void SetEntry(int index, int red, int green, int blue) {
  uint8_t* entry = &imageInfo.palette[static_cast<size_t>(index) * 3];
  entry[0] = static_cast<uint8_t>(red);
  entry[1] = static_cast<uint8_t>(green);
  entry[2] = static_cast<uint8_t>(blue);
}

}  // namespace

void SelectUiPrims(bool use256) {
  uiPrimsState.use256 = use256;
  uiPrims = use256 ? bankedUiPrims : planarUiPrims;
  uiColours = use256 ? kColours256 : kColours16;
}

bool UiPrims256() { return uiPrimsState.use256; }

uint8_t RampColour(uint8_t ramp, uint8_t level) {
  return uiPrimsState.use256 ? static_cast<uint8_t>(ramp + level) : level;
}

void SetUiPalette() {
  for (int i = 0; i < 16; ++i) {
    SetEntry(16 + i, 4 * i, 3 * i, 0);   // brown-orange
    SetEntry(32 + i, 4 * i, 0, 4 * i);   // magenta
    SetEntry(48 + i, 4 * i, i, i);       // red-brown
    SetEntry(64 + i, i, 4 * i, 4 * i);   // cyan
  }
  for (int i = 0; i < 8; ++i) SetEntry(80 + i, kFixedColours[i][0], kFixedColours[i][1], kFixedColours[i][2]);
  output.displayColours = kUiPaletteEntries;
}

}  // namespace viewer
