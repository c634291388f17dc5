// The extended-memory driver: handles of kilobyte blocks and checked moves.
//
// A move names its source and destination by handle and 32-bit offset; handle
// 0 means conventional memory, with the offset a far pointer (segment in the
// high word, offset in the low word). A move that leaves either block, has an
// odd length or names an unknown handle does nothing and reports failure.
#pragma once

#include <cstdint>

namespace platform::memory {

// sizeKb 0 means no driver is installed.
void InitXms(uint32_t sizeKb);

bool XmsPresent();
uint16_t XmsVersion();  // BCD, 0300h for 3.0
// Largest free block and total free memory in KB.
void XmsQueryFree(uint16_t& largestKb, uint16_t& totalKb);
bool XmsAllocate(uint16_t sizeKb, uint16_t& handle);
bool XmsFree(uint16_t handle);
bool XmsResize(uint16_t handle, uint16_t sizeKb);

struct XmsMoveRecord {
  uint32_t length = 0;
  uint16_t sourceHandle = 0;
  uint32_t sourceOffset = 0;
  uint16_t destHandle = 0;
  uint32_t destOffset = 0;
};
bool XmsMove(const XmsMoveRecord& move);

// Far pointer form of a pointer into the conventional arena.
uint32_t FarPointer(const void* conventional);

}  // namespace platform::memory
