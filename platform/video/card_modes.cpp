// The modes of the card and the palettes its mode set loads.
//
// Standard modes keep their BIOS numbers; the VESA modes use the numbers of
// the VESA standard where it has one (100h-107h, 110h-11Bh) and numbers of
// the card's own from 120h for the rest (1600x1200 and the 4-byte truecolor
// modes). A mode exists on a given card when one screen fits in its memory.
#include "platform/video/card_modes.h"

#include <cstddef>

namespace platform::video {
namespace {

ModeState Planar(uint16_t number, uint16_t width, uint16_t height) {
  return ModeState{number, MemoryModel::kPlanar, width, height, 4, static_cast<uint32_t>(width / 8)};
}

ModeState Packed(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  const uint32_t bytesPerPixel = (bits + 7u) / 8u;
  return ModeState{number, MemoryModel::kPacked, width, height, bits, width * bytesPerPixel};
}

std::vector<ModeState> BuildModes() {
  std::vector<ModeState> modes = {
      ModeState{0x03, MemoryModel::kText, 640, 400, 4, 160},
      Planar(0x0D, 320, 200),
      Planar(0x12, 640, 480),
      Packed(0x13, 320, 200, 8),
      Packed(0x100, 640, 400, 8),
  };
  struct Size {
    uint16_t width, height;
    uint16_t planar, eight, fifteen, sixteen, twentyFour;  // 0: the card's own number
  };
  const Size sizes[] = {
      {640, 480, 0, 0x101, 0x110, 0x111, 0x112},
      {800, 600, 0x102, 0x103, 0x113, 0x114, 0x115},
      {1024, 768, 0x104, 0x105, 0x116, 0x117, 0x118},
      {1280, 1024, 0x106, 0x107, 0x119, 0x11A, 0x11B},
      {1600, 1200, kMode1600x1200x4, 0x121, 0x122, 0x123, 0x124},
  };
  uint16_t fourByte = kMode640x480x32;
  for (const Size& size : sizes) {
    // 640x480 in 16 colours is the standard mode 12h.
    if (size.planar != 0) modes.push_back(Planar(size.planar, size.width, size.height));
    modes.push_back(Packed(size.eight, size.width, size.height, 8));
    modes.push_back(Packed(size.fifteen, size.width, size.height, 15));
    modes.push_back(Packed(size.sixteen, size.width, size.height, 16));
    modes.push_back(Packed(size.twentyFour, size.width, size.height, 24));
    modes.push_back(Packed(fourByte++, size.width, size.height, 32));
  }
  return modes;
}

// One hue ring of the default 256-colour palette: 24 steps around the
// colour wheel from blue through magenta, red, yellow, green and cyan, each
// component between low and high.
void HueRing(std::array<Rgb6, 256>& dac, size_t first, int low, int high) {
  for (int step = 0; step < 24; ++step) {
    const int segment = step / 4;
    const int ramp = low + ((high - low) * (step % 4) + 2) / 4;
    const int fall = high + low - ramp;
    int r = 0, g = 0, b = 0;
    switch (segment) {
      case 0: r = ramp, g = low, b = high; break;
      case 1: r = high, g = low, b = fall; break;
      case 2: r = high, g = ramp, b = low; break;
      case 3: r = fall, g = high, b = low; break;
      case 4: r = low, g = high, b = ramp; break;
      default: r = low, g = fall, b = high; break;
    }
    dac[first + static_cast<size_t>(step)] =
        Rgb6{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
  }
}

}  // namespace

const std::vector<ModeState>& CardModes() {
  static const std::vector<ModeState> modes = BuildModes();
  return modes;
}

const ModeState* FindCardMode(uint16_t number) {
  for (const ModeState& mode : CardModes())
    if (mode.number == number) return &mode;
  return nullptr;
}

bool ModeFits(const ModeState& mode) {
  if (mode.model == MemoryModel::kText) return true;
  const uint64_t screenBytes = uint64_t{mode.height} * mode.lineBytes;
  const uint64_t available = mode.model == MemoryModel::kPlanar ? VideoMemoryBytes() / 4 : VideoMemoryBytes();
  return screenBytes <= available;
}

std::array<uint8_t, 16> DefaultAttributePalette() {
  return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
}

std::array<Rgb6, 256> DefaultDac(bool eightBit) {
  std::array<Rgb6, 256> dac{};
  // The 16 text colours, with brown in place of dark yellow.
  for (int i = 0; i < 16; ++i) {
    const int bright = (i & 8) ? 21 : 0;
    const int r = ((i >> 2) & 1) * 42 + bright;
    const int g = (i == 6) ? 21 : ((i >> 1) & 1) * 42 + bright;
    const int b = (i & 1) * 42 + bright;
    dac[static_cast<size_t>(i)] = Rgb6{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
  }
  for (int i = 0; i < 16; ++i) {
    const auto level = static_cast<uint8_t>((i * 63 + 7) / 15);
    dac[static_cast<size_t>(16 + i)] = Rgb6{level, level, level};
  }
  // Nine rings: three brightnesses, each saturated, pale and paler.
  size_t next = 32;
  for (int high : {63, 28, 16})
    for (int lowPercent : {0, 45, 70}) {
      HueRing(dac, next, high * lowPercent / 100, high);
      next += 24;
    }
  if (eightBit) return dac;
  // The EGA's 64 colours: bits 0-2 add two thirds of blue, green and red,
  // bits 3-5 one third.
  for (int i = 0; i < 64; ++i) {
    const int r = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
    const int g = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
    const int b = (i & 1) * 42 + ((i >> 3) & 1) * 21;
    dac[static_cast<size_t>(i)] = Rgb6{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
  }
  return dac;
}

}  // namespace platform::video
