// The fast integer inverse DCT (the Arai-Agui-Nakajima factorisation with
// 8-bit fixed-point constants) in exact 16-bit arithmetic, and the reduced
// transforms of the two previews.
#pragma once

#include <cstdint>

namespace viewer {

// n coefficient blocks (64 values, natural order, scale factors folded in) to
// n sample blocks of 64 bytes. Sample block i may lie over the coefficients of
// blocks before i + 1 (the work buffer's layout): each block is read before
// it is written.
void Idct8(uint8_t* destination, const int16_t* source, uint32_t n);
// n blocks to n groups of 4 samples: (0,0), (3,0), (0,3), (3,3) of the full
// transform, the groups 4 bytes apart.
void Idct2(uint8_t* destination, const int16_t* source, uint32_t n);
// The value every sample of a block with only the coefficient dc takes.
uint8_t DcSample(int16_t dc);

// The implementations behind Idct8; all give the same bytes. Available()
// tells whether the processor runs one; Idct8 uses the fastest available.
enum class IdctKind { kScalar, kSse2, kAvx2 };
bool IdctAvailable(IdctKind kind);
void Idct8With(IdctKind kind, uint8_t* destination, const int16_t* source, uint32_t n);
// Likewise behind Idct2 (the AVX2 kind runs the SSE2 version).
void Idct2With(IdctKind kind, uint8_t* destination, const int16_t* source, uint32_t n);

}  // namespace viewer
