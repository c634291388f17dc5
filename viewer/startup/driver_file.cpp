// Driver files on this machine: the four leading entry words are kept; each
// points (as an offset in the driver's segment, the file lying at 100h) to an
// entry record naming its operation, and the header names the back end that
// carries the operations out. The layout is in data/README.
#include "viewer/startup/driver_file.h"

#include <cstring>

#include "common/file_names.h"
#include "common/text.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/environment.h"
#include "platform/dos/files.h"
#include "platform/video/card.h"
#include "platform/video/video_bios.h"
#include "viewer/startup/error_reports.h"

namespace viewer {

SvgaDriver driver;

namespace {

constexpr char kP = common::kPlaceholder;
constexpr uint32_t kFileOrigin = 0x100;
constexpr char kMagic[] = "LYVDRV\x1A";  // 7 bytes at file offset 8
constexpr size_t kMagicOffset = 8, kMagicLength = 7, kBackEndOffset = 15, kBackEndLength = 9;

void NoBankSwitch(uint8_t) {}
uint16_t NoEnterMode(uint16_t, uint16_t, uint16_t lineBytes) { return lineBytes; }
void NoLeaveMode(uint16_t, uint16_t) {}

// The VESA back end: the card's bank register and its mode information.
void VesaBankSwitch(uint8_t bank) { platform::video::SetBank(bank); }

uint16_t VesaEnterMode(uint16_t, uint16_t, uint16_t lineBytes) {
  // The card knows the real line length of the mode now set; a mode it
  // lacks left the screen as it was, and the configured length stays.
  const auto& mode = platform::video::CurrentMode();
  if (mode.model == platform::video::MemoryModel::kText) return lineBytes;
  return static_cast<uint16_t>(mode.lineBytes);
}

void VesaLeaveMode(uint16_t, uint16_t) {}

void VesaModeInfo(uint16_t ax, uint16_t bx, uint8_t* block) {
  if (ax != 0x4F02) return;  // standard BIOS modes have no VESA block
  platform::video::Registers r;
  r.ax = 0x4F01;
  r.cx = static_cast<uint16_t>(bx & 0x3FFF);
  r.block = block;
  platform::video::Int10(r);
}

struct BackEnd {
  std::string_view name;
  DriverBankSwitch bankSwitch;
  DriverEnterMode enterMode;
  DriverLeaveMode leaveMode;
  DriverModeInfo modeInfo;
};
constexpr BackEnd kBackEnds[] = {
    {"VESA", VesaBankSwitch, VesaEnterMode, VesaLeaveMode, VesaModeInfo},
};

uint16_t Word(const uint8_t* file, size_t offset) {
  return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

// True when entry word `index` points inside the file to the record `tag`.
bool EntryIs(const uint8_t* file, uint32_t size, int index, const char* tag) {
  const uint16_t entry = Word(file, static_cast<size_t>(index) * 2);
  if (entry < kFileOrigin || entry - kFileOrigin + 4 > size) return false;
  return std::memcmp(file + (entry - kFileOrigin), tag, 4) == 0;
}

// Binds the entries of a loaded file to its back end; false when the file is
// not a driver of this machine.
bool BindEntries(const uint8_t* file, uint32_t size) {
  if (size < kBackEndOffset + kBackEndLength || std::memcmp(file + kMagicOffset, kMagic, kMagicLength) != 0)
    return false;
  const char* nameStart = reinterpret_cast<const char*>(file + kBackEndOffset);
  const std::string_view name(nameStart, strnlen(nameStart, kBackEndLength));
  for (const BackEnd& backEnd : kBackEnds) {
    if (backEnd.name != name) continue;
    if (!EntryIs(file, size, 0, "BANK") || !EntryIs(file, size, 1, "ENTR") || !EntryIs(file, size, 2, "LEAV"))
      return false;
    const bool hasModeInfo = Word(file, 6) != 0;
    if (hasModeInfo && !EntryIs(file, size, 3, "INFO")) return false;
    driver.bankSwitch = backEnd.bankSwitch;
    driver.enterMode = backEnd.enterMode;
    driver.leaveMode = backEnd.leaveMode;
    driver.modeInfo = hasModeInfo ? backEnd.modeInfo : nullptr;
    return true;
  }
  return false;
}

}  // namespace

void InitDriver() {
  if (driver.driverBlock) platform::dos::FreeBytes(driver.driverBlock);
  driver = SvgaDriver{};
  driver.bankSwitch = NoBankSwitch;
  driver.enterMode = NoEnterMode;
  driver.leaveMode = NoLeaveMode;
}

void LoadDriverFile(std::string_view name, std::string_view cfgPath, int line) {
  using namespace platform::dos;
  const std::string fileName = common::DefaultExtension(name.substr(0, 12), "DRV");
  const std::string programDirectory = common::UpperCase(ProgramDirectory());
  const std::string candidates[] = {common::DirectoryOf(cfgPath) + fileName, programDirectory + "DRV\\" + fileName,
                                    programDirectory + fileName};
  std::string path = candidates[2];
  for (const std::string& candidate : candidates) {
    if (common::FileExists(candidate)) {
      path = candidate;
      break;
    }
  }
  auto fail = [&](const char* before, const char* after) {
    LineError(cfgPath, line, std::string(before) + kP + after, path);
  };

  Handle handle = 0;
  if (Open(path, OpenMode::kRead, handle) != kOk) fail("Driver file not found (\"", "\").");
  uint32_t size = 0;
  if (FileSize(handle, size) != kOk) {
    Close(handle);
    fail("Error reading driver file \"", "\".");
  }
  if (size > kMaxDriverBytes) {
    Close(handle);
    fail("Driver file too large (\"", "\").");
  }
  if (LargestFreeBytes() < size) {
    Close(handle);
    fail("Not enough memory for driver file \"", "\".");
  }
  if (driver.driverBlock) FreeBytes(driver.driverBlock);
  // Blocks of the arena start on a paragraph, so the file lies at 100h of its
  // own segment with the mode-information area in front of it.
  driver.driverBlock = static_cast<uint8_t*>(AllocateBytes(size + 271));
  if (!driver.driverBlock) {
    Close(handle);
    fail("Not enough memory for driver file \"", "\".");
  }
  driver.modeInfoBlock = driver.driverBlock;
  uint8_t* file = driver.driverBlock + kFileOrigin;
  uint32_t done = 0;
  const bool readOk = Read(handle, file, size, done) == kOk && done == size;
  Close(handle);
  if (!readOk || !BindEntries(file, size)) fail("Error reading driver file \"", "\".");
  driver.path = path;
}

}  // namespace viewer
