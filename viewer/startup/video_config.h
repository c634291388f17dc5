// The video configuration: the table of the card's modes, read from the
// configuration file named by cfgFileName.
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

inline constexpr int kMaxVideoModes = 40;

struct VideoMode {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t colourClass = 0;  // 1 16, 2 256 grey, 3 256, 4 32K, 5 64K, 6 16M colours
  uint16_t lineBytes = 0;
  uint16_t biosAx = 0;
  uint16_t biosBx = 0;
  uint16_t modeFlags = 0;
};

struct VideoConfiguration {
  std::array<VideoMode, kMaxVideoModes> videoModeTable{};
  int16_t lastModeIndex = -1;  // -1: no mode defined
};
extern VideoConfiguration videoConfiguration;

// Reads the configuration file; with /L prints the mode list and ends the
// program with exit code 0.
void ReadVideoConfiguration();

}  // namespace viewer
