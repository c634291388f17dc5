// Checksums of the file formats the system reads and writes (CRC-32 of PNG and
// zlib's Adler-32).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// CRC-32 (ISO 3309, as PNG uses it); pass the previous value to continue.
uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t length, uint32_t adler = 1);

}  // namespace platform
