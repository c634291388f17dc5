// The conventional-memory arena, kept the way DOS keeps it: every block is
// preceded by a one-paragraph arena header ('M', or 'Z' for the last one; the
// owner, 0 when free; the size in paragraphs). The chain starts at the first
// paragraph DOS and the program leave free and runs to the end of the 640 KB.
// Allocation is first fit; free neighbours are merged as soon as a block is
// freed or shrunk, so the chain never holds two free blocks side by side.
#include "platform/dos/conventional_memory.h"

#include <algorithm>
#include <array>

namespace platform::dos {
namespace {

constexpr uint32_t kParagraphBytes = 16;
constexpr uint32_t kArenaParagraphs = kConventionalBytes / kParagraphBytes;  // A000h
constexpr uint8_t kMiddleMark = 'M';
constexpr uint8_t kLastMark = 'Z';
constexpr uint16_t kFreeOwner = 0;
// Every allocation belongs to the one program that runs.
constexpr uint16_t kProgramOwner = 0x0008;

struct ArenaHeader {
  uint8_t mark;
  uint16_t owner;
  uint16_t size;  // paragraphs after the header
};

struct ConventionalMemoryState {
  alignas(16) std::array<uint8_t, kConventionalBytes> bytes{};
  // The bytes are still as the process got them: zero, never touched.
  bool pristine = true;
  uint16_t firstHeader = 0;  // segment of the first arena header
};
ConventionalMemoryState conventional;

ArenaHeader ReadHeader(uint16_t headerSegment) {
  const uint8_t* p = conventional.bytes.data() + headerSegment * kParagraphBytes;
  return {p[0], static_cast<uint16_t>(p[1] | (p[2] << 8)), static_cast<uint16_t>(p[3] | (p[4] << 8))};
}

void WriteHeader(uint16_t headerSegment, const ArenaHeader& header) {
  uint8_t* p = conventional.bytes.data() + headerSegment * kParagraphBytes;
  std::fill(p, p + kParagraphBytes, 0);
  p[0] = header.mark;
  p[1] = static_cast<uint8_t>(header.owner);
  p[2] = static_cast<uint8_t>(header.owner >> 8);
  p[3] = static_cast<uint8_t>(header.size);
  p[4] = static_cast<uint8_t>(header.size >> 8);
}

uint32_t NextHeader(uint16_t headerSegment, const ArenaHeader& header) {
  return uint32_t{headerSegment} + 1 + header.size;
}

// The header of the block at segment, found by walking the chain (a segment
// that is not the start of a block is never taken for one).
bool FindBlock(uint16_t segment, uint16_t& headerSegment, uint16_t& previousHeader) {
  uint32_t at = conventional.firstHeader;
  uint32_t previous = 0;
  bool hasPrevious = false;
  while (at < kArenaParagraphs) {
    ArenaHeader header = ReadHeader(static_cast<uint16_t>(at));
    if (at + 1 == segment) {
      headerSegment = static_cast<uint16_t>(at);
      previousHeader = hasPrevious ? static_cast<uint16_t>(previous) : static_cast<uint16_t>(at);
      return true;
    }
    if (header.mark == kLastMark) break;
    previous = at;
    hasPrevious = true;
    at = NextHeader(static_cast<uint16_t>(at), header);
  }
  return false;
}

// Cuts the block at headerSegment to paragraphs; the rest becomes a free
// block, merged with a free block after it.
void SplitBlock(uint16_t headerSegment, uint16_t paragraphs) {
  ArenaHeader header = ReadHeader(headerSegment);
  if (header.size == paragraphs) return;
  uint16_t restHeader = static_cast<uint16_t>(headerSegment + 1 + paragraphs);
  ArenaHeader rest{header.mark, kFreeOwner, static_cast<uint16_t>(header.size - paragraphs - 1)};
  header.mark = kMiddleMark;
  header.size = paragraphs;
  WriteHeader(headerSegment, header);
  WriteHeader(restHeader, rest);
  if (rest.mark == kMiddleMark) {
    uint16_t after = static_cast<uint16_t>(NextHeader(restHeader, rest));
    ArenaHeader next = ReadHeader(after);
    if (next.owner == kFreeOwner) {
      rest.mark = next.mark;
      rest.size = static_cast<uint16_t>(rest.size + 1 + next.size);
      WriteHeader(restHeader, rest);
      WriteHeader(after, ArenaHeader{0, 0, 0});
    }
  }
}

// Joins the block at headerSegment with the block after it.
void JoinWithNext(uint16_t headerSegment) {
  ArenaHeader header = ReadHeader(headerSegment);
  uint16_t after = static_cast<uint16_t>(NextHeader(headerSegment, header));
  ArenaHeader next = ReadHeader(after);
  header.mark = next.mark;
  header.size = static_cast<uint16_t>(header.size + 1 + next.size);
  WriteHeader(headerSegment, header);
  WriteHeader(after, ArenaHeader{0, 0, 0});
}

bool NextIsFree(uint16_t headerSegment, const ArenaHeader& header) {
  return header.mark == kMiddleMark && ReadHeader(static_cast<uint16_t>(NextHeader(headerSegment, header))).owner == kFreeOwner;
}

}  // namespace

void InitConventionalMemory(uint32_t freeKb) {
  freeKb = std::min(freeKb, kConventionalBytes / 1024);
  // A run starts on untouched (zero) memory: clearing it would only fault in
  // 640 KB of pages.
  if (!conventional.pristine) conventional.bytes.fill(0);
  conventional.pristine = false;
  // The header sits in the last paragraph DOS keeps, so exactly freeKb
  // kilobytes are free (all 640 KB but one paragraph when nothing is kept).
  uint32_t keptParagraphs = (kConventionalBytes / 1024 - freeKb) * 1024 / kParagraphBytes;
  conventional.firstHeader = static_cast<uint16_t>(keptParagraphs > 0 ? keptParagraphs - 1 : 0);
  WriteHeader(conventional.firstHeader,
              ArenaHeader{kLastMark, kFreeOwner, static_cast<uint16_t>(kArenaParagraphs - conventional.firstHeader - 1)});
}

DosError AllocateParagraphs(uint16_t paragraphs, uint16_t& segment) {
  uint32_t at = conventional.firstHeader;
  while (at < kArenaParagraphs) {
    ArenaHeader header = ReadHeader(static_cast<uint16_t>(at));
    if (header.owner == kFreeOwner && header.size >= paragraphs) {
      SplitBlock(static_cast<uint16_t>(at), paragraphs);
      header = ReadHeader(static_cast<uint16_t>(at));
      header.owner = kProgramOwner;
      WriteHeader(static_cast<uint16_t>(at), header);
      segment = static_cast<uint16_t>(at + 1);
      return kOk;
    }
    if (header.mark == kLastMark) break;
    at = NextHeader(static_cast<uint16_t>(at), header);
  }
  return kInsufficientMemory;
}

DosError ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largestAvailable) {
  uint16_t headerSegment = 0, previousHeader = 0;
  if (!FindBlock(segment, headerSegment, previousHeader)) return kInvalidBlock;
  ArenaHeader header = ReadHeader(headerSegment);
  if (header.owner == kFreeOwner) return kInvalidBlock;
  if (paragraphs > header.size) {
    uint32_t available = header.size;
    if (NextIsFree(headerSegment, header))
      available += 1 + ReadHeader(static_cast<uint16_t>(NextHeader(headerSegment, header))).size;
    if (available < paragraphs) {
      largestAvailable = static_cast<uint16_t>(available);
      return kInsufficientMemory;
    }
    JoinWithNext(headerSegment);
  }
  SplitBlock(headerSegment, paragraphs);
  largestAvailable = paragraphs;
  return kOk;
}

DosError FreeBlock(uint16_t segment) {
  uint16_t headerSegment = 0, previousHeader = 0;
  if (!FindBlock(segment, headerSegment, previousHeader)) return kInvalidBlock;
  ArenaHeader header = ReadHeader(headerSegment);
  if (header.owner == kFreeOwner) return kInvalidBlock;
  header.owner = kFreeOwner;
  WriteHeader(headerSegment, header);
  if (NextIsFree(headerSegment, header)) JoinWithNext(headerSegment);
  if (previousHeader != headerSegment && ReadHeader(previousHeader).owner == kFreeOwner) JoinWithNext(previousHeader);
  return kOk;
}

uint16_t LargestFreeParagraphs() {
  uint16_t largest = 0;
  uint32_t at = conventional.firstHeader;
  while (at < kArenaParagraphs) {
    ArenaHeader header = ReadHeader(static_cast<uint16_t>(at));
    if (header.owner == kFreeOwner) largest = std::max(largest, header.size);
    if (header.mark == kLastMark) break;
    at = NextHeader(static_cast<uint16_t>(at), header);
  }
  return largest;
}

uint8_t* ConventionalBase() { return conventional.bytes.data(); }

uint8_t* SegmentPointer(uint16_t segment) {
  if (segment >= kArenaParagraphs) return nullptr;
  return conventional.bytes.data() + uint32_t{segment} * kParagraphBytes;
}

uint16_t SegmentOf(const void* pointer) {
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  const uint8_t* base = conventional.bytes.data();
  if (p < base || p >= base + kConventionalBytes) return 0;
  auto linear = static_cast<uint32_t>(p - base);
  if (linear % kParagraphBytes != 0) return 0;
  return static_cast<uint16_t>(linear / kParagraphBytes);
}

bool InArena(uint32_t linear, uint32_t length) {
  return uint64_t{linear} + length <= kConventionalBytes;
}

void* AllocateBytes(uint32_t bytes) {
  // Even an empty request gets a paragraph, so every pointer is distinct.
  uint64_t paragraphs = std::max<uint64_t>(1, (uint64_t{bytes} + kParagraphBytes - 1) / kParagraphBytes);
  if (paragraphs > 0xFFFF) return nullptr;
  uint16_t segment = 0;
  if (AllocateParagraphs(static_cast<uint16_t>(paragraphs), segment) != kOk) return nullptr;
  return SegmentPointer(segment);
}

void FreeBytes(void* pointer) {
  if (!pointer) return;
  uint16_t segment = SegmentOf(pointer);
  if (segment != 0) static_cast<void>(FreeBlock(segment));
}

uint32_t LargestFreeBytes() { return uint32_t{LargestFreeParagraphs()} * kParagraphBytes; }

}  // namespace platform::dos
