// The display palette the output stage prepares (imageInfo.palette, 8-bit
// from the decoders, 6-bit once meant for the display), the grey rules, the
// three colours the interface draws with over an image, and the loading of
// the palette into the card through the video BIOS.
#include "viewer/output/display_palette.h"

#include <algorithm>
#include <cstdlib>

#include "platform/video/video_bios.h"
#include "viewer/decoders/image_info.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

InterfaceColours interfaceColours;
std::array<uint8_t, 256> greyOfIndex{};

namespace {

// Number of image palette entries in use, never more than the table holds.
int UsedEntries() { return std::min<int>(imageInfo.colourCode, 256); }

void SetEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* entry = &imageInfo.palette[static_cast<size_t>(index) * 3];
  entry[0] = red;
  entry[1] = green;
  entry[2] = blue;
}

}  // namespace

uint8_t GreyOf(int index) {
  const uint8_t* entry = &imageInfo.palette[static_cast<size_t>(index & 0xFF) * 3];
  return static_cast<uint8_t>((30 * entry[0] + 59 * entry[1] + 11 * entry[2]) / 100);
}

void MakeGreyPalette() {
  for (int i = 0; i < UsedEntries(); ++i) {
    const uint8_t g = GreyOf(i);
    SetEntry(i, g, g, g);
  }
}

void MakeGreyIndex() {
  for (int i = UsedEntries() - 1; i >= 0; --i) greyOfIndex[static_cast<size_t>(i)] = GreyOf(i);
}

void Grey16Palette() {
  for (int i = 0; i < 16; ++i) {
    const auto g = static_cast<uint8_t>(4 * i);
    SetEntry(i, g, g, g);
  }
  output.displayColours = 16;
  interfaceColours = InterfaceColours{15, 15, 0};
}

void GreyRampPalette() {
  for (int i = 0; i < 256; ++i) {
    const auto g = static_cast<uint8_t>(i / 4);
    SetEntry(i, g, g, g);
  }
  output.displayColours = 256;
  interfaceColours = InterfaceColours{255, 255, 0};
}

void PaletteTo6Bit() {
  for (int i = 0; i < UsedEntries() * 3; ++i) imageInfo.palette[static_cast<size_t>(i)] /= 4;
}

void ChooseTextColours() {
  const int n = output.displayColours;
  if (n > 256) {
    const uint32_t white = n == 271 ? 0x7FFFu : n == 272 ? 0xFFFFu : 0xFFFFFFu;
    interfaceColours = InterfaceColours{white, white, 0};
    return;
  }
  const int g0 = GreyOf(0);
  const int colourCode = imageInfo.colourCode;
  if (colourCode < 256 && colourCode < n) {
    // The image leaves entries free: the last one becomes the text colour,
    // black over a bright background, white over a dark one (32 is the middle
    // of the 6-bit scale).
    interfaceColours.drawColour = static_cast<uint32_t>(n - 1);
    const uint8_t v = g0 >= 32 ? 0 : 63;
    SetEntry(n - 1, v, v, v);
  } else {
    int best = 1;
    int bestDifference = std::abs(GreyOf(1) - g0);
    for (int i = 2; i < n; ++i) {
      const int difference = std::abs(GreyOf(i) - g0);
      if (difference > bestDifference) {
        best = i;
        bestDifference = difference;
      }
    }
    interfaceColours.drawColour = static_cast<uint32_t>(best);
  }
  interfaceColours.markColour = 0;
  interfaceColours.backColour = 0;
  int brightest = g0, darkest = g0;
  for (int i = 1; i < n; ++i) {
    const int g = GreyOf(i);
    if (g > brightest) {
      interfaceColours.markColour = static_cast<uint32_t>(i);
      brightest = g;
    } else if (g < darkest) {
      interfaceColours.backColour = static_cast<uint32_t>(i);
      darkest = g;
    }
  }
}

void EnsureTextColours() {
  if (interfaceColours.drawColour == 0) ChooseTextColours();
}

void LoadDisplayPalette() {
  EnsureTextColours();
  if (output.displayColours > 256) return;
  // Identity attribute registers, so that a 16-colour pixel value n reaches
  // DAC register n as a 256-colour index does.
  for (int n = 15; n >= 0; --n) {
    platform::video::Registers r;
    r.ax = 0x1000;
    r.bx = static_cast<uint16_t>(n << 8 | n);
    platform::video::Int10(r);
  }
  platform::video::Registers r;
  r.ax = 0x1012;
  r.bx = 0;
  r.cx = output.displayColours;
  r.block = imageInfo.palette.data();
  platform::video::Int10(r);
}

}  // namespace viewer
