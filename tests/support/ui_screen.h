// The 640x480 interface screens on the card for tests of the interface set:
// the mode set through the BIOS, the driver's bank switch recorded, the
// interface set installed, and the screen read pixel by pixel (one byte per
// pixel, or the four planes put together).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/video/card.h"
#include "platform/video/video_bios.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/driver_file.h"

namespace testing_support {

// The banks the driver was asked for, in order.
inline std::vector<int> uiBankSwitches;

inline void RecordUiBank(uint8_t bank) {
  uiBankSwitches.push_back(bank);
  platform::video::SetBank(bank);
}

inline constexpr uint16_t kUiWidth = 640, kUiHeight = 480;

// The interface mode of 256 or 16 colours, as EnterUiMode leaves it, without
// the options and configuration around it.
inline void SetUiScreen(bool use256) {
  namespace video = platform::video;
  video::Registers r;
  r.ax = use256 ? 0x4F02 : 0x0012;
  r.bx = use256 ? 0x101 : 0;
  video::Int10(r);
  viewer::InitDriver();
  viewer::driver.bankSwitch = RecordUiBank;
  viewer::SwitchBank(0);
  uiBankSwitches.clear();
  viewer::graphics.currentMode = viewer::VideoMode{kUiWidth, kUiHeight, static_cast<uint16_t>(use256 ? 3 : 1),
                                                   static_cast<uint16_t>(use256 ? 640 : 80), r.ax, r.bx, 0};
  viewer::graphics.screenWidth = kUiWidth;
  viewer::graphics.screenHeight = kUiHeight;
  viewer::graphics.writeRow = use256 ? viewer::WriteRow8 : viewer::WriteRow4Direct;
  viewer::graphics.clearRow = use256 ? viewer::ClearRow8 : viewer::ClearRow4;
  viewer::SelectUiPrims(use256);
}

inline bool UiPlanar() { return platform::video::CurrentMode().model == platform::video::MemoryModel::kPlanar; }

inline int UiPixel(uint32_t x, uint32_t y) {
  if (!UiPlanar()) return platform::video::VideoMemory()[y * kUiWidth + x];
  int value = 0;
  for (int plane = 0; plane < 4; ++plane)
    if (platform::video::PlaneByte(plane, y * 80 + x / 8) & (0x80 >> (x & 7))) value |= 1 << plane;
  return value;
}

inline void SetUiPixel(uint32_t x, uint32_t y, int value) {
  if (!UiPlanar()) {
    platform::video::VideoMemory()[y * kUiWidth + x] = static_cast<uint8_t>(value);
    return;
  }
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  for (int plane = 0; plane < 4; ++plane) {
    const uint32_t offset = y * 80 + x / 8;
    const uint8_t old = platform::video::PlaneByte(plane, offset);
    platform::video::SetPlaneByte(plane, offset,
                                  static_cast<uint8_t>((value >> plane & 1) ? old | bit : old & ~bit));
  }
}

// Every pixel, row by row.
inline std::vector<uint8_t> UiScreen() {
  std::vector<uint8_t> pixels(size_t{kUiWidth} * kUiHeight);
  if (!UiPlanar()) {
    const uint8_t* memory = platform::video::VideoMemory();
    pixels.assign(memory, memory + pixels.size());
    return pixels;
  }
  for (uint32_t offset = 0; offset < 80u * kUiHeight; ++offset) {
    uint8_t planes[4];
    for (int plane = 0; plane < 4; ++plane) planes[plane] = platform::video::PlaneByte(plane, offset);
    for (int bit = 0; bit < 8; ++bit) {
      int value = 0;
      for (int plane = 0; plane < 4; ++plane)
        if (planes[plane] & (0x80 >> bit)) value |= 1 << plane;
      pixels[offset * 8 + static_cast<uint32_t>(bit)] = static_cast<uint8_t>(value);
    }
  }
  return pixels;
}

// A screen of many colours (below 16, so both interfaces hold them), so that
// a pixel drawn or left shows.
inline void FillUiScreen() {
  std::vector<uint8_t> pixels(size_t{kUiWidth} * kUiHeight);
  for (uint32_t y = 0; y < kUiHeight; ++y)
    for (uint32_t x = 0; x < kUiWidth; ++x) pixels[y * kUiWidth + x] = static_cast<uint8_t>((x * 7 + y * 3) % 13 + 1);
  if (!UiPlanar()) {
    std::copy(pixels.begin(), pixels.end(), platform::video::VideoMemory());
    return;
  }
  for (uint32_t offset = 0; offset < 80u * kUiHeight; ++offset)
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (pixels[offset * 8 + static_cast<uint32_t>(bit)] >> plane & 1) byte = static_cast<uint8_t>(byte | 0x80 >> bit);
      platform::video::SetPlaneByte(plane, offset, byte);
    }
}

}  // namespace testing_support
