// One line of DESCRIPT.ION taken apart, byte by byte, so that a line of any
// length is split with bounded storage: what the handlers see (the name, 12
// characters; the description, 200; the viewer's data, 255) and the places
// of every part in the line, from which a rewrite copies the line's own
// bytes whole. And the other way: what a rewrite writes for a line, given
// what the handler left.
//
// A line is name, blank, description, then program fields (04h, a letter,
// data). The description starts right after the first blank, so blanks
// that follow it belong to the description and are kept; a line without a
// blank has an empty description and no fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

inline constexpr char kFieldMark = 0x04;
inline constexpr char kOwnLetter = 'L';
inline constexpr size_t kKeptName = 12, kKeptDescription = 200, kKeptOwnData = 255;

struct LineSplit {
  // What is kept for the handler.
  std::string name, description, ownData;
  bool nameCut = false;  // the name is longer than kKeptName
  // Places, from the start of the line, its end excluding the line end.
  uint32_t nameEnd = 0;      // the first blank, else the end
  uint32_t descStart = 0;    // after the first blank, else the end
  uint32_t fieldsStart = 0;  // the first 04h after descStart, else the end
  uint32_t ownStart = 0;     // the 04h of the viewer's field, else the end
  uint32_t afterOwn = 0;     // the 04h after the viewer's data, else the end
  uint32_t end = 0;
  // Scanning state.
  uint8_t state = 0;
  uint32_t length = 0, lastMark = 0;
};

void SplitStart(LineSplit& split);
void SplitByte(LineSplit& split, uint8_t byte);
void SplitEnd(LineSplit& split);

// A piece of a line to write: the line's own bytes [from, to) (lower-cased
// A-Z when lower), or a text.
struct LinePiece {
  bool fromLine = false;
  bool lower = false;
  uint32_t from = 0, to = 0;
  std::string text;
};

enum class LineFate : uint8_t { kUnchanged, kDropped, kComposed };

// What becomes of a line after the handler left name, description and
// ownData: unchanged (copied byte for byte, line end included), dropped (an
// emptied name), or composed of pieces (the line end not included). Each
// text the handler left as it was is written from the line, whole.
LineFate ComposeLine(const LineSplit& split, const std::string& name, const std::string& description,
                     const std::string& ownData, std::vector<LinePiece>& pieces);

}  // namespace viewer
