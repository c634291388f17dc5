// The extended-memory driver. Each handle owns its own zero-filled storage,
// taken from the host only when the handle is allocated, so a large setting
// costs nothing until a program reserves it. Free memory is not fragmented:
// the largest free block is all that is free.
#include "platform/memory/xms.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dos/conventional_memory.h"

namespace platform::memory {
namespace {

// HIMEM's default number of handles.
constexpr size_t kHandleCount = 32;
constexpr uint16_t kVersion = 0x0300;
constexpr uint32_t kMaxReportedKb = 0xFFFF;

struct FreeStorage {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Storage = std::unique_ptr<uint8_t, FreeStorage>;

struct XmsBlock {
  bool used = false;
  uint32_t sizeKb = 0;
  Storage bytes;
};

struct XmsState {
  uint32_t totalKb = 0;
  uint32_t usedKb = 0;
  std::vector<XmsBlock> blocks;  // index + 1 is the handle
};
XmsState xms;

XmsBlock* FindBlock(uint16_t handle) {
  if (handle == 0 || handle > xms.blocks.size()) return nullptr;
  XmsBlock& block = xms.blocks[handle - 1u];
  return block.used ? &block : nullptr;
}

Storage ZeroedStorage(uint32_t sizeKb) {
  // One byte at least, so an empty block still has an address.
  return Storage(static_cast<uint8_t*>(std::calloc(size_t{sizeKb} * 1024 + 1, 1)));
}

// The bytes a move names at one end, or nullptr when [offset, offset +
// length) leaves the block.
uint8_t* MoveEnd(uint16_t handle, uint32_t offset, uint32_t length) {
  if (handle == 0) {
    uint32_t linear = (offset >> 16) * 16 + (offset & 0xFFFF);
    if (!dos::InArena(linear, length)) return nullptr;
    return dos::ConventionalBase() + linear;
  }
  XmsBlock* block = FindBlock(handle);
  if (!block || uint64_t{offset} + length > uint64_t{block->sizeKb} * 1024) return nullptr;
  return block->bytes.get() + offset;
}

}  // namespace

void InitXms(uint32_t sizeKb) {
  xms.totalKb = sizeKb;
  xms.usedKb = 0;
  xms.blocks.clear();
  xms.blocks.resize(sizeKb == 0 ? 0 : kHandleCount);
}

bool XmsPresent() { return xms.totalKb != 0; }

uint16_t XmsVersion() { return XmsPresent() ? kVersion : 0; }

void XmsQueryFree(uint16_t& largestKb, uint16_t& totalKb) {
  uint32_t freeKb = xms.totalKb - xms.usedKb;
  largestKb = static_cast<uint16_t>(freeKb > kMaxReportedKb ? kMaxReportedKb : freeKb);
  totalKb = largestKb;
}

bool XmsAllocate(uint16_t sizeKb, uint16_t& handle) {
  if (sizeKb > xms.totalKb - xms.usedKb) return false;
  for (size_t i = 0; i < xms.blocks.size(); ++i) {
    XmsBlock& block = xms.blocks[i];
    if (block.used) continue;
    Storage bytes = ZeroedStorage(sizeKb);
    if (!bytes) return false;
    block = XmsBlock{true, sizeKb, std::move(bytes)};
    xms.usedKb += sizeKb;
    handle = static_cast<uint16_t>(i + 1);
    return true;
  }
  return false;
}

bool XmsFree(uint16_t handle) {
  XmsBlock* block = FindBlock(handle);
  if (!block) return false;
  xms.usedKb -= block->sizeKb;
  *block = XmsBlock{};
  return true;
}

bool XmsResize(uint16_t handle, uint16_t sizeKb) {
  XmsBlock* block = FindBlock(handle);
  if (!block) return false;
  if (sizeKb > block->sizeKb && sizeKb - block->sizeKb > xms.totalKb - xms.usedKb) return false;
  Storage bytes = ZeroedStorage(sizeKb);
  if (!bytes) return false;
  std::memcpy(bytes.get(), block->bytes.get(), size_t{sizeKb < block->sizeKb ? sizeKb : block->sizeKb} * 1024);
  xms.usedKb = xms.usedKb - block->sizeKb + sizeKb;
  block->sizeKb = sizeKb;
  block->bytes = std::move(bytes);
  return true;
}

bool XmsMove(const XmsMoveRecord& move) {
  if (!XmsPresent() || move.length % 2 != 0) return false;
  uint8_t* source = MoveEnd(move.sourceHandle, move.sourceOffset, move.length);
  uint8_t* dest = MoveEnd(move.destHandle, move.destOffset, move.length);
  if (!source || !dest) return false;
  std::memmove(dest, source, move.length);
  return true;
}

uint32_t FarPointer(const void* conventional) {
  const uint8_t* p = static_cast<const uint8_t*>(conventional);
  const uint8_t* base = dos::ConventionalBase();
  // Outside the arena: FFFF:FFFF, which lies beyond it, so a move refuses it.
  if (p < base || p >= base + dos::kConventionalBytes) return 0xFFFFFFFFu;
  auto linear = static_cast<uint32_t>(p - base);
  return ((linear >> 4) << 16) | (linear & 0xF);
}

}  // namespace platform::memory
