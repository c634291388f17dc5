// The video configuration file (LYV.CFG): the driver to load, the byte order
// of truecolor pixels and the card's modes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace viewer {

inline constexpr int kMaxVideoModes = 40;

struct VideoMode {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t colourClass = 0;  // 1 16, 2 and 3 256, 4 32K, 5 64K, 6 16M colours
  uint16_t lineBytes = 0;
  uint16_t biosAx = 0;
  uint16_t biosBx = 0;
  uint16_t modeFlags = 0;  // option letters C 1, M 2, H 4, R 8, 3 10h, 4 20h
};

struct VideoConfiguration {
  std::array<VideoMode, kMaxVideoModes> videoModeTable{};
  int16_t lastModeIndex = -1;  // -1: no mode read
  bool byteOrderBgr = true;
  std::string path;  // the file read
  // The interface modes: 640x480 with 16 and 256 colours, and the 640x400
  // mode for the text window; -1 where the table has none.
  int16_t uiMode16 = -1, uiMode256 = -1, textWindowMode = -1;
  int16_t uiMode = -1;  // the one in use
};
extern VideoConfiguration videoConfiguration;

// Locates, reads and checks the file, loads its driver, finds the interface
// modes and, with /L, prints the mode list and ends the program.
void ReadVideoConfiguration();
// Reads one file (errors end the program); for tests and the reader above.
void ReadVideoConfigFile(const std::string& path, const std::string& nameForMessages);
// Chooses the interface modes; runs again when INTERFACE_256_COLORS changes.
void FindUiModes();
// "16 colors" .. "16M colors"; "" for a class outside 1 .. 6.
const char* ColourClassName(uint16_t colourClass);
// "Mode # 2:  640x 480 16 colors"
std::string ModeListLine(int index);

}  // namespace viewer
