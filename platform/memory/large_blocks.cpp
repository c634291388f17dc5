#include "platform/memory/large_blocks.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <unordered_map>

namespace platform::memory {
namespace {

struct LargeBlocks {
  uint64_t inUse = 0;
  std::unordered_map<void*, uint64_t> sizes;
};
LargeBlocks large;

// A block of many megabytes is touched page by page as it is filled; huge
// pages take one fault where 512 small ones would take 512.
void AskForHugePages(void* block, uint64_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace

void* AllocateLarge(uint64_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > kLargeBlockLimit - large.inUse) return nullptr;
  // calloc: the host hands out untouched pages lazily, so a block costs only
  // what is written to it.
  void* block = std::calloc(static_cast<size_t>(bytes), 1);
  if (block == nullptr) return nullptr;
  AskForHugePages(block, bytes);
  large.sizes.emplace(block, bytes);
  large.inUse += bytes;
  return block;
}

void FreeLarge(void* block) {
  if (block == nullptr) return;
  auto found = large.sizes.find(block);
  if (found == large.sizes.end()) return;  // not ours: leave it alone
  large.inUse -= found->second;
  large.sizes.erase(found);
  std::free(block);
}

uint64_t LargeBytesInUse() { return large.inUse; }

}  // namespace platform::memory
