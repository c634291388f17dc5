// The Super-VGA card of the virtual PC: video memory seen through a 64 KB
// window with a bank register, the four planes and graphics controller of the
// 16-colour modes, the attribute controller's palette registers, the 256-entry
// DAC with 6-bit values, and the colour text screen.
//
// Video memory is reached through one access path per memory model, chosen
// again at every mode set or bank change: packed modes (8, 15/16, 24 and
// 32 bits) write straight into the window; planar modes go through the
// graphics controller with its latches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/video/text_screen.h"

namespace platform::video {

enum class MemoryModel : uint8_t { kText, kPlanar, kPacked };

// What is on screen now.
struct ModeState {
  uint16_t number = 0x03;  // BIOS mode, or the VESA mode number (100h and up)
  MemoryModel model = MemoryModel::kText;
  uint16_t width = 640, height = 400;  // pixels (text mode: 640x400 with the 8x16 font)
  uint8_t bitsPerPixel = 4;            // 4 planar, 8, 15, 16, 24 or 32
  uint32_t lineBytes = 160;            // bytes per line in video memory (per plane when planar)
};

// sizeKb of video memory (LYV_VRAM_KB, default 8192), rounded up to whole
// 64 KB banks and kept between 256 KB and 16 MB (what an 8-bit bank register
// reaches). Sets text mode 03h and adds the card's ports.
void InitCard(uint32_t sizeKb);
uint32_t VideoMemoryBytes();
const ModeState& CurrentMode();

// Every mode the card has, standard (below 100h) and VESA, whatever video
// memory holds; ModeFits tells whether video memory holds one.
const std::vector<ModeState>& CardModes();
bool ModeFits(const ModeState& mode);
// Sets a mode of the card that video memory holds: clears video memory
// unless keepMemory, loads the default palette, resets the graphics
// controller and sequencer, bank 0. False, and nothing changes, otherwise.
bool SetMode(uint16_t number, bool keepMemory);

// The colour text memory at B800h (the cells of the text screen).
TextCells& TextMemory();

// The bank register: bank n shows bytes n*65536 .. n*65536+65535 (of each
// plane in planar modes) in the window at A000h.
void SetBank(uint8_t bank);
uint8_t CurrentBank();

// Packed modes: the 65536 bytes of the window. A bank beyond video memory
// shows a scratch area that keeps nothing, so writes can never leave the
// card's memory.
uint8_t* PackedWindow();

// Planar modes: a read loads the four latches and returns plane
// (read map select) of that byte; a write goes through the graphics
// controller (write modes 0 and 2, set/reset, enable set/reset, bit mask,
// latches) and the sequencer's map mask.
uint8_t PlanarRead(uint16_t windowOffset);
void PlanarWrite(uint16_t windowOffset, uint8_t value);

// Direct views for the hosts and tests (no registers involved).
uint8_t* VideoMemory();                        // linear memory of packed modes
uint8_t PlaneByte(int plane, uint32_t offset);  // planar memory, per plane
void SetPlaneByte(int plane, uint32_t offset, uint8_t value);

// Colour registers.
struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;  // 0..63
};
std::array<Rgb6, 256>& Dac();
std::array<uint8_t, 16>& AttributePalette();  // attribute controller registers 0..15
uint8_t& OverscanColour();                    // register 11h

}  // namespace platform::video
