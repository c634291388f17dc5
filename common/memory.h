// Memory helpers of the common library. Allocations come from the DOS arena,
// so a program's memory checks see the same free sizes as the PC would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// n + 1 bytes when a free block larger than that exists, else nullptr.
char* AllocText(size_t n);
void FreeText(char*& pointer, size_t n);

void CopyBytes(void* dest, const void* source, size_t n);
void FillBytes(void* dest, uint8_t value, size_t n);
void FillWords(void* dest, uint16_t value, size_t n);
void Fill3(void* dest, const uint8_t value[3], size_t n);
void Fill4(void* dest, uint32_t value, size_t n);

}  // namespace common
