// The video BIOS services (interrupt 10h) the programs call, and the VESA
// BIOS extension's mode set and queries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::video {

// AH = 00h: sets a standard mode (03h, 0Dh, 12h, 13h) and clears the screen
// unless bit 7 is set. A mode the card does not have changes nothing.
void BiosSetMode(uint8_t mode);
// AH = 0Fh: the current BIOS mode; 7Fh while a VESA mode is set, so that it
// never reads as one of the standard modes.
uint8_t BiosGetMode();

// Registers of one interrupt 10h call. es:di and es:dx blocks are given as
// host pointers where a service reads or writes a block.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint8_t* block = nullptr;  // es:di or es:dx
};
// Every service the programs use: AH=00h, 02h, 03h, 09h, 0Eh, 0Fh; AX=1000h,
// 1002h, 1009h, 1010h, 1012h, 1015h, 1017h, 1112h, 1130h, 10F2h; AX=4F00h,
// 4F01h, 4F02h, 4F03h. Unknown services change nothing.
void Int10(Registers& registers);

// AX=1130h: the host pointer of a font (BH=6 the 8x16 font, BH=3 the 8x8
// font's first half, BH=4 its second half), 256 characters.
const uint8_t* FontAddress(uint8_t which);
// The fonts of the card, 8x16 and 8x8, 256 characters each.
const uint8_t* Font8x16();
const uint8_t* Font8x8();

// The VESA description the card answers 4F00h and 4F01h from. By default it
// lists the card's own modes as far as video memory allows; tests (and the
// mode probe's tests) set other descriptions.
struct VesaModeDescription {
  uint16_t number = 0;
  uint16_t attributes = 0x1B;  // supported, colour, graphics, (bit 1) optional info
  uint16_t granularityKb = 64;
  uint16_t bytesPerLine = 0;
  uint16_t width = 0, height = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t memoryModel = 0;  // 3 planar, 4 packed, 6 direct colour
  uint8_t redSize = 0, redPosition = 0, greenSize = 0, greenPosition = 0, blueSize = 0, bluePosition = 0;
  uint8_t reservedSize = 0, reservedPosition = 0;
  bool settable = true;  // false: listed, but the card cannot set it
};
struct VesaDescription {
  bool present = true;         // false: 4F00h fails
  std::string signature = "VESA";
  uint16_t version = 0x0200;
  std::string oem = "LYV virtual Super-VGA";
  std::vector<VesaModeDescription> modes;
};
VesaDescription DefaultVesaDescription(uint32_t videoMemoryBytes);
void SetVesaDescription(const VesaDescription& description);
const VesaDescription& CurrentVesaDescription();

// Real-mode far pointers (segment:offset) the VESA blocks hold, resolved to
// host memory: the conventional arena and the video BIOS area at C000h.
// nullptr when [pointer, pointer + length) lies elsewhere.
const uint8_t* ResolveFarPointer(uint32_t farPointer, uint32_t length);

}  // namespace platform::video
