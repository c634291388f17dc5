// Sorting the directory list. The order is total (sequence decides last), so
// any stable sort gives the one result the insertion sort the list was once
// sorted with gives; a merge sort of the links keeps 10,000 names in host
// order from costing 50 million comparisons.
#include "viewer/ui/dir_sort.h"

#include <cstring>
#include <string_view>

#include "viewer/startup/option_variables.h"

namespace viewer {
namespace {

struct Verdict {
  bool after = false;
  bool equal = false;
};

std::string_view ExtensionOf(const DirEntry& entry) {
  const char* dot = std::strchr(entry.name, '.');
  return dot ? std::string_view(dot + 1) : std::string_view();
}

bool IsDotDot(const DirEntry& entry) { return std::strcmp(entry.name, "..") == 0; }

template <class T>
Verdict Compare(T a, T b) {
  return Verdict{a > b, a == b};
}

Verdict ByKey(const DirEntry& a, const DirEntry& b, uint8_t key) {
  switch (key & ~kSortDescending) {
    case kSortNone:
      return Verdict{a.sequence > b.sequence, &a == &b};
    case kSortDir: {
      bool aDirectory = a.kind == kKindDirectory, bDirectory = b.kind == kKindDirectory;
      return Verdict{!aDirectory && bDirectory, aDirectory == bDirectory};
    }
    case kSortName:
      return Compare(std::strcmp(a.name, b.name), 0);
    case kSortExt:
      // ".." comes first, whatever the extensions.
      if (IsDotDot(a) || IsDotDot(b)) return Verdict{!IsDotDot(a), IsDotDot(a) && IsDotDot(b)};
      return Compare(ExtensionOf(a).compare(ExtensionOf(b)), 0);
    case kSortSize:
      return Compare(a.size, b.size);
    case kSortDate:
      return Compare(static_cast<int32_t>(a.stamp), static_cast<int32_t>(b.stamp));
    default:
      return Verdict{false, true};
  }
}

// Merges two sorted chains (linked by next); a's entries stay ahead of b's
// equals, so the sort is stable.
DirEntry* Merge(DirEntry* a, DirEntry* b, const std::array<uint8_t, 5>& keys) {
  DirEntry* head = nullptr;
  DirEntry* tail = nullptr;
  while (a && b) {
    DirEntry* taken;
    if (EntryAfter(*a, *b, keys)) {
      taken = b;
      b = b->next;
    } else {
      taken = a;
      a = a->next;
    }
    if (tail) tail->next = taken; else head = taken;
    tail = taken;
  }
  DirEntry* rest = a ? a : b;
  if (tail) tail->next = rest; else head = rest;
  return head;
}

// Cuts the first count entries off the chain; returns the rest.
DirEntry* Split(DirEntry* chain, int count) {
  for (int i = 1; chain && i < count; ++i) chain = chain->next;
  if (!chain) return nullptr;
  DirEntry* rest = chain->next;
  chain->next = nullptr;
  return rest;
}

}  // namespace

bool EntryAfter(const DirEntry& a, const DirEntry& b, const std::array<uint8_t, 5>& keys) {
  for (uint8_t key : keys) {
    if (key == 0) break;
    Verdict verdict = ByKey(a, b, key);
    if (verdict.equal) continue;
    return (key & kSortDescending) ? !verdict.after : verdict.after;
  }
  return a.sequence > b.sequence;
}

void SortDirectoryList() {
  const std::array<uint8_t, 5>& keys = options.SORT_ORDER;
  DirEntry* list = listState.dirList;
  // Bottom-up: runs of width 1, 2, 4, ... merged pairwise along the chain.
  for (int width = 1; list; width *= 2) {
    DirEntry* merged = nullptr;
    DirEntry* mergedTail = nullptr;
    DirEntry* rest = list;
    int runs = 0;
    while (rest) {
      DirEntry* left = rest;
      DirEntry* right = Split(left, width);
      rest = Split(right, width);
      DirEntry* run = Merge(left, right, keys);
      if (mergedTail) mergedTail->next = run; else merged = run;
      mergedTail = run;
      while (mergedTail->next) mergedTail = mergedTail->next;
      ++runs;
    }
    list = merged;
    if (runs <= 1) break;
  }
  // The back links and the last entry again.
  DirEntry* previous = nullptr;
  for (DirEntry* entry = list; entry; entry = entry->next) {
    entry->prev = previous;
    previous = entry;
  }
  listState.dirList = list;
  listState.dirListLast = previous;
}

}  // namespace viewer
