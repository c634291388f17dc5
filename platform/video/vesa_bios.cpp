// The VESA BIOS extension: controller and mode information from the current
// description, the mode set of the card's VESA modes, and the small video
// BIOS area at C000h that holds the OEM text and the mode list the
// controller information points to.
//
// Mode information follows the VESA ModeInfoBlock. Its granularity goes to
// offset 4 and again to offset 6 (where the block has the window size): the
// window is 64 KB on this card, and a probe that takes offset 6 for the
// granularity then sees the value the description gives.
#include "platform/video/vesa_bios.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/dos/conventional_memory.h"
#include "platform/video/card.h"
#include "platform/video/card_modes.h"
#include "platform/video/text_screen.h"

namespace platform::video {
namespace {

// Answers the VESA calls from one shared description and a small memory image built from it.
// SetVesaDescription stores the description and rebuilds the image; ControllerInfo then hands out
// far pointers into that image, which ResolveFarPointer turns into host addresses. VesaService
// picks the handler by AL, and the handlers give their result in AX. A mode's description informs
// the program, but the mode set itself goes through the card's own mode table.
constexpr uint16_t kSuccess = 0x004F;
constexpr uint16_t kFailed = 0x014F;
constexpr uint16_t kBiosSegment = 0xC000;
constexpr uint32_t kBiosLinear = uint32_t{kBiosSegment} * 16;
constexpr uint16_t kOemOffset = 0x0100;
// 255 characters from 0x100 end at 0x1FE, so the byte at 0x1FF stays zero and ends the text just
// before the mode list.
constexpr size_t kOemMaximum = 0xFF;  // characters, before the terminating zero
constexpr uint16_t kModeListOffset = 0x0200;
constexpr size_t kBiosAreaBytes = 0x2000;
// One word is held back for the end mark: 0x1E00 bytes are 3840 words, so at most 3839 modes.
constexpr size_t kModeListMaximum = (kBiosAreaBytes - kModeListOffset) / 2 - 1;
constexpr uint16_t kKeepMemory = 0x8000;
constexpr uint16_t kLinearWindow = 0x4000;

struct VesaState {
  VesaDescription description;
  std::array<uint8_t, kBiosAreaBytes> biosArea{};
};
VesaState vesa;

void PutWord(uint8_t* block, size_t offset, uint16_t value) {
  block[offset] = static_cast<uint8_t>(value & 0xFF);
  block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The offset comes first and the segment second, as a real-mode program loads a far pointer.
void PutFarPointer(uint8_t* block, size_t offset, uint16_t segment, uint16_t pointerOffset) {
  PutWord(block, offset, pointerOffset);
  PutWord(block, offset + 2, segment);
}

// The area at C000h: the ROM signature, the OEM text and the mode list.
void BuildBiosArea() {
  auto& area = vesa.biosArea;
  // Clearing first removes the rest of a longer earlier text or list and supplies the zero after
  // the OEM text.
  area.fill(0);
  area[0] = 0x55;
  area[1] = 0xAA;
  area[2] = static_cast<uint8_t>(kBiosAreaBytes / 512);
  const std::string& oem = vesa.description.oem;
  std::memcpy(area.data() + kOemOffset, oem.data(), std::min(oem.size(), kOemMaximum));
  size_t entry = 0;
  for (const VesaModeDescription& mode : vesa.description.modes) {
    if (entry == kModeListMaximum) break;
    PutWord(area.data(), kModeListOffset + 2 * entry++, mode.number);
  }
  PutWord(area.data(), kModeListOffset + 2 * entry, 0xFFFF);
}

// Attributes and granularity are not set here and keep the values VesaModeDescription starts with.
// Positions count bits from the low end of the pixel: in 5-6-5, red starts at 11, above 6 bits of
// green and 5 of blue.
VesaModeDescription Describe(const ModeState& mode) {
  VesaModeDescription d;
  d.number = mode.number;
  d.bytesPerLine = static_cast<uint16_t>(mode.lineBytes);
  d.width = mode.width;
  d.height = mode.height;
  d.bitsPerPixel = mode.bitsPerPixel;
  switch (mode.bitsPerPixel) {
    case 4: d.memoryModel = 3; break;
    case 8: d.memoryModel = 4; break;
    case 15:
      d.memoryModel = 6;
      d.redSize = d.greenSize = d.blueSize = 5;
      d.redPosition = 10, d.greenPosition = 5, d.bluePosition = 0;
      d.reservedSize = 1, d.reservedPosition = 15;
      break;
    case 16:
      d.memoryModel = 6;
      d.redSize = 5, d.greenSize = 6, d.blueSize = 5;
      d.redPosition = 11, d.greenPosition = 5, d.bluePosition = 0;
      break;
    default:  // 24 and 32: blue first in memory
      d.memoryModel = 6;
      d.redSize = d.greenSize = d.blueSize = 8;
      d.redPosition = 16, d.greenPosition = 8, d.bluePosition = 0;
      if (mode.bitsPerPixel == 32) d.reservedSize = 8, d.reservedPosition = 24;
      break;
  }
  return d;
}

// The first entry wins when a number occurs twice. The pointer leads into the current description
// and must not be kept across SetVesaDescription.
const VesaModeDescription* FindDescribed(uint16_t number) {
  for (const VesaModeDescription& mode : vesa.description.modes)
    if (mode.number == number) return &mode;
  return nullptr;
}

// The caller's block needs room for 512 bytes. A signature shorter than four characters is filled
// up with zeros from the memset.
void ControllerInfo(Registers& r) {
  if (!vesa.description.present || !r.block) return;  // AX stays: no extension
  uint8_t* block = r.block;
  std::memset(block, 0, 512);
  const std::string& signature = vesa.description.signature;
  std::memcpy(block, signature.data(), std::min<size_t>(signature.size(), 4));
  PutWord(block, 4, vesa.description.version);
  PutFarPointer(block, 6, kBiosSegment, kOemOffset);
  // Capabilities 0: a DAC of 6 bits, VGA compatible.
  PutFarPointer(block, 0x0E, kBiosSegment, kModeListOffset);
  // Memory is counted in units of 64 KB: 2 MB gives 32.
  PutWord(block, 0x12, static_cast<uint16_t>(std::min<uint32_t>(VideoMemoryBytes() / 65536, 0xFFFF)));
  r.ax = kSuccess;
}

// The mask drops the two top flag bits, so a number with them set finds the same mode. A mode that
// is described but not settable is still reported; only the mode set refuses it. A failure leaves
// the block untouched.
void ModeInfo(Registers& r) {
  const VesaModeDescription* d = vesa.description.present ? FindDescribed(r.cx & 0x3FFF) : nullptr;
  if (!d || !r.block) {
    r.ax = kFailed;
    return;
  }
  uint8_t* block = r.block;
  std::memset(block, 0, 256);
  PutWord(block, 0x00, d->attributes);
  block[0x02] = 0x07;  // window A: present, readable, writable
  PutWord(block, 0x04, d->granularityKb);
  PutWord(block, 0x06, d->granularityKb);
  PutWord(block, 0x08, 0xA000);
  PutWord(block, 0x10, d->bytesPerLine);
  PutWord(block, 0x12, d->width);
  PutWord(block, 0x14, d->height);
  block[0x16] = 8;
  block[0x17] = 16;
  block[0x18] = d->memoryModel == 3 ? 4 : 1;
  block[0x19] = d->bitsPerPixel;
  block[0x1A] = 1;
  block[0x1B] = d->memoryModel;
  const uint64_t screenBytes = uint64_t{d->height} * d->bytesPerLine;
  // A planar mode's line bytes count one plane, so only a quarter of the memory is available to
  // each.
  const uint64_t available = d->memoryModel == 3 ? VideoMemoryBytes() / 4 : VideoMemoryBytes();
  const uint64_t pages = screenBytes == 0 ? 1 : available / screenBytes;
  // The byte holds the pages beyond the first. With 2 MB and 1024x768 at 1024 bytes a line, two
  // whole screens fit and 1 is stored; the clamp keeps the result within 0..255.
  block[0x1D] = static_cast<uint8_t>(std::clamp<uint64_t>(pages, 1, 256) - 1);
  block[0x1E] = 1;
  block[0x1F] = d->redSize;
  block[0x20] = d->redPosition;
  block[0x21] = d->greenSize;
  block[0x22] = d->greenPosition;
  block[0x23] = d->blueSize;
  block[0x24] = d->bluePosition;
  block[0x25] = d->reservedSize;
  block[0x26] = d->reservedPosition;
  r.ax = kSuccess;
}

void SetVesaMode(Registers& r) {
  const uint16_t number = r.bx & 0x3FFF;
  // This comes before any mode change, so a refused request leaves the screen as it is.
  if (r.bx & kLinearWindow) {
    r.ax = kFailed;  // the card has only the banked window
    return;
  }
  if (number < 0x100) {
    if (FindCardMode(number) == nullptr) {
      r.ax = kFailed;
      return;
    }
    // The keep flag moves from bit 15 to bit 7, where BiosSetMode expects it: BX=8003h becomes
    // 83h.
    BiosSetMode(static_cast<uint8_t>(number | ((r.bx & kKeepMemory) ? 0x80 : 0)));
    r.ax = kSuccess;
    return;
  }
  const VesaModeDescription* described = FindDescribed(number);
  // The description can only veto: a mode it lacks still goes to SetMode, and a vetoed one never
  // reaches it.
  if ((described && !described->settable) || !SetMode(number, (r.bx & kKeepMemory) != 0)) {
    r.ax = kFailed;
    return;
  }
  // Only BiosSetMode resets rows and cursor itself, so this path has to do it after SetMode.
  SetTextRows(kTextRows);
  SetCursor(0, 0);
  r.ax = kSuccess;
}

}  // namespace

void VesaService(Registers& r) {
  switch (r.ax & 0xFF) {
    case 0x00: ControllerInfo(r); return;
    case 0x01: ModeInfo(r); return;
    case 0x02: SetVesaMode(r); return;
    case 0x03:
      r.bx = CurrentMode().number;
      r.ax = kSuccess;
      return;
    default: r.ax = kFailed; return;
  }
}

// Lists the card's graphics modes from 0x100 up whose screen fits the given memory, in the card's
// order. A planar 1600x1200 mode with 200 bytes a line needs 240000 bytes a plane and so fits 1
// MB, with 262144 a plane. The result takes effect only through SetVesaDescription.
VesaDescription DefaultVesaDescription(uint32_t videoMemoryBytes) {
  VesaDescription description;
  for (const ModeState& mode : CardModes()) {
    if (mode.number < 0x100 || mode.model == MemoryModel::kText) continue;
    const uint64_t screenBytes = uint64_t{mode.height} * mode.lineBytes;
    const uint64_t available = mode.model == MemoryModel::kPlanar ? videoMemoryBytes / 4 : videoMemoryBytes;
    if (screenBytes <= available) description.modes.push_back(Describe(mode));
  }
  return description;
}

// The description is stored first because BuildBiosArea reads it from there.
void SetVesaDescription(const VesaDescription& description) {
  vesa.description = description;
  BuildBiosArea();
}

const VesaDescription& CurrentVesaDescription() { return vesa.description; }

// The whole range must lie in one region, or the result is nullptr. C000:0200 gives linear C0200h,
// which is the mode list at offset 0x200 of the area.
const uint8_t* ResolveFarPointer(uint32_t farPointer, uint32_t length) {
  const uint32_t linear = (farPointer >> 16) * 16 + (farPointer & 0xFFFF);
  // The sum is taken in 64 bits so that a huge length cannot wrap round and pass the test.
  if (linear >= kBiosLinear && uint64_t{linear} + length <= kBiosLinear + kBiosAreaBytes)
    return vesa.biosArea.data() + (linear - kBiosLinear);
  if (dos::InArena(linear, length) && dos::ConventionalBase()) return dos::ConventionalBase() + linear;
  return nullptr;
}

}  // namespace platform::video
