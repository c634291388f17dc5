// Reading the interface screen back for the directory screen's tests: the
// picture the card shows (or a snapshot of it), and checks that a text of the
// interface font stands at a position in a palette colour.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video/card.h"
#include "platform/video/scanout.h"
#include "support/test_support.h"
#include "viewer/display/graphics.h"
#include "viewer/display/ui_font.h"
#include "viewer/output/display_palette.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/video_config.h"

namespace viewer::screen_test {

using Rgb = std::array<uint8_t, 3>;

// The 640x480 interface modes of the configuration and the driver they need;
// the modes table also holds the long mode the status line may show.
inline void InstallInterfaceModes(const testing_support::TempDir& dir, const testing_support::VirtualPc& pc,
                                  bool use256) {
  testing_support::WriteHostFile(dir / "VESA.DRV",
                                 testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/data/VESA.DRV"));
  testing_support::WriteHostFile(dir / "LYV.CFG",
                                 "VESA BGR\n640 480 16 80 $12 0\n640 480 256 640 $4f02 $101\n"
                                 "1024 768 16M 3072 $4f02 $118\n");
  const auto read = testing_support::RunUntilHalt([] { ReadVideoConfigFile("C:\\LYV.CFG", "LYV.CFG"); });
  ASSERT_FALSE(read.halted) << pc.console;
  options.INTERFACE_256_COLORS = use256;
  FindUiModes();
}

// The palette loader as the program driver installs it, for one test.
struct PaletteLoaderInstalled {
  PaletteLoaderInstalled() { graphicsHooks.loadPalette = LoadDisplayPalette; }
  ~PaletteLoaderInstalled() { graphicsHooks.loadPalette = nullptr; }
};

// The colour a palette index shows as: in the 16-colour interface its grey
// level, in the 256-colour one the DAC entry the interface palette loaded.
inline Rgb ShownColour(uint8_t index) {
  namespace video = platform::video;
  auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  if (video::CurrentMode().model == video::MemoryModel::kPlanar) {
    const uint8_t grey = widen(static_cast<uint8_t>(4 * (index & 15)));
    return {grey, grey, grey};
  }
  const video::Rgb6 c = video::Dac()[index];
  return {widen(c.r), widen(c.g), widen(c.b)};
}

class Screen {
 public:
  Screen() { platform::video::Scanout(frame_, false); }
  explicit Screen(platform::video::Frame frame) : frame_(std::move(frame)) {}
  // A snapshot file of the card.
  static bool FromPng(const std::string& path, Screen& screen) {
    uint32_t w = 0, h = 0;
    if (!testing_support::ReadPngRgb(path, w, h, screen.frame_.rgb)) return false;
    screen.frame_.width = static_cast<int>(w);
    screen.frame_.height = static_cast<int>(h);
    return true;
  }

  Rgb At(int x, int y) const {
    const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(frame_.width) + static_cast<size_t>(x));
    return {frame_.rgb[i], frame_.rgb[i + 1], frame_.rgb[i + 2]};
  }
  bool Is(int x, int y, uint8_t index) const { return At(x, y) == ShownColour(index); }
  const platform::video::Frame& frame() const { return frame_; }
  bool operator==(const Screen& other) const { return frame_.rgb == other.frame_.rgb; }

  // The glyphs of text from (x, y): every 1 bit in colour; every 0 bit in
  // background, or (with a shadow) in the shadow colour where the shadow's
  // glyph one pixel up and left has a 1 bit. Returns the number of pixels
  // that differ (each reported once, up to a few).
  int TextDiffers(int x, int y, uint8_t colour, std::string_view text, uint8_t background = 0,
                  int shadow = -1) const {
    int wrong = 0;
    auto bit = [&](int px, int py) {
      const int i = (px - x) / 8, col = (px - x) % 8, row = py - y;
      if (px < x || py < y || i >= static_cast<int>(text.size()) || row >= kUiFontHeight) return false;
      const uint8_t glyph = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
      return ((uiFont[glyph * kUiFontHeight + row] << col) & 0x80) != 0;
    };
    const int width = 8 * static_cast<int>(text.size());
    for (int py = y; py < y + kUiFontHeight; ++py) {
      for (int px = x; px < x + width; ++px) {
        uint8_t expected = background;
        if (bit(px, py))
          expected = colour;
        else if (shadow >= 0 && bit(px - 1, py - 1))
          expected = static_cast<uint8_t>(shadow);
        if (!Is(px, py, expected)) {
          if (++wrong <= 3)
            ADD_FAILURE() << "text \"" << text << "\" at (" << x << ", " << y << "): pixel (" << px << ", " << py
                          << ") is not colour " << int(expected);
        }
      }
    }
    return wrong;
  }

 private:
  platform::video::Frame frame_;
};

}  // namespace viewer::screen_test
