// The expanded-memory manager: handles of 16 KB pages and checked region moves
// (the memory-region move service, AX = 5700h).
//
// An expanded address is a handle, a logical page and an offset in that page; a
// region may run across pages. A conventional address is segment and offset.
// A move that leaves a block, names an unknown handle or a page the handle
// does not own does nothing and reports failure.
#pragma once

#include <cstdint>

namespace platform::memory {

// sizeKb 0 means no manager is installed.
void InitEms(uint32_t sizeKb);

bool EmsPresent();        // the device name "EMMXXXX0" is there
uint8_t EmsVersion();     // BCD, 40h for 4.0
bool EmsFreePages(uint16_t& freePages, uint16_t& totalPages);
bool EmsAllocate(uint16_t pages, uint16_t& handle);
bool EmsRelease(uint16_t handle);

inline constexpr uint32_t kEmsPageBytes = 16384;

struct EmsAddress {
  uint8_t memoryType = 0;   // 0 conventional, 1 expanded
  uint16_t handle = 0;
  uint16_t offset = 0;
  uint16_t segmentOrPage = 0;
};
struct EmsMoveRecord {
  uint32_t length = 0;
  EmsAddress source;
  EmsAddress dest;
};
bool EmsMove(const EmsMoveRecord& move);

}  // namespace platform::memory
