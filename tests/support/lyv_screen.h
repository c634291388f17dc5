// Running lyv headless with a script of keys and reading its screen back
// from the snapshots the script takes (SNAP), for the end-to-end tests of
// the interface screens.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "viewer/display/ui_font.h"

namespace testing_support {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline uint8_t Widen(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
// Colour n of the 16-colour interface: grey level n.
inline Rgb Grey(int n) { return {Widen(uint8_t(4 * n)), Widen(uint8_t(4 * n)), Widen(uint8_t(4 * n))}; }
inline Rgb Dac(uint8_t r, uint8_t g, uint8_t b) { return {Widen(r), Widen(g), Widen(b)}; }

struct Snapshot {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // The text in the interface font at (x, y): every glyph bit in colour,
  // every other pixel of its cells in some other colour.
  bool TextAt(int x, int y, std::string_view text, Rgb colour) const {
    for (size_t c = 0; c < text.size(); ++c) {
      const uint8_t* glyph = &viewer::uiFont[static_cast<uint8_t>(text[c]) * viewer::kUiFontHeight];
      for (int row = 0; row < viewer::kUiFontHeight; ++row)
        for (int bit = 0; bit < 8; ++bit) {
          const bool set = (glyph[row] & (0x80 >> bit)) != 0;
          if ((At(x + int(8 * c) + bit, y + row) == colour) != set) return false;
        }
    }
    return true;
  }
};

// lyv over drive C = dir, no mouse unless a test erases LYV_MOUSE; the
// options files are only those the arguments name (/I- first).
class ScriptedLyv : public ::testing::Test {
 protected:
  TempDir dir;
  TempDir shots;
  std::map<std::string, std::string> env{{"LYV_DRIVES", "C=" + dir.path()}, {"LYV_MOUSE", "0"}};
  std::vector<std::string> firstArguments{"/I-"};

  // Runs lyv with the script; SNAP tokens written as "SNAP" are given a file
  // of their own, read back in order.
  RunResult Run(std::vector<std::string> arguments, std::string script, std::vector<Snapshot>* snapshots = nullptr) {
    int count = 0;
    size_t at = 0;
    while ((at = script.find("SNAP", at)) != std::string::npos) {
      const std::string file = shots / ("s" + std::to_string(count++) + ".png");
      script.replace(at, 4, "SNAP:" + file);
      at += 5 + file.size();
    }
    env["LYV_INPUT"] = script;
    arguments.insert(arguments.begin(), firstArguments.begin(), firstArguments.end());
    RunResult result = RunLyv(arguments, env);
    if (snapshots) {
      for (int i = 0; i < count; ++i) {
        Snapshot shot;
        EXPECT_TRUE(ReadPngRgb(shots / ("s" + std::to_string(i) + ".png"), shot.width, shot.height, shot.rgb))
            << "snapshot " << i;
        snapshots->push_back(std::move(shot));
      }
    }
    return result;
  }
  void UseIni(const std::string& lines) { WriteHostFile(dir / "MY.INI", lines); }
};

}  // namespace testing_support
