/*
 * Takes row buffers from large blocks or from conventional memory. The conventional path asks for
 * the largest free size first, so a request that does not fit gives nullptr.
 */
#include "viewer/output/row_memory.h"

#include "platform/dos/conventional_memory.h"
#include "platform/memory/large_blocks.h"

namespace viewer {

uint8_t* AllocateRow(uint32_t bytes, bool large) {
  if (large) return static_cast<uint8_t*>(platform::memory::AllocateLarge(bytes));
  if (platform::dos::LargestFreeBytes() < bytes) return nullptr;
  return static_cast<uint8_t*>(platform::dos::AllocateBytes(bytes));
}

void FreeRow(uint8_t* row, bool large) {
  if (row == nullptr) return;
  if (large) platform::memory::FreeLarge(row);
  else platform::dos::FreeBytes(row);
}

}  // namespace viewer
