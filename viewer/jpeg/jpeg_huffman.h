// Entropy decoding of the first scan: the unstuffed entropy-data buffer, the
// Huffman decoding tables with a 10-bit lookahead, and the block decoder with
// DC prediction, dequantisation and restarts.
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

// Natural index of the k-th coefficient in zigzag order; entries 64..79 are 63
// so that a run overshooting the block lands on the last coefficient.
extern const std::array<uint8_t, 80> kZigzagPosition;

// Converts the restart interval to blocks, resets the bit reader, fills the
// buffer and builds the tables the scan uses.
void JpegBuildTables();
// Brings more entropy data into the buffer (called by the bit reader when it
// reaches the end of the clean bytes).
void JpegRefill();
// The file ended before its end-of-image marker: the scan's data were cut
// short, and the rows after the cut were decoded from no data (a
// progressive image: its scans stopped before the marker).
bool JpegDataEndedEarly();

// Clears n blocks of 64 coefficients (natural order) at destination, then
// decodes n consecutive blocks of the component in scan slot 0..3.
void DecodeBlocks(int16_t* destination, uint16_t n, int slot);
// Decodes n blocks as DecodeBlocks does but stores only each block's
// dequantised coefficient 0 (at destination[64 * b]) and nothing else: for
// the previews made from the DC alone.
void DecodeDcOnly(int16_t* destination, uint16_t n, int slot);
// Decodes n blocks and stores nothing, keeping the bit stream and the DC
// prediction in step (the chroma blocks of the grey previews).
void SkipBlocks(uint16_t n, int slot);

// Decodes mcus consecutive MCUs in one call, each lumaBlocks (1, 2 or 4)
// blocks of slot 0 followed, with chroma, by one block of slot 1 and one of
// slot 2, exactly as the DecodeBlocks calls per MCU would; store selects
// what is kept:
//   kAll: every block, cleared and filled, the MCUs' blocks consecutive
//         (lumaBlocks + 2 per MCU with chroma, else lumaBlocks);
//   kLuma: only the luminance blocks, cleared and filled, lumaBlocks per MCU;
//   kLumaDc: only the dequantised coefficient 0 of each luminance block, one
//         value per block (destination[lumaBlocks * m + k]).
enum class McuStore : uint8_t { kAll, kLuma, kLumaDc };
void DecodeMcus(int16_t* destination, uint16_t mcus, uint32_t lumaBlocks, bool chroma, McuStore store);

// Builds mincode, maxcode, valptr and the lookahead of one table from its
// counts and symbols (exposed for the tests).
struct HuffmanTable;
void BuildHuffmanTable(HuffmanTable& table);

}  // namespace viewer
