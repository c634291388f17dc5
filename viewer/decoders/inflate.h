// The inflater: a raw deflate stream (RFC 1951) pulled through an input feed
// and pushed, a piece at a time, through an output sink. The caller (the PNG
// decoder) owns the output buffer, checks the zlib header and ignores the
// Adler-32.
#pragma once

#include <cstdint>

namespace viewer {

// The farthest a match reaches back.
inline constexpr uint32_t kInflateWindowBytes = 32768;
// What the sink gets at a time (the last piece may be shorter).
inline constexpr uint32_t kInflatePieceBytes = 65536;
// The output buffer: the window behind the piece being written, the piece,
// and room for a match begun just before the piece's end to run past it.
inline constexpr uint32_t kInflateSlackBytes = 320;
inline constexpr uint32_t kInflateBufferBytes = kInflateWindowBytes + kInflatePieceBytes + kInflateSlackBytes;

// Called when the input range is used up: sets a new range and returns 0, or
// returns a non-zero code (100 after a read error or the end of the data).
using InflateFeedProc = uint16_t (*)();
// Receives the next count bytes of output (inside the output buffer); 0 to go
// on, non-zero to stop.
using InflateSinkProc = uint16_t (*)(const uint8_t* bytes, uint32_t count);

struct InflateState {
  uint8_t* inflateBuffer = nullptr;  // kInflateBufferBytes, the caller's
  uint32_t outputPos = 0;             // where the next byte goes in it
  // The input range the feed made available.
  const uint8_t* input = nullptr;
  uint32_t inputPos = 0;
  uint32_t inputEnd = 0;
  InflateFeedProc inflateFeed = nullptr;
  InflateSinkProc inflateSink = nullptr;
};
extern InflateState inflate;

// Result codes of Inflate besides the feed's and the sink's own.
inline constexpr uint16_t kInflateDone = 0;
inline constexpr uint16_t kInflateBadData = 1;      // bad lengths, codes, stored length, distance
inline constexpr uint16_t kInflateBadBlock = 2;     // block type 3, over-subscribed code
inline constexpr uint16_t kInflateNoMemory = 3;

// The fast path comes in two builds of the same code: with BMI2's shifts and
// masks (the default where the processor has them) and for every x86-64
// processor. Returns whether the BMI2 build is now in use; for tests.
bool UseBmi2FastPath(bool on);

// Decodes the whole stream. Before the call the buffer, the feed, the sink
// and an empty input range (inputPos == inputEnd) are set. The sink gets
// each piece of kInflatePieceBytes and once at the end what is left;
// the feed is asked only for bits the stream still needs. The tables of a
// dynamic block come from the DOS heap and are freed on every path.
uint16_t Inflate();

}  // namespace viewer
