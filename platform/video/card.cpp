// The Super-VGA card: video memory, the bank register, the planar path
// through the graphics controller, and the registers behind the card's ports.
//
// Video memory is one block of whole 64 KB banks. Packed modes see it
// linearly; planar modes see it as four planes of a quarter each, plane p
// starting at p * planeBytes. The window never reaches past the block: a bank
// beyond it shows a scratch area. The text memory at B800h is a block of its
// own, so a graphics mode never disturbs the cells a program left there.
//
// Ports taken: 3C0h/3C1h attribute controller (flip-flop reset by reading
// 3DAh), 3C4h/3C5h sequencer, 3C6h-3C9h DAC, 3CCh misc output (read),
// 3CEh/3CFh graphics controller, 3DAh input status. Everything else, the CRT
// controller included, is left to the port bus, which records it.
#include "platform/video/card.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/host.h"
#include "platform/ports.h"
#include "platform/video/card_modes.h"
#include "platform/video/video_bios.h"

namespace platform::video {
namespace {

constexpr uint32_t kBankBytes = 65536;
constexpr uint32_t kMinimumKb = 256;
constexpr uint32_t kMaximumKb = 16384;
constexpr uint16_t kBlankCell = 0x0720;

// Graphics controller register indices.
enum GraphicsRegister : uint8_t {
  kSetReset = 0,
  kEnableSetReset = 1,
  kColourCompare = 2,
  kDataRotate = 3,
  kReadMapSelect = 4,
  kGraphicsMode = 5,
  kMiscellaneous = 6,
  kColourDontCare = 7,
  kBitMask = 8,
};
constexpr uint8_t kMapMask = 2;  // sequencer
constexpr uint8_t kOverscanIndex = 0x11;

// Video memory as an anonymous mapping: the kernel hands out zeroed pages at
// their first touch, so a card of 8 MB costs nothing until a mode uses it,
// and clearing gives the touched pages back instead of writing 8 MB.
class VideoRam {
 public:
  VideoRam() = default;
  VideoRam(const VideoRam&) = delete;
  VideoRam& operator=(const VideoRam&) = delete;
  ~VideoRam() { Release(); }

  void Allocate(size_t bytes) {
    Release();
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
      // Without a mapping: an ordinary zeroed block.
      fallback_.assign(bytes, 0);
      bytes_ = fallback_.data();
    } else {
      bytes_ = static_cast<uint8_t*>(block);
      mapped_ = true;
    }
    size_ = bytes;
  }
  void Clear() {
    if (mapped_ && madvise(bytes_, size_, MADV_DONTNEED) == 0) return;
    std::memset(bytes_, 0, size_);
  }
  uint8_t* data() { return bytes_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t index) { return bytes_[index]; }

 private:
  void Release() {
    if (mapped_) munmap(bytes_, size_);
    fallback_.clear();
    bytes_ = nullptr;
    size_ = 0;
    mapped_ = false;
  }
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
  std::vector<uint8_t> fallback_;
};

struct CardState {
  VideoRam memory;  // whole banks
  uint32_t planeBytes = 0;
  std::array<uint8_t, 65536> scratch{};
  TextCells textMemory{};
  ModeState mode;
  uint8_t bank = 0;

  std::array<uint8_t, 9> graphics{};
  uint8_t graphicsIndex = 0;
  std::array<uint8_t, 5> sequencer{};
  uint8_t sequencerIndex = 0;
  std::array<uint8_t, 4> latches{};

  std::array<uint8_t, 16> attributePalette{};
  uint8_t overscan = 0;
  std::array<uint8_t, 0x15> attributeOther{};  // mode control and the rest
  uint8_t attributeIndex = 0;
  bool attributeFlipFlop = false;  // false: the next 3C0h write is an index
  uint8_t inputStatus = 0;

  std::array<Rgb6, 256> dac{};
  uint8_t dacWriteIndex = 0, dacReadIndex = 0;
  uint8_t dacWriteComponent = 0, dacReadComponent = 0;
  bool dacReading = false;
  uint8_t pelMask = 0xFF;
  uint8_t miscOutput = 0x63;  // bit 0: colour, CRT controller at 3D4h
};
CardState card;

void ResetRegisters() {
  card.graphics.fill(0);
  card.graphics[kMiscellaneous] = 0x05;
  card.graphics[kColourDontCare] = 0x0F;
  card.graphics[kBitMask] = 0xFF;
  card.graphicsIndex = 0;
  card.sequencer = {0x03, 0x01, 0x0F, 0x00, 0x06};
  card.sequencerIndex = 0;
  card.latches.fill(0);
  card.attributeFlipFlop = false;
  card.attributeIndex = 0;
  card.dacWriteIndex = card.dacReadIndex = 0;
  card.dacWriteComponent = card.dacReadComponent = 0;
  card.dacReading = false;
  card.pelMask = 0xFF;
  card.bank = 0;
}

// The planes' offset of a window offset; false beyond the planes.
bool PlaneOffset(uint16_t windowOffset, uint32_t& offset) {
  offset = uint32_t{card.bank} * kBankBytes + windowOffset;
  return offset < card.planeBytes;
}

uint8_t Rotate(uint8_t value) {
  const int count = card.graphics[kDataRotate] & 7;
  return count == 0 ? value : static_cast<uint8_t>(value >> count | value << (8 - count));
}

uint8_t Combine(uint8_t data, uint8_t latch) {
  switch ((card.graphics[kDataRotate] >> 3) & 3) {
    case 1: return data & latch;
    case 2: return data | latch;
    case 3: return data ^ latch;
    default: return data;
  }
}

uint8_t& Component(Rgb6& colour, uint8_t component) {
  return component == 0 ? colour.r : component == 1 ? colour.g : colour.b;
}

void WriteAttribute(uint8_t value) {
  if (!card.attributeFlipFlop) {
    card.attributeIndex = value & 0x1F;
  } else if (card.attributeIndex < 16) {
    card.attributePalette[card.attributeIndex] = value & 0x3F;
    ScreenChanged();
  } else if (card.attributeIndex == kOverscanIndex) {
    card.overscan = value;
  } else if (card.attributeIndex < card.attributeOther.size()) {
    card.attributeOther[card.attributeIndex] = value;
  }
  card.attributeFlipFlop = !card.attributeFlipFlop;
}

uint8_t ReadAttribute() {
  const uint8_t index = card.attributeIndex;
  if (index < 16) return card.attributePalette[index];
  if (index == kOverscanIndex) return card.overscan;
  return index < card.attributeOther.size() ? card.attributeOther[index] : 0;
}

bool CardPortWrite(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0: WriteAttribute(value); break;
    case 0x3C4: card.sequencerIndex = value; break;
    case 0x3C5:
      if (card.sequencerIndex < card.sequencer.size()) card.sequencer[card.sequencerIndex] = value;
      break;
    case 0x3C6: card.pelMask = value; break;
    case 0x3C7:
      card.dacReadIndex = value;
      card.dacReadComponent = 0;
      card.dacReading = true;
      break;
    case 0x3C8:
      card.dacWriteIndex = value;
      card.dacWriteComponent = 0;
      card.dacReading = false;
      break;
    case 0x3C9:
      Component(card.dac[card.dacWriteIndex], card.dacWriteComponent) = value & 0x3F;
      if (++card.dacWriteComponent == 3) {
        card.dacWriteComponent = 0;
        ++card.dacWriteIndex;
        ScreenChanged();
      }
      break;
    case 0x3CE: card.graphicsIndex = value; break;
    case 0x3CF:
      if (card.graphicsIndex < card.graphics.size()) card.graphics[card.graphicsIndex] = value;
      break;
    default: return false;
  }
  return true;
}

bool CardPortRead(uint16_t port, uint8_t& value) {
  switch (port) {
    case 0x3C0: value = card.attributeIndex; break;
    case 0x3C1: value = ReadAttribute(); break;
    case 0x3C4: value = card.sequencerIndex; break;
    case 0x3C5:
      value = card.sequencerIndex < card.sequencer.size() ? card.sequencer[card.sequencerIndex] : 0;
      break;
    case 0x3C6: value = card.pelMask; break;
    case 0x3C7: value = card.dacReading ? 0x03 : 0x00; break;
    case 0x3C8: value = card.dacWriteIndex; break;
    case 0x3C9:
      value = Component(card.dac[card.dacReadIndex], card.dacReadComponent);
      if (++card.dacReadComponent == 3) {
        card.dacReadComponent = 0;
        ++card.dacReadIndex;
      }
      break;
    case 0x3CC: value = card.miscOutput; break;
    case 0x3CE: value = card.graphicsIndex; break;
    case 0x3CF:
      value = card.graphicsIndex < card.graphics.size() ? card.graphics[card.graphicsIndex] : 0;
      break;
    case 0x3DA:
      // Retrace and display-enable flip at every read, so that a program
      // waiting for either edge always sees it come.
      card.attributeFlipFlop = false;
      card.inputStatus ^= 0x09;
      value = card.inputStatus;
      break;
    default: return false;
  }
  return true;
}

}  // namespace

void InitCard(uint32_t sizeKb) {
  const uint32_t kb = std::clamp(sizeKb, kMinimumKb, kMaximumKb);
  const uint32_t banks = (kb * 1024 + kBankBytes - 1) / kBankBytes;
  card.memory.Allocate(size_t{banks} * kBankBytes);
  card.planeBytes = static_cast<uint32_t>(card.memory.size() / 4);
  card.scratch.fill(0);
  card.textMemory.fill(kBlankCell);
  card.mode = ModeState{};
  card.overscan = 0;
  card.attributeOther.fill(0);
  card.inputStatus = 0;
  card.miscOutput = 0x63;
  AddPortDevice(CardPortWrite, CardPortRead);
  SetVesaDescription(DefaultVesaDescription(VideoMemoryBytes()));
  SetMode(0x03, false);
}

uint32_t VideoMemoryBytes() { return static_cast<uint32_t>(card.memory.size()); }

const ModeState& CurrentMode() { return card.mode; }

bool SetMode(uint16_t number, bool keepMemory) {
  const ModeState* mode = FindCardMode(number);
  if (!mode || !ModeFits(*mode)) return false;
  card.mode = *mode;
  if (!keepMemory) {
    card.memory.Clear();
    card.textMemory.fill(kBlankCell);
  }
  ResetRegisters();
  card.attributePalette = DefaultAttributePalette();
  card.overscan = 0;
  // Mode control: graphics, or text with blinking on.
  card.attributeOther.fill(0);
  card.attributeOther[0x10] = mode->model == MemoryModel::kText ? 0x0C : 0x01;
  card.attributeOther[0x12] = 0x0F;
  const bool eightBit = mode->model == MemoryModel::kPacked;
  card.dac = DefaultDac(eightBit);
  ScreenChanged();
  return true;
}

// Every view that lets a program write the screen counts as a change of it,
// so the host knows when to show the screen again.
TextCells& TextMemory() {
  ScreenChanged();
  return card.textMemory;
}

void SetBank(uint8_t bank) { card.bank = bank; }

uint8_t CurrentBank() { return card.bank; }

uint8_t* PackedWindow() {
  ScreenChanged();
  const size_t start = size_t{card.bank} * kBankBytes;
  if (start + kBankBytes <= card.memory.size()) return card.memory.data() + start;
  return card.scratch.data();
}

uint8_t PlanarRead(uint16_t windowOffset) {
  uint32_t offset = 0;
  if (PlaneOffset(windowOffset, offset)) {
    for (int plane = 0; plane < 4; ++plane)
      card.latches[static_cast<size_t>(plane)] = card.memory[size_t{card.planeBytes} * plane + offset];
  } else {
    card.latches.fill(0);
  }
  if (card.graphics[kGraphicsMode] & 0x08) {
    // Read mode 1: a bit is set where every plane that counts matches the
    // colour compare register.
    uint8_t match = 0xFF;
    for (int plane = 0; plane < 4; ++plane) {
      if (!((card.graphics[kColourDontCare] >> plane) & 1)) continue;
      const uint8_t wanted = ((card.graphics[kColourCompare] >> plane) & 1) ? 0xFF : 0x00;
      match &= static_cast<uint8_t>(~(card.latches[static_cast<size_t>(plane)] ^ wanted));
    }
    return match;
  }
  return card.latches[card.graphics[kReadMapSelect] & 3];
}

void PlanarWrite(uint16_t windowOffset, uint8_t value) {
  uint32_t offset = 0;
  if (!PlaneOffset(windowOffset, offset)) return;
  ScreenChanged();
  const uint8_t writeMode = card.graphics[kGraphicsMode] & 3;
  const uint8_t setReset = card.graphics[kSetReset];
  const uint8_t enableSetReset = card.graphics[kEnableSetReset];
  uint8_t bitMask = card.graphics[kBitMask];
  if (writeMode == 3) bitMask &= Rotate(value);
  const uint8_t mapMask = card.sequencer[kMapMask];
  for (int plane = 0; plane < 4; ++plane) {
    if (!((mapMask >> plane) & 1)) continue;
    const uint8_t latch = card.latches[static_cast<size_t>(plane)];
    const uint8_t setResetByte = ((setReset >> plane) & 1) ? 0xFF : 0x00;
    uint8_t data = 0;
    switch (writeMode) {
      case 0: data = ((enableSetReset >> plane) & 1) ? setResetByte : Rotate(value); break;
      case 1: data = latch; break;
      case 2: data = ((value >> plane) & 1) ? 0xFF : 0x00; break;
      default: data = setResetByte; break;
    }
    uint8_t result = data;
    if (writeMode != 1) {
      data = Combine(data, latch);
      result = static_cast<uint8_t>((data & bitMask) | (latch & ~bitMask));
    }
    card.memory[size_t{card.planeBytes} * plane + offset] = result;
  }
}

uint8_t* VideoMemory() {
  ScreenChanged();
  return card.memory.data();
}

uint8_t PlaneByte(int plane, uint32_t offset) {
  if (plane < 0 || plane > 3 || offset >= card.planeBytes) return 0;
  return card.memory[size_t{card.planeBytes} * static_cast<size_t>(plane) + offset];
}

void SetPlaneByte(int plane, uint32_t offset, uint8_t value) {
  if (plane < 0 || plane > 3 || offset >= card.planeBytes) return;
  ScreenChanged();
  card.memory[size_t{card.planeBytes} * static_cast<size_t>(plane) + offset] = value;
}

std::array<Rgb6, 256>& Dac() {
  ScreenChanged();
  return card.dac;
}

std::array<uint8_t, 16>& AttributePalette() {
  ScreenChanged();
  return card.attributePalette;
}

uint8_t& OverscanColour() {
  ScreenChanged();
  return card.overscan;
}

}  // namespace platform::video
