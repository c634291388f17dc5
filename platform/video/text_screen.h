// The 80x25 colour text screen at B800h: character and attribute cells, the
// cursor and the BIOS text services (teletype, cursor, character output).
#pragma once

#include <array>
#include <cstdint>

namespace platform::video {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;      // with the 8x16 font
inline constexpr int kTextRowsMaximum = 50;  // with the 8x8 font

// Cell word: character in the low byte, attribute in the high byte; room for
// the 50-line screen of the 8x8 font.
using TextCells = std::array<uint16_t, kTextColumns * kTextRowsMaximum>;

// Clears to blanks in light grey on black, 25 rows, cursor at the top left.
void InitTextScreen();
TextCells& TextScreenCells();    // the card's text memory at B800h:0000h

// Rows on screen: 25 with the 8x16 font, 50 once the 8x8 font is loaded
// (interrupt 10h, AX=1112h); a mode set brings back 25.
void SetTextRows(int rows);

// Interrupt 10h, function 02h and 03h (page 0): 0-based column and row.
void SetCursor(int column, int row);
void GetCursor(int& column, int& row);
// Function 09h: the character with the attribute, count times at the cursor;
// the cursor does not move.
void WriteCharAttr(uint8_t character, uint8_t attribute, int count);
// Function 0Eh: teletype output with CR, LF, BS and BEL; scrolls at the end.
void Teletype(uint8_t character);
// Function 06h on the whole screen: scroll up by lines (0 clears).
void ScrollUp(int lines, uint8_t attribute);

// BIOS data area values the programs read at start-up.
int BiosColumns();   // 0040h:004Ah
int BiosRowsMinusOne();  // 0040h:0084h

}  // namespace platform::video
