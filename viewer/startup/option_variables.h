// The option variables: one program-wide variable per options-file key, named
// by its key, with the defaults that hold before any options file is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace viewer {

// Sort keys of SORT_ORDER; 80h added means descending.
enum SortKey : uint8_t { kSortNone = 0, kSortDir = 1, kSortName = 2, kSortExt = 3, kSortSize = 4, kSortDate = 5 };
inline constexpr uint8_t kSortDescending = 0x80;

// IMAGE_DESCRIPTION bits.
inline constexpr uint8_t kDescribeName = 0x01, kDescribeDir = 0x02, kDescribeExt = 0x04;
inline constexpr uint8_t kDescribeSize = 0x08, kDescribeType = 0x10, kDescribeDim = 0x20;

struct OptionVariables {
  bool READY_BEEP = true;
  bool ERROR_BEEP = true;
  bool WARN_BEEP = true;
  bool PREVIEW = false;
  bool FILE_INFO = true;
  bool FORCE_GREY = false;
  bool HICOLOR_DITHER = true;
  int16_t DEFAULT_MODE_HEIGHT = 200;
  uint8_t DEFAULT_MODE_COLORS = 1;  // a colour class
  bool AUTO_MODE = false;
  // Bit n allows colour class n.
  uint8_t AUTO_MODE_TRUECOLOR = 0x78;
  uint8_t AUTO_MODE_HICOLOR = 0x38;
  uint8_t AUTO_MODE_GREY = 0x0A;
  uint8_t AUTO_MODE_256COLOR = 0x08;
  uint8_t AUTO_MODE_16COLOR = 0x0A;
  uint16_t MENU_MOUSE_BUTTON_LEFT = 0;
  uint16_t MENU_MOUSE_BUTTON_MIDDLE = 0;
  uint16_t MENU_MOUSE_BUTTON_RIGHT = 0;
  uint16_t VIEW_MOUSE_BUTTON_LEFT = 0;
  uint16_t VIEW_MOUSE_BUTTON_MIDDLE = 0;
  uint16_t VIEW_MOUSE_BUTTON_RIGHT = 0;
  bool FOLLOW_MOUSE = false;
  bool USE_MOUSE = true;
  bool PAN_MOUSE = true;
  bool PAN_IMMEDIATELY = false;
  int16_t PAN_STEP_X = 8;  // pixels, or the negated percentage
  int16_t PAN_STEP_Y = 8;
  std::array<uint8_t, 5> SORT_ORDER{kSortDir, kSortName, 0, 0, 0};
  std::string FILE_FILTER = "*.*";
  int16_t fileFilterLast = 0;  // number of FILE_FILTER patterns minus one
  std::string FILE_EXCLUDE;
  int16_t fileExcludeLast = -1;
  bool VIEW_WHILE_LOADING = true;
  uint8_t IMAGE_DESCRIPTION = kDescribeName | kDescribeType;
  bool FIT_TO_SCREEN = false;
  bool INTERFACE_256_COLORS = false;
  bool CREATE_DESCRIPTIONS = true;
  bool DIRECTORY_VALIDATE = true;
  bool HIQUALITY_256_COLORS = true;
  bool MAGNIFYING_GLASS = false;
};

extern OptionVariables options;

void ResetOptionVariables();

}  // namespace viewer
