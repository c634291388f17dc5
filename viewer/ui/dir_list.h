// The directory list: one entry per listed name in display order, read from
// the directory shown, filtered and sorted, and the paging model the marker
// moves in (pages of perPage entries in columns of 30 rows).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/ui/entry_link.h"

namespace viewer {

// DirEntry::kind besides the format codes (format number, 80h for colour).
inline constexpr uint8_t kKindDirectory = 127;
inline constexpr uint8_t kKindUnidentified = 254;
inline constexpr uint8_t kKindNotImage = 255;
// DirEntry::infoBits: the user tagged the entry.
inline constexpr uint8_t kEntryTagged = 0x80;
// DirEntry::descState.
inline constexpr uint8_t kDescHasLine = 0x01, kDescFactsKnown = 0x02;

inline constexpr int kRowsPerColumn = 30;

// 48 bytes: entries come from the DOS arena in pages (dir_list.cpp).
struct DirEntry {
  EntryLink<DirEntry> next = nullptr;
  EntryLink<DirEntry> prev = nullptr;
  int32_t size = 0;          // bytes; 0 for directories
  uint32_t stamp = 0;        // packed DOS date (high word) and time
  char* description = nullptr;  // zero-terminated, or none
  char name[13] = {};        // upper-case 8.3 name, such as PHOTO.JPG
  uint8_t kind = kKindUnidentified;
  uint16_t sequence = 0;     // position in the directory's own order, from 1
  uint16_t width = 0, height = 0;
  uint8_t infoBits = 0;
  uint8_t colours = 0;
  uint8_t descState = 0;
};

struct SavedPosition {
  DirEntry* current = nullptr;
  DirEntry* pageFirst = nullptr;
  int currentIndex = 0;
};

struct ListState {
  DirEntry* dirList = nullptr;      // first entry
  DirEntry* dirListLast = nullptr;
  int entryCount = 0;
  int perPage = 120;
  int pageCount = 0;
  int page = 0;
  int currentIndex = 0;
  int rowInPage = 0;
  int column = 0;
  DirEntry* pageFirst = nullptr;
  DirEntry* current = nullptr;
  bool listChanged = false;
  bool markerMoved = false;
  // Set by the file information column (one column with descriptions).
  bool infoComplete = false;
  bool descShown = false;
  std::array<int, 26> driveMarks{};
  SavedPosition savedPosition;
};
extern ListState listState;

// Reads currentDir (prompts.h) + "*.*": hidden and volume-label names left
// out, directories (".." included, "." not) as kind 127, files that pass the
// filters as kind 254; sorted by SORT_ORDER; perPage from FILE_INFO; the
// marker on startName when startIndex is -1, else on startIndex when it is
// below entryCount, else on the first entry. Names are left out silently
// while memory for an entry is short.
void ReadDirectoryList(int startIndex, std::string_view startName);
// Frees every entry and its description.
void FreeDirectoryList();
// Takes the entry under the marker out of the list, its description freed
// and its memory given back as far as its page allows. The marker moves to
// the next entry, to the previous one when it was the last, to none when it
// was the only one; page, pageFirst, rowInPage and column follow.
void RemoveCurrentEntry();
// FILE_EXCLUDE, then FILE_FILTER, on the padded 12-character form.
bool PassesFilters(std::string_view name);
// The stable sort of the list by SORT_ORDER (sequence decides last).
void SortDirectoryList();
// The entry at index (from 0), or none.
DirEntry* EntryAt(int index);
// The number of columns a page has (4, 2 or 1).
int ColumnsPerPage();

// Movements; each does nothing when it cannot move, and keeps page,
// pageFirst, rowInPage, column and current consistent, setting markerMoved
// (and listChanged when the page changes).
void MoveMarkerTo(int index);
void NextEntry();
void PreviousEntry();
void NextPage();
void PreviousPage();
void ColumnRight();
void ColumnLeft();
void FirstOfPage();
void LastOfPage();
void FirstOfList();
void LastOfList();
// Forward from the marker (wrapping) to the next name beginning with c;
// true when the marker moved.
bool JumpToName(char c);
// After entries were removed or perPage changed: page, pageFirst,
// rowInPage and column again from currentIndex (kept below entryCount).
void RecomputePosition();

// The entry under the mouse at screen pixel (x, y), or -1.
int HitTest(int x, int y);

// The directory changes, from currentDir: the new currentDir, or
// false when there is none (a root has no parent; a path past 67 characters
// is not entered; a drive that does not answer with a path of its own).
// ParentDirectory also gives the last component of the directory left.
bool ParentDirectory(std::string& directory, std::string& componentLeft);
bool SubDirectory(std::string_view name, std::string& directory);
// Reads the current directory of drive letter, leaving the current drive as
// it was; the directory shown becomes its drive's current directory.
bool DriveDirectory(char letter, std::string& directory);

}  // namespace viewer
