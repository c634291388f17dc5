// The paging model of the directory list (dir_list.h): pages of perPage
// entries in columns of kRowsPerColumn rows, the marker's movements over
// them and the mouse's hit test. Every movement goes through MoveMarkerTo,
// which keeps page, pageFirst, rowInPage, column and current in step with
// currentIndex.
#include <algorithm>
#include <cstdlib>

#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_list.h"

namespace viewer {
namespace {

// The entry at index, walked from the nearest place known: the first or
// last entry, or from (from, fromIndex) when given.
DirEntry* Walk(int index, DirEntry* from = nullptr, int fromIndex = 0) {
  const ListState& s = listState;
  if (index < 0 || index >= s.entryCount) return nullptr;
  DirEntry* entry = s.dirList;
  int at = 0;
  if (s.entryCount - 1 - index < index) {
    entry = s.dirListLast;
    at = s.entryCount - 1;
  }
  if (from && std::abs(fromIndex - index) < std::abs(at - index)) {
    entry = from;
    at = fromIndex;
  }
  while (entry && at < index) entry = entry->next, ++at;
  while (entry && at > index) entry = entry->prev, --at;
  return entry;
}

}  // namespace

DirEntry* EntryAt(int index) { return Walk(index); }

int ColumnsPerPage() { return std::max(1, listState.perPage / kRowsPerColumn); }

void MoveMarkerTo(int index) {
  ListState& s = listState;
  if (s.entryCount <= 0) return;
  index = std::clamp(index, 0, s.entryCount - 1);
  if (s.current && index == s.currentIndex) return;
  DirEntry* target = Walk(index, s.current, s.currentIndex);
  if (!target) return;
  const int page = index / s.perPage;
  const int rowInPage = index - page * s.perPage;
  if (page != s.page || !s.pageFirst) {
    DirEntry* first = target;
    for (int i = 0; first && i < rowInPage; ++i) first = first->prev;
    s.pageFirst = first;
    s.page = page;
    s.listChanged = true;
  }
  s.currentIndex = index;
  s.rowInPage = rowInPage;
  s.column = rowInPage / kRowsPerColumn;
  s.current = target;
  s.markerMoved = true;
}

void NextEntry() {
  if (listState.currentIndex + 1 < listState.entryCount) MoveMarkerTo(listState.currentIndex + 1);
}

void PreviousEntry() {
  if (listState.currentIndex > 0) MoveMarkerTo(listState.currentIndex - 1);
}

void NextPage() {
  // The same row of the next page, or the last entry when that is short.
  MoveMarkerTo(std::min(listState.currentIndex + listState.perPage, listState.entryCount - 1));
}

void PreviousPage() {
  const ListState& s = listState;
  MoveMarkerTo(s.page > 0 ? s.currentIndex - s.perPage : 0);
}

void ColumnRight() {
  MoveMarkerTo(std::min(listState.currentIndex + kRowsPerColumn, listState.entryCount - 1));
}

void ColumnLeft() {
  const ListState& s = listState;
  if (s.column > 0) {
    MoveMarkerTo(s.currentIndex - kRowsPerColumn);
  } else if (s.page > 0) {
    // The same row of the previous page's last column.
    int index = s.currentIndex - s.perPage;
    for (int column = 1; column < ColumnsPerPage(); ++column) index += kRowsPerColumn;
    MoveMarkerTo(index);
  } else {
    MoveMarkerTo(0);
  }
}

void FirstOfPage() { MoveMarkerTo(listState.page * listState.perPage); }

void LastOfPage() {
  const ListState& s = listState;
  MoveMarkerTo(std::min(s.page * s.perPage + s.perPage - 1, s.entryCount - 1));
}

void FirstOfList() { MoveMarkerTo(0); }

void LastOfList() { MoveMarkerTo(listState.entryCount - 1); }

bool JumpToName(char c) {
  ListState& s = listState;
  if (!s.current || s.entryCount <= 0) return false;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  s.savedPosition = SavedPosition{s.current, s.pageFirst, s.currentIndex};
  DirEntry* entry = s.current;
  int index = s.currentIndex;
  // Once round the list at most; the starting entry ends the search.
  for (int step = 1; step < s.entryCount; ++step) {
    entry = entry->next;
    ++index;
    if (!entry) {
      entry = s.dirList;
      index = 0;
    }
    if (!entry || entry == s.savedPosition.current) break;
    if (entry->name[0] == c) {
      MoveMarkerTo(index);
      return true;
    }
  }
  return false;
}

void RecomputePosition() {
  ListState& s = listState;
  // The entries are counted again: removals may have left the count behind.
  int count = 0;
  DirEntry* last = nullptr;
  for (DirEntry* entry = s.dirList; entry; entry = entry->next) last = entry, ++count;
  s.entryCount = count;
  s.dirListLast = last;
  if (s.perPage <= 0) s.perPage = 120;
  s.pageCount = (count + s.perPage - 1) / s.perPage;
  s.listChanged = true;
  s.markerMoved = true;
  if (count == 0) {
    s.current = s.pageFirst = nullptr;
    s.page = s.currentIndex = s.rowInPage = s.column = 0;
    return;
  }
  s.currentIndex = std::clamp(s.currentIndex, 0, count - 1);
  s.page = s.currentIndex / s.perPage;
  s.rowInPage = s.currentIndex - s.page * s.perPage;
  s.column = s.rowInPage / kRowsPerColumn;
  s.current = Walk(s.currentIndex);
  s.pageFirst = Walk(s.page * s.perPage);
}

int HitTest(int x, int y) {
  const ListState& s = listState;
  if (x < 4 || x > 635 || y < 114 || y > 473) return -1;
  int column = -1;
  if (options.FILE_INFO && s.descShown) {
    if (x <= 633) column = 0;
  } else if (options.FILE_INFO) {
    if (x <= 315) column = 0;
    else if (x >= 322 && x <= 633) column = 1;
  } else {
    static constexpr int kFrom[] = {5, 164, 323, 482};
    static constexpr int kTo[] = {156, 315, 474, 633};
    for (int c = 0; c < 4; ++c)
      if (x >= kFrom[c] && x <= kTo[c]) column = c;
  }
  if (column < 0) return -1;
  int index = s.page * s.perPage + column * kRowsPerColumn + (y - 114) / 12;
  return index < s.entryCount ? index : -1;
}

}  // namespace viewer
