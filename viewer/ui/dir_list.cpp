// Reading the directory list and changing directory.
//
// Entries live in pages of up to 128 taken from the DOS arena, so the
// viewer's memory checks see them as on the PC and an entry costs its 48
// bytes plus a quarter byte of page header. A page that does not fit is
// taken smaller, down to one entry; when not even that fits the names that
// follow are left out. The last page is cut to the entries it holds.
//
// The file services deliver only what DOS would show: 8.3 names in upper
// case (aliases for other host names), no FIFOs, sockets or links leading
// outside, and DESCRIPT.ION and dot-files with the hidden bit; "." and ".."
// below a drive's root only. The list skips hidden names itself.
#include "viewer/ui/dir_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/file_names.h"
#include "common/memory.h"
#include "common/text.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/prompts.h"

namespace viewer {

ListState listState;

namespace {

constexpr uint32_t kPageMark = 0x5045594C;  // a page header, not stale memory
constexpr uint16_t kEntriesPerPage = 128;
constexpr int32_t kLargestSize = 0x7FFFFFFF;

struct EntryPage {
  EntryPage* next;
  uint32_t mark;
  uint16_t capacity;
  uint16_t used;
};
static_assert(sizeof(EntryPage) == 16, "entries start on a paragraph");
static_assert(sizeof(DirEntry) == 48, "an entry's size is counted in the list's memory figures");

struct DirListModule {
  EntryPage* firstPage = nullptr;
  EntryPage* lastPage = nullptr;
};
DirListModule pages;

DirEntry* EntriesOf(EntryPage* page) {
  return reinterpret_cast<DirEntry*>(reinterpret_cast<uint8_t*>(page) + sizeof(EntryPage));
}

uint32_t PageBytes(uint32_t capacity) { return sizeof(EntryPage) + capacity * sizeof(DirEntry); }

// A page still as this module wrote it (a test may have set the arena up
// again since).
bool PageIntact(const EntryPage* page) {
  return platform::dos::SegmentOf(page) != 0 && page->mark == kPageMark && page->used <= page->capacity;
}

// A fresh entry, or nullptr when not even one more fits.
DirEntry* NewEntry() {
  EntryPage* page = pages.lastPage;
  if (!page || page->used == page->capacity) {
    uint32_t room = platform::dos::LargestFreeBytes();
    if (room < PageBytes(1)) return nullptr;
    auto capacity = static_cast<uint16_t>(std::min<uint32_t>(kEntriesPerPage, (room - PageBytes(0)) / sizeof(DirEntry)));
    void* block = platform::dos::AllocateBytes(PageBytes(capacity));
    if (!block) return nullptr;
    page = new (block) EntryPage{nullptr, kPageMark, capacity, 0};
    if (pages.lastPage) pages.lastPage->next = page; else pages.firstPage = page;
    pages.lastPage = page;
  }
  return new (EntriesOf(page) + page->used++) DirEntry{};
}

// The last page gives back the room it does not use.
void TrimLastPage() {
  EntryPage* page = pages.lastPage;
  if (!page || page->used == page->capacity) return;
  uint32_t paragraphs = (PageBytes(page->used) + 15) / 16;
  uint16_t largest = 0;
  if (platform::dos::ResizeBlock(platform::dos::SegmentOf(page), static_cast<uint16_t>(paragraphs), largest) ==
      platform::dos::kOk) {
    page->capacity = page->used;
  }
}

void Append(DirEntry* entry) {
  entry->prev = listState.dirListLast;
  entry->next = nullptr;
  if (listState.dirListLast) listState.dirListLast->next = entry; else listState.dirList = entry;
  listState.dirListLast = entry;
  ++listState.entryCount;
}

void FillEntry(DirEntry& entry, const platform::dos::SearchRecord& record, bool directory, uint16_t sequence) {
  common::ToZeroTerminated(common::UpperCase(record.name), entry.name, sizeof entry.name);
  // The size field is signed: a file past 2 GB shows as the largest size.
  entry.size = directory ? 0 : static_cast<int32_t>(std::min<uint32_t>(record.size, kLargestSize));
  entry.stamp = uint32_t{record.date} << 16 | record.time;
  entry.kind = directory ? kKindDirectory : kKindUnidentified;
  entry.sequence = sequence;
}

void ReadEntries() {
  using namespace platform::dos;
  SearchRecord record;
  uint16_t sequence = 0;
  for (DosError error = FindFirst(currentDir + "*.*", kAttrAny, record); error == kOk;
       error = FindNext(record)) {
    if (record.attributes & (kAttrHidden | kAttrVolume)) continue;
    bool directory = (record.attributes & kAttrDirectory) != 0;
    if (directory ? record.name == "." : !PassesFilters(record.name)) continue;
    // Memory does not come back while the list is read: the rest is left out.
    DirEntry* entry = NewEntry();
    if (!entry) break;
    FillEntry(*entry, record, directory, ++sequence);
    Append(entry);
  }
  TrimLastPage();
}

// An entry taken out of the list keeps its place in its page with no name.
bool Removed(const DirEntry& entry) { return entry.name[0] == '\0'; }

EntryPage* PageHolding(const DirEntry* entry, EntryPage** before) {
  *before = nullptr;
  for (EntryPage* page = pages.firstPage; page && PageIntact(page); *before = page, page = page->next) {
    const DirEntry* first = EntriesOf(page);
    if (entry >= first && entry < first + page->used) return page;
  }
  return nullptr;
}

// The removed entries at a page's end leave it; a page left with none is
// freed, any other gives back the room it no longer uses.
void ReleaseEntry(DirEntry* entry) {
  EntryPage* before = nullptr;
  EntryPage* page = PageHolding(entry, &before);
  entry->name[0] = '\0';
  if (!page) return;
  const uint16_t used = page->used;
  while (page->used > 0 && Removed(EntriesOf(page)[page->used - 1])) --page->used;
  if (page->used == used) return;
  if (page->used == 0) {
    if (before) before->next = page->next; else pages.firstPage = page->next;
    if (pages.lastPage == page) pages.lastPage = before;
    page->mark = 0;
    platform::dos::FreeBytes(page);
    return;
  }
  uint16_t largest = 0;
  const auto paragraphs = static_cast<uint16_t>((PageBytes(page->used) + 15) / 16);
  if (platform::dos::ResizeBlock(platform::dos::SegmentOf(page), paragraphs, largest) == platform::dos::kOk) {
    page->capacity = page->used;
  }
}

int IndexOfName(std::string_view name) {
  const std::string wanted = common::UpperCase(name);
  int index = 0;
  for (DirEntry* entry = listState.dirList; entry; entry = entry->next, ++index) {
    if (wanted == entry->name) return index;
  }
  return -1;
}

std::string WithTrailingBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

void FreeDirectoryList() {
  EntryPage* page = pages.firstPage;
  while (page && PageIntact(page)) {
    EntryPage* next = page->next;
    DirEntry* entries = EntriesOf(page);
    for (uint16_t i = 0; i < page->used; ++i) common::FreeText(entries[i].description, 0);
    page->mark = 0;
    platform::dos::FreeBytes(page);
    page = next;
  }
  pages = DirListModule{};
  ListState& s = listState;
  s.dirList = s.dirListLast = s.pageFirst = s.current = nullptr;
  s.entryCount = s.pageCount = s.page = s.currentIndex = s.rowInPage = s.column = 0;
  s.infoComplete = s.descShown = false;
  s.savedPosition = SavedPosition{};
}

void RemoveCurrentEntry() {
  ListState& s = listState;
  DirEntry* entry = s.current;
  if (!entry) return;
  DirEntry* next = entry->next;
  DirEntry* prev = entry->prev;
  if (prev) prev->next = next; else s.dirList = next;
  if (next) next->prev = prev; else s.dirListLast = prev;
  common::FreeText(entry->description, 0);
  entry->description = nullptr;
  entry->next = entry->prev = nullptr;
  ReleaseEntry(entry);
  s.current = s.pageFirst = nullptr;
  // The last entry gives the marker to the one before it.
  if (!next && s.currentIndex > 0) --s.currentIndex;
  RecomputePosition();
}

void ReadDirectoryList(int startIndex, std::string_view startName) {
  FreeDirectoryList();
  ReadEntries();
  SortDirectoryList();
  listState.perPage = options.FILE_INFO ? 60 : 120;
  RecomputePosition();
  int target = 0;
  if (startIndex == -1) {
    target = std::max(0, IndexOfName(startName));
  } else if (startIndex >= 0 && startIndex < listState.entryCount) {
    target = startIndex;
  }
  MoveMarkerTo(target);
  listState.listChanged = true;
  listState.markerMoved = true;
}

bool ParentDirectory(std::string& directory, std::string& componentLeft) {
  const std::string& shown = currentDir;
  if (shown.size() <= 3) return false;
  const std::string path = common::WithoutBackslash(shown);
  const size_t separator = path.rfind('\\');
  if (separator == std::string::npos) return false;
  componentLeft = path.substr(separator + 1);
  directory = WithTrailingBackslash(common::ExpandPath(path + "\\.."));
  return true;
}

bool SubDirectory(std::string_view name, std::string& directory) {
  // Expanded whole (".." names the parent); a path past 67 characters would
  // be another directory once cut, so it is not entered.
  std::string path = WithTrailingBackslash(
      platform::dos::ExpandPath(WithTrailingBackslash(platform::dos::ExpandPath(currentDir)) + std::string(name)));
  if (path.size() > common::kMaxDirectory) return false;
  directory = path;
  return true;
}

bool DriveDirectory(char letter, std::string& directory) {
  using namespace platform::dos;
  letter = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  if (letter < 'A' || letter > 'Z') return false;
  const std::string here{letter, ':', '.'};
  const char previous = CurrentDrive();
  // The drive answers when it can be made current and its current
  // directory (or, when that has gone, its root) can be entered.
  bool answered = SetCurrentDrive(letter) == kOk &&
                  (ChangeDirectory(here) == kOk || ChangeDirectory(std::string{letter, ':', '\\'}) == kOk);
  std::string current;
  answered = answered && GetCurrentDirectory(0, current) == kOk && CurrentDrive() == letter;
  (void)SetCurrentDrive(previous);
  if (!answered) return false;
  const std::string& shown = currentDir;
  const bool sameDrive = !shown.empty() && shown[0] == letter;
  if (!sameDrive && WithTrailingBackslash(std::string{letter, ':', '\\'} + current).size() > common::kMaxDirectory) {
    return false;
  }
  // Coming back to the drive left returns to the directory shown now.
  if (!shown.empty()) (void)ChangeDirectory(common::WithoutBackslash(shown));
  std::string path = WithTrailingBackslash(common::ExpandPath(here));
  if (path.size() > common::kMaxDirectory) return false;
  directory = path;
  return true;
}

}  // namespace viewer
