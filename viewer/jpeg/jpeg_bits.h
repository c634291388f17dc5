// The Huffman symbol and value decoding both entropy decoders share, and
// their dequantisation, on any bit reader that keeps its next bits at the top of a 64-bit word (bits) with
// count valid bits, at least 32 of them whenever a symbol is decoded.
#pragma once

#include <cstdint>

#include "viewer/jpeg/jpeg_state.h"

namespace viewer {

template <class Reader>
inline void ConsumeBits(Reader& r, int n) {
  r.bits <<= n;
  r.count -= n;
}

// One symbol; a pattern that matches no code of 16 bits or less gives 0
// (end of block for an AC table, no difference for a DC table).
template <class Reader>
inline int DecodeHuffmanSymbol(Reader& r, const HuffmanTable& table) {
  const uint32_t peek = static_cast<uint32_t>(r.bits >> 54);
  const int length = table.lookaheadLength[peek];
  if (length != 0) {
    ConsumeBits(r, length);
    return table.lookaheadSymbol[peek];
  }
  int l = 11;
  uint32_t code = static_cast<uint32_t>(r.bits >> 53);
  while (code > table.maxcode[l]) {
    if (l == 16) {
      ConsumeBits(r, 16);
      return 0;
    }
    ++l;
    code = static_cast<uint32_t>(r.bits >> (64 - l));
  }
  ConsumeBits(r, l);
  return table.symbols[static_cast<uint8_t>(code - table.mincode[l] + table.valptr[l])];
}

// An s-bit value, 1 <= s <= 16: 0 .. 2^(s-1) - 1 stand for the negatives.
template <class Reader>
inline int32_t ReceiveExtendBits(Reader& r, int s) {
  int32_t v = static_cast<int32_t>(r.bits >> (64 - s));
  ConsumeBits(r, s);
  if (v < (1 << (s - 1))) v -= (1 << s) - 1;
  return v;
}

// s raw bits, 0 <= s <= 16.
template <class Reader>
inline uint32_t ReceiveBits(Reader& r, int s) {
  if (s == 0) return 0;
  const uint32_t v = static_cast<uint32_t>(r.bits >> (64 - s));
  ConsumeBits(r, s);
  return v;
}

// A coefficient times its multiplier in the 16 bits the transform takes (a
// product past them wraps, as the 16-bit decoder's did).
inline int16_t Dequantised(int32_t value, uint16_t multiplier) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) * multiplier));
}

}  // namespace viewer
