// Text blocks from the DOS arena, and the copy and fill helpers that clear
// rows in every pixel format.
#include "common/memory.h"

#include <cstring>

#include "platform/dos/conventional_memory.h"

namespace common {

char* AllocText(size_t n) {
  // A failed request yields no block; the caller decides what that means.
  if (n + 1 >= platform::dos::LargestFreeBytes()) return nullptr;
  return static_cast<char*>(platform::dos::AllocateBytes(static_cast<uint32_t>(n + 1)));
}

void FreeText(char*& pointer, size_t) {
  if (pointer) platform::dos::FreeBytes(pointer);
  pointer = nullptr;
}

void CopyBytes(void* dest, const void* source, size_t n) {
  if (n) std::memmove(dest, source, n);
}

void FillBytes(void* dest, uint8_t value, size_t n) {
  if (n) std::memset(dest, value, n);
}

void FillWords(void* dest, uint16_t value, size_t n) {
  auto* out = static_cast<uint8_t*>(dest);
  for (size_t i = 0; i < n; ++i, out += 2) std::memcpy(out, &value, 2);
}

void Fill3(void* dest, const uint8_t value[3], size_t n) {
  auto* out = static_cast<uint8_t*>(dest);
  for (size_t i = 0; i < n; ++i, out += 3) std::memcpy(out, value, 3);
}

void Fill4(void* dest, uint32_t value, size_t n) {
  auto* out = static_cast<uint8_t*>(dest);
  for (size_t i = 0; i < n; ++i, out += 4) std::memcpy(out, &value, 4);
}

}  // namespace common
