// The order of the directory list: the keys of SORT_ORDER with their
// directions and the ".." rule, and the merge sort against the insertion
// sort the order is defined by.
#include "viewer/ui/dir_sort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_list.h"

namespace viewer {
namespace {

// stamp is held unsigned so that values with bit 31 set can be written plainly, although the sort
// compares them as signed numbers.
struct Item {
  const char* name;
  bool directory;
  int32_t size;
  uint32_t stamp;
};

// The items as the list in the order given (sequence from 1).
void UseList(std::vector<DirEntry>& entries, const std::vector<Item>& items) {
  // As the list consists of pointers into this vector, it gets its full size before the first link
  // is made and must outlive the use of listState.
  entries.assign(items.size(), DirEntry{});
  listState = ListState{};
  for (size_t i = 0; i < items.size(); ++i) {
    DirEntry& e = entries[i];
    // At most 12 characters are copied, the length of an 8.3 name. A name of exactly 12 would get
    // no terminator from strncpy and depends on the zeros the entry was created with.
    std::strncpy(e.name, items[i].name, 12);
    e.kind = items[i].directory ? kKindDirectory : kKindUnidentified;
    e.size = items[i].size;
    e.stamp = items[i].stamp;
    // The sequence records the place in the directory, which decides between entries that are
    // equal under every key.
    e.sequence = static_cast<uint16_t>(i + 1);
    e.prev = i > 0 ? &entries[i - 1] : nullptr;
    e.next = i + 1 < items.size() ? &entries[i + 1] : nullptr;
  }
  listState.dirList = entries.empty() ? nullptr : &entries.front();
  listState.dirListLast = entries.empty() ? nullptr : &entries.back();
  // The count is set by hand because nothing here calls RecomputePosition to derive it from the
  // links.
  listState.entryCount = static_cast<int>(entries.size());
}

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  const DirEntry* previous = nullptr;
  for (const DirEntry* e = listState.dirList; e; e = e->next) {
    // Following next alone would miss a sort that relinked only one direction, so each back link
    // is checked on the way. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    EXPECT_EQ(e->prev, previous);
    names.emplace_back(e->name);
    previous = e;
  }
  // For an empty list previous is still null, so the last pointer must be null too.
  EXPECT_EQ(listState.dirListLast, previous);
  return names;
}

constexpr uint8_t kDown = kSortDescending;

struct OrderCase {
  const char* label;
  // The first key weighs most, and a later one is consulted only on a tie. A key is a sort code,
  // with kSortDescending added to turn its direction.
  std::array<uint8_t, 5> keys;
  std::vector<Item> items;
  std::vector<std::string> sorted;
};
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.label; }

class SortOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SortOrderTest, ListsInTheOrderOfTheKeys) {
  const OrderCase& c = GetParam();
  ResetOptionVariables();
  // SortDirectoryList takes its keys from the option and its entries from listState, so both are
  // in place before the call.
  options.SORT_ORDER = c.keys;
  std::vector<DirEntry> entries;
  UseList(entries, c.items);
  SortDirectoryList();
  EXPECT_EQ(ListedNames(), c.sorted);
}

// The stamps all differ, so a sort by date has no ties. The two directories share size 0, which
// makes the size cases show how a tie is settled.
const std::vector<Item> kFolder = {
    {"ZETA", false, 40, 0x5A210000}, {"B.GIF", false, 300, 0x5A230000}, {"..", true, 0, 0x5A200000},
    {"A.JPG", false, 10, 0x5A220000}, {"PICS", true, 0, 0x5A240000},    {"C.GIF", false, 20, 0x5A250000},
    {"README", false, 5, 0x5A260000}};

// A descending key turns only itself. In SizeDown the files go 300, 40, 20, 10, 5, and the two
// entries of size 0 keep their directory order, \"..\" third before PICS fifth. In ExtDown the
// names within GIF still rise, B before C. With kSortNone first, the differing sequence numbers
// settle every comparison, so the name key after it has no effect.
INSTANTIATE_TEST_SUITE_P(
    Keys, SortOrderTest,
    ::testing::Values(
        OrderCase{"DirName", {kSortDir, kSortName, 0, 0, 0}, kFolder,
                  {"..", "PICS", "A.JPG", "B.GIF", "C.GIF", "README", "ZETA"}},
        // ".." first, names without an extension before those with one.
        OrderCase{"ExtName", {kSortExt, kSortName, 0, 0, 0}, kFolder,
                  {"..", "PICS", "README", "ZETA", "B.GIF", "C.GIF", "A.JPG"}},
        // Largest first; the directories' size 0 puts them last.
        OrderCase{"SizeDown", {kSortSize | kDown, 0, 0, 0, 0}, kFolder,
                  {"B.GIF", "ZETA", "C.GIF", "A.JPG", "README", "..", "PICS"}},
        OrderCase{"DirSizeDown", {kSortDir, kSortSize | kDown, 0, 0, 0}, kFolder,
                  {"..", "PICS", "B.GIF", "ZETA", "C.GIF", "A.JPG", "README"}},
        // The descending inversion is taken as it stands: ".." goes last.
        OrderCase{"ExtDown", {kSortExt | kDown, kSortName, 0, 0, 0}, kFolder,
                  {"A.JPG", "B.GIF", "C.GIF", "PICS", "README", "ZETA", ".."}},
        OrderCase{"NoneKeepsTheDirectoryOrder", {kSortNone, kSortName, 0, 0, 0}, kFolder,
                  {"ZETA", "B.GIF", "..", "A.JPG", "PICS", "C.GIF", "README"}},
        OrderCase{"NoneDownReverses", {kSortNone | kDown, 0, 0, 0, 0}, kFolder,
                  {"README", "C.GIF", "PICS", "A.JPG", "..", "B.GIF", "ZETA"}},
        OrderCase{"DateDown", {kSortDate | kDown, 0, 0, 0, 0}, kFolder,
                  {"README", "C.GIF", "PICS", "B.GIF", "A.JPG", "ZETA", ".."}},
        // The packed date and time compare signed: a stamp with bit 31 set
        // (dates from 2044) comes before 1980.
        OrderCase{"DateIsSigned", {kSortDate, 0, 0, 0, 0},
                  {{"NEW.JPG", false, 1, 0x80210000}, {"OLD.JPG", false, 1, 0x00210000}},
                  {"NEW.JPG", "OLD.JPG"}},
        // Equal under every key: the directory's order decides.
        OrderCase{"TiesKeepSequence", {kSortSize, kSortDir, 0, 0, 0},
                  {{"B", false, 7, 0}, {"A", false, 7, 0}, {"C", false, 7, 0}}, {"B", "A", "C"}},
        OrderCase{"ZeroEndsTheKeys", {kSortSize, 0, kSortName, 0, 0},
                  {{"B", false, 7, 0}, {"A", false, 7, 0}}, {"B", "A"}},
        OrderCase{"Empty", {kSortDir, kSortName, 0, 0, 0}, {}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.label); });

// The order as defined: each entry in list order moved back past every
// earlier entry that belongs after it.
std::vector<std::string> InsertionSorted(std::vector<DirEntry*> list, const std::array<uint8_t, 5>& keys) {
  // The list is a copy of the pointers, so moving them about leaves the links of the real entries
  // untouched.
  for (size_t i = 1; i < list.size(); ++i) {
    DirEntry* entry = list[i];
    size_t j = i;
    if (!EntryAfter(*list[j - 1], *entry, keys)) continue;
    // The walk stops at the first earlier entry that does not belong after this one, even if
    // others before that would. Equal entries are not passed, which keeps them in their order.
    while (j > 0 && EntryAfter(*list[j - 1], *entry, keys)) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = entry;
  }
  std::vector<std::string> names;
  // Many entries share a name, so the sequence is added to tell them apart: A/3 and A/7 are
  // different results.
  for (DirEntry* e : list) names.push_back(std::string(e->name) + "/" + std::to_string(e->sequence));
  return names;
}

TEST(SortDirectoryList, GivesTheInsertionSortsOrderForEveryKeyAndDirection) {
  ResetOptionVariables();
  // The fixed seed gives the same lists on each run, so a failure can be repeated.
  std::mt19937 random(13);
  const char* const names[] = {"..", "A", "A.JPG", "B.JPG", "A.GIF", "Z", "ZZ.Z", "PIC.PNG", "B"};
  std::vector<std::array<uint8_t, 5>> orders;
  // Each key value is tried in both directions, alone and with the name as second key, which makes
  // four orders a value.
  for (uint8_t key = 0; key <= kSortDate; ++key)
    for (uint8_t direction : {uint8_t{0}, kDown}) {
      orders.push_back({static_cast<uint8_t>(key | direction), 0, 0, 0, 0});
      orders.push_back({static_cast<uint8_t>(key | direction), kSortName, 0, 0, 0});
    }
  for (int i = 0; i < 40; ++i) {
    std::array<uint8_t, 5> keys{};
    // A draw of 0 can land in any of the five places, so some orders also have keys standing after
    // a zero.
    for (uint8_t& key : keys) key = static_cast<uint8_t>(random() % 6 | (random() % 2 ? kDown : 0));
    orders.push_back(keys);
  }
  for (const auto& keys : orders) {
    for (int round = 0; round < 6; ++round) {
      // The count runs from 0 to 89, so empty lists and lists of one entry can turn up as well.
      const int count = static_cast<int>(random() % 90);
      std::vector<DirEntry> entries(static_cast<size_t>(count));
      std::vector<DirEntry*> list;
      for (int i = 0; i < count; ++i) {
        DirEntry& e = entries[static_cast<size_t>(i)];
        std::strcpy(e.name, names[random() % std::size(names)]);
        e.kind = random() % 3 == 0 ? kKindDirectory : kKindUnidentified;
        // Three sizes in four are 0 to 4, which makes ties frequent. The rest use all 32 bits and
        // may be negative after the cast. The stamps below mix small and full-range values in the
        // same way.
        e.size = static_cast<int32_t>(random() % 4 == 0 ? random() : random() % 5);
        e.stamp = random() % 2 ? static_cast<uint32_t>(random()) : random() % 3;
        // Mostly the directory's order; a few repeats put stability to the test.
        e.sequence = static_cast<uint16_t>(random() % 5 == 0 ? 1 : i + 1);
        e.prev = i > 0 ? &entries[static_cast<size_t>(i - 1)] : nullptr;
        e.next = i + 1 < count ? &entries[static_cast<size_t>(i + 1)] : nullptr;
        list.push_back(&e);
      }
      listState = ListState{};
      listState.dirList = list.empty() ? nullptr : list.front();
      listState.dirListLast = list.empty() ? nullptr : list.back();
      listState.entryCount = count;
      options.SORT_ORDER = keys;
      // The expected order is worked out while the entries are still linked as built, before the
      // sort under test touches them.
      const std::vector<std::string> expected = InsertionSorted(list, keys);
      SortDirectoryList();
      std::vector<std::string> sorted;
      const DirEntry* previous = nullptr;
      // previous takes the current entry before e moves on; the two steps must stay in this order
      // for the back link check to hold.
      for (const DirEntry* e = listState.dirList; e; previous = e, e = e->next) {
        ASSERT_EQ(e->prev, previous);
        sorted.push_back(std::string(e->name) + "/" + std::to_string(e->sequence));
      }
      ASSERT_EQ(listState.dirListLast, previous);
      ASSERT_EQ(sorted, expected) << "keys " << int{keys[0]} << "," << int{keys[1]} << "," << int{keys[2]};
    }
  }
  listState = ListState{};
}

}  // namespace
}  // namespace viewer
