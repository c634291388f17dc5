// The expanded-memory manager. A handle's pages lie one after the other in
// storage of its own (zero-filled, taken when the handle is allocated), so a
// region that runs across pages is one contiguous copy once its bounds are
// checked.
#include "platform/memory/ems.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dos/conventional_memory.h"

namespace platform::memory {
namespace {

constexpr uint8_t kVersion = 0x40;
// Handle 0 belongs to the operating system; the programs get 1 to 254.
constexpr size_t kHandleCount = 255;
constexpr uint8_t kConventionalType = 0;
constexpr uint8_t kExpandedType = 1;
// The memory-region move service moves at most 1 MB.
constexpr uint32_t kMaxMoveBytes = 1024 * 1024;

struct FreeStorage {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct EmsBlock {
  bool used = false;
  uint16_t pages = 0;
  std::unique_ptr<uint8_t, FreeStorage> bytes;
};

struct EmsState {
  uint16_t totalPages = 0;
  uint16_t usedPages = 0;
  bool present = false;
  std::vector<EmsBlock> blocks;  // indexed by handle; 0 unused
};
EmsState ems;

EmsBlock* FindBlock(uint16_t handle) {
  if (handle == 0 || handle >= ems.blocks.size()) return nullptr;
  EmsBlock& block = ems.blocks[handle];
  return block.used ? &block : nullptr;
}

// The bytes one end of a move names, or nullptr when the region leaves its
// memory (the arena, or the pages of the handle).
uint8_t* RegionStart(const EmsAddress& address, uint32_t length) {
  if (address.memoryType == kConventionalType) {
    uint32_t linear = uint32_t{address.segmentOrPage} * 16 + address.offset;
    if (!dos::InArena(linear, length)) return nullptr;
    return dos::ConventionalBase() + linear;
  }
  if (address.memoryType != kExpandedType) return nullptr;
  EmsBlock* block = FindBlock(address.handle);
  if (!block || address.segmentOrPage >= block->pages || address.offset >= kEmsPageBytes) return nullptr;
  uint64_t start = uint64_t{address.segmentOrPage} * kEmsPageBytes + address.offset;
  if (start + length > uint64_t{block->pages} * kEmsPageBytes) return nullptr;
  return block->bytes.get() + start;
}

}  // namespace

void InitEms(uint32_t sizeKb) {
  uint32_t pages = sizeKb / 16;
  ems.present = sizeKb != 0;
  ems.totalPages = static_cast<uint16_t>(pages > 0xFFFF ? 0xFFFF : pages);
  ems.usedPages = 0;
  ems.blocks.clear();
  ems.blocks.resize(ems.present ? kHandleCount : 0);
}

bool EmsPresent() { return ems.present; }

uint8_t EmsVersion() { return ems.present ? kVersion : 0; }

bool EmsFreePages(uint16_t& freePages, uint16_t& totalPages) {
  if (!ems.present) return false;
  freePages = static_cast<uint16_t>(ems.totalPages - ems.usedPages);
  totalPages = ems.totalPages;
  return true;
}

bool EmsAllocate(uint16_t pages, uint16_t& handle) {
  if (!ems.present || pages == 0 || pages > ems.totalPages - ems.usedPages) return false;
  for (size_t i = 1; i < ems.blocks.size(); ++i) {
    EmsBlock& block = ems.blocks[i];
    if (block.used) continue;
    auto* bytes = static_cast<uint8_t*>(std::calloc(size_t{pages} * kEmsPageBytes, 1));
    if (!bytes) return false;
    block.used = true;
    block.pages = pages;
    block.bytes.reset(bytes);
    ems.usedPages = static_cast<uint16_t>(ems.usedPages + pages);
    handle = static_cast<uint16_t>(i);
    return true;
  }
  return false;
}

bool EmsRelease(uint16_t handle) {
  EmsBlock* block = FindBlock(handle);
  if (!block) return false;
  ems.usedPages = static_cast<uint16_t>(ems.usedPages - block->pages);
  *block = EmsBlock{};
  return true;
}

bool EmsMove(const EmsMoveRecord& move) {
  if (!ems.present || move.length > kMaxMoveBytes) return false;
  uint8_t* source = RegionStart(move.source, move.length);
  uint8_t* dest = RegionStart(move.dest, move.length);
  if (!source || !dest) return false;
  std::memmove(dest, source, move.length);
  return true;
}

}  // namespace platform::memory
