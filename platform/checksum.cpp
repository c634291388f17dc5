// CRC-32 with the reflected polynomial EDB88320h (ISO 3309, PNG chunks) from a
// table of the 256 byte values, and Adler-32 (RFC 1950) in runs short enough
// that its sums cannot overflow before the modulo.
#include "platform/checksum.h"

#include <array>

namespace platform {
namespace {

constexpr uint32_t kAdlerModulus = 65521;
constexpr size_t kAdlerRun = 5552;  // the longest run whose sums fit 32 bits

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const uint8_t* data, size_t length, uint32_t adler) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (length > 0) {
    const size_t run = length < kAdlerRun ? length : kAdlerRun;
    for (size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    a %= kAdlerModulus;
    b %= kAdlerModulus;
    data += run;
    length -= run;
  }
  return b << 16 | a;
}

}  // namespace platform
