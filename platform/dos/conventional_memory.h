// The 640 KB conventional-memory arena with DOS memory blocks.
//
// The allocations that DOS would serve come from here, so the programs' memory
// checks (largest free block) behave as on the PC. Blocks are counted in
// paragraphs of 16 bytes and named by segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_error.h"

namespace platform::dos {

inline constexpr uint32_t kConventionalBytes = 640 * 1024;

// Sets up the arena with freeKb kilobytes free (the rest belongs to DOS and
// the program). Frees everything allocated before.
void InitConventionalMemory(uint32_t freeKb);

DosError AllocateParagraphs(uint16_t paragraphs, uint16_t& segment);
DosError ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largestAvailable);
DosError FreeBlock(uint16_t segment);
uint16_t LargestFreeParagraphs();

// The arena itself: linear address = segment * 16 + offset.
uint8_t* ConventionalBase();
uint8_t* SegmentPointer(uint16_t segment);
// Segment of a pointer into the arena (offset 0); 0 when it is not one.
uint16_t SegmentOf(const void* pointer);
// True when [linear, linear + length) lies inside the arena.
bool InArena(uint32_t linear, uint32_t length);

// Byte-sized convenience for the programs' heap: nullptr when no block is large
// enough. Release with FreeBytes.
void* AllocateBytes(uint32_t bytes);
void FreeBytes(void* pointer);
uint32_t LargestFreeBytes();

}  // namespace platform::dos
