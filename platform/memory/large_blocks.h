// Memory outside the conventional arena for the buffers a 32-bit program
// takes from its extender's heap: the rows of frames too wide for the
// conventional arena and the coefficient image of a progressive JPEG.
//
// Blocks are zero-filled and taken from the host only when asked for. What
// is outstanding at once is limited (kLargeBlockLimit), so an absurd frame
// size is refused like any other shortage instead of exhausting the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::memory {

inline constexpr uint64_t kLargeBlockLimit = uint64_t{1} << 30;  // 1 GiB at once

// A zero-filled block of bytes, or nullptr when the limit or the host has
// no room. Release with FreeLarge.
void* AllocateLarge(uint64_t bytes);
void FreeLarge(void* block);
// Bytes outstanding now.
uint64_t LargeBytesInUse();

}  // namespace platform::memory
