// The Super-VGA driver: a file whose four leading words are the entry offsets
// of bank switch, enter mode, leave mode and (optional) mode information. On
// this machine the card's back end takes the place of the driver's machine
// code; the file names the back end it binds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr uint32_t kMaxDriverBytes = 65257;

using DriverBankSwitch = void (*)(uint8_t bank);
// Returns the line length in bytes to use from now on.
using DriverEnterMode = uint16_t (*)(uint16_t ax, uint16_t bx, uint16_t lineBytes);
using DriverLeaveMode = void (*)(uint16_t ax, uint16_t bx);
// Fills the 256-byte mode-information block.
using DriverModeInfo = void (*)(uint16_t ax, uint16_t bx, uint8_t* block);

struct SvgaDriver {
  DriverBankSwitch bankSwitch = nullptr;
  DriverEnterMode enterMode = nullptr;
  DriverLeaveMode leaveMode = nullptr;
  DriverModeInfo modeInfo = nullptr;  // nullptr: the driver has none
  uint8_t* driverBlock = nullptr;     // file size + 271 bytes, paragraph aligned
  uint8_t* modeInfoBlock = nullptr;   // the 256 bytes before the file
  uint8_t currentBank = 0;
  std::string path;                   // the file loaded
};
extern SvgaDriver driver;

void InitDriver();
// Finds and loads the driver named on the driver line (line number line of
// the configuration file cfgPath); every failure is reported against that line.
void LoadDriverFile(std::string_view name, std::string_view cfgPath, int line);

// Selects a bank through the driver when it differs from currentBank.
inline void SelectBank(uint8_t bank) {
  if (bank != driver.currentBank) {
    driver.currentBank = bank;
    driver.bankSwitch(bank);
  }
}
// Selects a bank through the driver unconditionally.
inline void SwitchBank(uint8_t bank) {
  driver.currentBank = bank;
  driver.bankSwitch(bank);
}

}  // namespace viewer
