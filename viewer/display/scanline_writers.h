// Scanline writers: runs of converted pixels into video memory at a column
// and line, one routine per pixel format, crossing 64 KB banks where needed.
// Clearers fill a run with zero bytes.
#pragma once

#include <cstdint>

namespace viewer {

using RowWriter = void (*)(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);
using RowClearer = void (*)(uint16_t x, uint16_t y, uint16_t count);

void WriteRow8(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);
void WriteRow16(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);
void WriteRow24(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);
// 3 source bytes per pixel into 4-byte pixels; the fourth byte is kept.
void WriteRow32(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);
// 16 colours, 4 planes, through the graphics controller; one byte per pixel.
void WriteRow4(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);
// The same for a screen that fits one bank: no bank is ever selected.
void WriteRow4Direct(uint16_t x, uint16_t y, uint16_t count, const uint8_t* source);

void ClearRow8(uint16_t x, uint16_t y, uint16_t count);
void ClearRow16(uint16_t x, uint16_t y, uint16_t count);
void ClearRow24(uint16_t x, uint16_t y, uint16_t count);
void ClearRow32(uint16_t x, uint16_t y, uint16_t count);
void ClearRow4(uint16_t x, uint16_t y, uint16_t count);
// Colour 0 in every pixel of a 16-colour screen of that many lines.
void ClearScreen4(uint16_t screenHeight);

}  // namespace viewer
