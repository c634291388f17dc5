/*
 * Splits a line with a small state machine fed one byte at a time, then turns the handler's texts
 * back into a list of pieces to write. SplitStart must come first, then SplitByte for every byte
 * without the line end, then SplitEnd, which settles the places not found. ComposeLine relies on
 * those settled places, and copies nothing itself: its pieces hold offsets into the line, for the
 * caller to read from the file.
 */
#include "viewer/ui/description_line.h"

namespace viewer {
namespace {

constexpr uint32_t kUnset = UINT32_MAX;

enum SplitState : uint8_t {
  kInName,
  kInDescription,
  kAfterMark,   // a 04h seen in the search: its next byte tells the field
  kOtherField,  // another program's field, up to the next 04h
  kInOwnData,
  kSearchDone,
};

// Bytes past the limit are dropped from the kept text only; the places still count them, so a
// rewrite can copy them.
void Keep(std::string& text, size_t limit, uint8_t byte) {
  if (text.size() < limit) text.push_back(static_cast<char>(byte));
}

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

LinePiece FromLine(uint32_t from, uint32_t to, bool lower = false) {
  LinePiece piece;
  piece.fromLine = true;
  piece.lower = lower;
  piece.from = from;
  piece.to = to;
  return piece;
}

LinePiece Text(std::string text) {
  LinePiece piece;
  piece.text = std::move(text);
  return piece;
}

}  // namespace

void SplitStart(LineSplit& split) {
  split = LineSplit{};
  split.descStart = split.fieldsStart = split.ownStart = split.afterOwn = kUnset;
  split.state = kInName;
}

void SplitByte(LineSplit& split, uint8_t byte) {
  // Counted in every state, even after the search is done, because SplitEnd takes the line's end
  // from it.
  const uint32_t at = split.length++;
  switch (split.state) {
    case kInName:
      if (byte == ' ') {
        split.nameEnd = at;
        split.descStart = at + 1;
        split.state = kInDescription;
      } else if (split.name.size() < kKeptName) {
        split.name.push_back(static_cast<char>(byte));
      } else {
        split.nameCut = true;
      }
      break;
    case kInDescription:
      if (byte == kFieldMark) {
        split.fieldsStart = split.lastMark = at;
        split.state = kAfterMark;
      } else {
        Keep(split.description, kKeptDescription, byte);
      }
      break;
    case kAfterMark:
      if (byte == kOwnLetter) {
        // Steps back to the 04h before the letter, so that copying from ownStart takes the whole
        // field.
        split.ownStart = split.lastMark;
        split.state = kInOwnData;
      } else {
        // A 04h right after a 04h ends the search.
        split.state = byte == kFieldMark ? kSearchDone : kOtherField;
      }
      break;
    case kOtherField:
      if (byte == kFieldMark) {
        split.lastMark = at;
        split.state = kAfterMark;
      }
      break;
    case kInOwnData:
      if (byte == kFieldMark) {
        split.afterOwn = at;
        split.state = kSearchDone;
      } else {
        Keep(split.ownData, kKeptOwnData, byte);
      }
      break;
    default:
      break;
  }
}

// For "a.gif cat" nameEnd is 5 and descStart 6, while fieldsStart, ownStart and afterOwn all
// become 9, the end, so ranges between them are empty.
void SplitEnd(LineSplit& split) {
  split.end = split.length;
  if (split.state == kInName) split.nameEnd = split.end;
  for (uint32_t* place : {&split.descStart, &split.fieldsStart, &split.ownStart, &split.afterOwn}) {
    if (*place == kUnset) *place = split.end;
  }
}

LineFate ComposeLine(const LineSplit& split, const std::string& name, const std::string& description,
                     const std::string& ownData, std::vector<LinePiece>& pieces) {
  pieces.clear();
  // Compared with the kept texts, so an untouched long description counts as unchanged. This test
  // precedes the one for an empty name, or a line starting with a blank would be dropped.
  if (name == split.name && description == split.description && ownData == split.ownData)
    return LineFate::kUnchanged;
  if (name.empty()) return LineFate::kDropped;
  pieces.push_back(name == split.name ? FromLine(0, split.nameEnd, true) : Text(Lower(name)));
  pieces.push_back(Text(" "));
  if (description == split.description) {
    pieces.push_back(FromLine(split.descStart, split.fieldsStart));
  } else {
    pieces.push_back(Text(description));
  }
  // The other programs' fields before the viewer's stay in front of it.
  pieces.push_back(FromLine(split.fieldsStart, split.ownStart));
  // Emptied data leaves the viewer's field out altogether.
  if (!ownData.empty()) {
    const bool hadField = split.ownStart < split.end;
    if (hadField && ownData == split.ownData) {
      pieces.push_back(FromLine(split.ownStart, split.afterOwn));
    } else {
      pieces.push_back(Text(std::string(1, kFieldMark) + kOwnLetter + ownData));
    }
  }
  // Without an own field this range is empty: the other fields were all copied above, and a new
  // field ends the line.
  pieces.push_back(FromLine(split.afterOwn, split.end));
  return LineFate::kComposed;
}

}  // namespace viewer
