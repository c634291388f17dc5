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

// Clears n blocks of 64 coefficients (natural order) at destination, then
// decodes n consecutive blocks of the component in scan slot 0..3.
void DecodeBlocks(int16_t* destination, uint16_t n, int slot);

// Builds mincode, maxcode, valptr and the lookahead of one table from its
// counts and symbols (exposed for the tests).
struct HuffmanTable;
void BuildHuffmanTable(HuffmanTable& table);

}  // namespace viewer
