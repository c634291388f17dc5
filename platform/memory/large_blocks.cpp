#include "platform/memory/large_blocks.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace platform::memory {
namespace {

struct LargeBlocks {
  uint64_t inUse = 0;
  std::unordered_map<void*, uint64_t> sizes;
};
LargeBlocks large;

}  // namespace

void* AllocateLarge(uint64_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > kLargeBlockLimit - large.inUse) return nullptr;
  // calloc: the host hands out untouched pages lazily, so a block costs only
  // what is written to it.
  void* block = std::calloc(static_cast<size_t>(bytes), 1);
  if (block == nullptr) return nullptr;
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
