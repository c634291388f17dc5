// The paging model: every movement at its boundaries, the jump to a name,
// the position after removals, and the mouse's hit test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_list.h"

namespace viewer {
namespace {

// count entries F0000.JPG, F0001.JPG, ... (or the names given), perPage a
// page, the marker on index.
void UseEntries(std::vector<DirEntry>& entries, int count, int perPage, int index,
                const std::vector<std::string>& names = {}) {
  // Sizing the vector in one step comes first, because the links and listState below keep
  // addresses of its elements. A later reallocation would leave them dangling, so a test must not
  // grow the vector and must keep it alive as long as listState points into it.
  entries.assign(static_cast<size_t>(count), DirEntry{});
  listState = ListState{};
  for (int i = 0; i < count; ++i) {
    DirEntry& e = entries[static_cast<size_t>(i)];
    // The default names carry no leading zeros: entry 7 is F7.JPG and entry 199 is F199.JPG. When
    // names are given there must be at least count of them, since they are indexed without a
    // check.
    const std::string name = names.empty() ? "F" + std::to_string(i) + ".JPG" : names[static_cast<size_t>(i)];
    common::ToZeroTerminated(name, e.name, sizeof e.name);
    e.sequence = static_cast<uint16_t>(i + 1);
    e.prev = i > 0 ? &entries[static_cast<size_t>(i - 1)] : nullptr;
    e.next = i + 1 < count ? &entries[static_cast<size_t>(i + 1)] : nullptr;
  }
  // front() and back() are undefined on an empty vector, so a count of 0 gives a list with null
  // ends.
  listState.dirList = count ? &entries.front() : nullptr;
  listState.dirListLast = count ? &entries.back() : nullptr;
  listState.perPage = perPage;
  listState.currentIndex = index;
  RecomputePosition();
  // RecomputePosition fills in the entry count, the page and the pointers from the links, perPage
  // and currentIndex, and it may set the change flags as it does so. Clearing them last means that
  // a flag seen later was raised by the movement under test.
  listState.listChanged = listState.markerMoved = false;
}

// The state is what currentIndex alone says it must be.
void ExpectConsistent(const std::vector<DirEntry>& entries) {
  const ListState& s = listState;
  // The range is asserted before the index is used on entries below. A failed ASSERT leaves only
  // this helper; the calling test goes on with its next statement.
  ASSERT_GE(s.currentIndex, 0);
  ASSERT_LT(s.currentIndex, s.entryCount);
  EXPECT_EQ(s.page, s.currentIndex / s.perPage);
  EXPECT_EQ(s.rowInPage, s.currentIndex - s.page * s.perPage);
  // Index 95 with 60 a page gives page 1, row 95 - 60 = 35 and column 35 / 30 = 1, while pageFirst
  // is entry 60.
  EXPECT_EQ(s.column, s.rowInPage / kRowsPerColumn);
  EXPECT_EQ(s.current, &entries[static_cast<size_t>(s.currentIndex)]);
  EXPECT_EQ(s.pageFirst, &entries[static_cast<size_t>(s.page * s.perPage)]);
}

// from and to are indexes in the whole list, not rows of a page. pageChanges is what listChanged
// must be after the move.
struct MoveCase {
  const char* label;
  void (*move)();
  int perPage, count, from, to;
  bool pageChanges;
};
// GoogleTest finds this overload through the type's namespace and prints the label in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.label; }

class MovementTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovementTest, MovesTheMarkerAsTheKeySays) {
  const MoveCase& c = GetParam();
  std::vector<DirEntry> entries;
  UseEntries(entries, c.count, c.perPage, c.from);
  c.move();
  EXPECT_EQ(listState.currentIndex, c.to);
  // The flag must tell exactly whether the index changed: a key pressed at the end of the list,
  // where nothing moves, must leave it false.
  EXPECT_EQ(listState.markerMoved, c.from != c.to);
  EXPECT_EQ(listState.listChanged, c.pageChanges);
  ExpectConsistent(entries);
  // The entries die with this scope, so the global state must drop its pointers to them before the
  // next test.
  listState = ListState{};
}

// With 120 a page, 200 entries fill page 0 with 0 to 119 and page 1 with 120 to 199, and a column
// holds 30. A page or column step that would pass the end stops at the last entry: 100 + 120 = 220
// becomes 199, and so does 190 + 30 = 220. A step back that would pass the start stops at 0. A
// step to the end from 130 moves the marker but stays on page 1, so listChanged remains false.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, MovementTest,
    ::testing::Values(
        MoveCase{"NextWithinPage", NextEntry, 120, 200, 0, 1, false},
        MoveCase{"NextOntoNextPage", NextEntry, 120, 200, 119, 120, true},
        MoveCase{"NextOnLast", NextEntry, 120, 200, 199, 199, false},
        MoveCase{"PreviousWithinPage", PreviousEntry, 120, 200, 5, 4, false},
        MoveCase{"PreviousOntoPreviousPage", PreviousEntry, 120, 200, 120, 119, true},
        MoveCase{"PreviousOnFirst", PreviousEntry, 120, 200, 0, 0, false},
        MoveCase{"NextPageKeepsTheRow", NextPage, 120, 200, 10, 130, true},
        MoveCase{"NextPageBeyondTheEnd", NextPage, 120, 200, 100, 199, true},
        MoveCase{"NextPageOnTheLastPage", NextPage, 120, 200, 130, 199, false},
        MoveCase{"NextPageOnLast", NextPage, 120, 200, 199, 199, false},
        MoveCase{"NextPageOfOnePage", NextPage, 120, 50, 3, 49, false},
        MoveCase{"PreviousPageKeepsTheRow", PreviousPage, 120, 200, 130, 10, true},
        MoveCase{"PreviousPageOnTheFirstPage", PreviousPage, 120, 200, 10, 0, false},
        MoveCase{"PreviousPageOnFirst", PreviousPage, 120, 200, 0, 0, false},
        MoveCase{"ColumnRight", ColumnRight, 120, 200, 0, 30, false},
        MoveCase{"ColumnRightOntoNextPage", ColumnRight, 120, 200, 100, 130, true},
        MoveCase{"ColumnRightStopsAtLast", ColumnRight, 120, 200, 190, 199, false},
        MoveCase{"ColumnRightOnLast", ColumnRight, 120, 200, 199, 199, false},
        MoveCase{"ColumnLeft", ColumnLeft, 120, 200, 95, 65, false},
        MoveCase{"ColumnLeftInFirstColumnOfFirstPage", ColumnLeft, 120, 200, 5, 0, false},
        MoveCase{"ColumnLeftOnFirst", ColumnLeft, 120, 200, 0, 0, false},
        // First column of a later page: the same row of the previous page's
        // last column (four, two or one columns).
        MoveCase{"ColumnLeftFourColumns", ColumnLeft, 120, 200, 125, 95, true},
        MoveCase{"ColumnLeftTwoColumns", ColumnLeft, 60, 200, 65, 35, true},
        MoveCase{"ColumnLeftTwoColumnsSecondColumn", ColumnLeft, 60, 200, 95, 65, false},
        MoveCase{"ColumnLeftOneColumn", ColumnLeft, 30, 200, 35, 5, true},
        MoveCase{"FirstOfPage", FirstOfPage, 120, 200, 150, 120, false},
        MoveCase{"FirstOfPageOnIt", FirstOfPage, 120, 200, 120, 120, false},
        MoveCase{"LastOfPage", LastOfPage, 120, 200, 10, 119, false},
        MoveCase{"LastOfPageNotFull", LastOfPage, 120, 200, 150, 199, false},
        MoveCase{"FirstOfList", FirstOfList, 120, 200, 150, 0, true},
        MoveCase{"LastOfList", LastOfList, 120, 200, 0, 199, true},
        MoveCase{"LastOfListOnIt", LastOfList, 120, 200, 199, 199, false},
        MoveCase{"OneEntry", NextEntry, 120, 1, 0, 0, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.label); });

TEST(Movements, DoNothingOnAnEmptyList) {
  std::vector<DirEntry> entries;
  UseEntries(entries, 0, 120, 0);
  // The flags are never reset between the calls, so one movement that raised markerMoved would
  // also fail the checks of those after it.
  for (void (*move)() : {NextEntry, PreviousEntry, NextPage, PreviousPage, ColumnRight, ColumnLeft, FirstOfPage,
                         LastOfPage, FirstOfList, LastOfList}) {
    move();
    EXPECT_EQ(listState.current, nullptr);
    EXPECT_FALSE(listState.markerMoved);
  }
  EXPECT_FALSE(JumpToName('A'));
  // Index 3 lies outside a list of no entries, and the call must leave the marker without an entry
  // rather than point it somewhere.
  MoveMarkerTo(3);
  EXPECT_EQ(listState.current, nullptr);
  EXPECT_EQ(listState.pageCount, 0);
  EXPECT_EQ(HitTest(10, 120), -1);
}

TEST(Paging, TwoHundredFilesMakeTwoPagesOf120OrFourOf60) {
  std::vector<DirEntry> entries;
  UseEntries(entries, 200, 120, 0);
  // A partly filled page counts as a page: 200 entries at 120 need 2, and at 60 they need 4, the
  // last one holding 20.
  EXPECT_EQ(listState.pageCount, 2);
  EXPECT_EQ(ColumnsPerPage(), 4);
  UseEntries(entries, 200, 60, 0);
  EXPECT_EQ(listState.pageCount, 4);
  EXPECT_EQ(ColumnsPerPage(), 2);
  // The marker starts in row 0 and NextPage keeps the row, so it lands on 60, 120 and 180, the
  // first entry of each page.
  for (int page = 1; page < 4; ++page) {
    NextPage();
    EXPECT_EQ(listState.page, page);
    EXPECT_EQ(listState.pageFirst, &entries[static_cast<size_t>(page * 60)]);
  }
  EXPECT_EQ(listState.currentIndex, 180);
  NextPage();  // on the last page: its last entry
  EXPECT_EQ(listState.currentIndex, 199);
  UseEntries(entries, 200, 30, 0);
  EXPECT_EQ(ColumnsPerPage(), 1);
  listState = ListState{};
}

// moved is expected both as the return value and as markerMoved. When it is false, to repeats
// from, because a failed jump leaves the marker where it was.
struct JumpCase {
  const char* label;
  std::vector<std::string> names;
  int from;
  char key;
  bool moved;
  int to;
};
void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.label; }

class JumpTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(JumpTest, GoesToTheNextNameWithTheLetter) {
  const JumpCase& c = GetParam();
  std::vector<DirEntry> entries;
  // The number of entries comes from the names, and with 120 a page each of these lists fits on
  // one page.
  UseEntries(entries, static_cast<int>(c.names.size()), 120, c.from, c.names);
  EXPECT_EQ(JumpToName(c.key), c.moved);
  EXPECT_EQ(listState.currentIndex, c.to);
  EXPECT_EQ(listState.markerMoved, c.moved);
  ExpectConsistent(entries);
  listState = ListState{};
}

// Two names share the letter B, while A, K and Z begin one name each, so the cases can tell the
// next match from the first one and from none.
const std::vector<std::string> kFruit = {"APPLE.JPG", "BANANA.GIF", "BERRY.PNG", "KIWI.BMP", "ZOO.JPG"};

// The search starts after the marker and wraps round to it. From BERRY at 2, the key B passes
// KIWI, ZOO and APPLE and stops at BANANA, index 1. From KIWI at 3, the key K comes back to its
// own start without another match, which counts as no move.
INSTANTIATE_TEST_SUITE_P(
    Names, JumpTest,
    ::testing::Values(JumpCase{"WrapsToTheFirst", kFruit, 4, 'A', true, 0},
                      JumpCase{"NextOfTheSameLetter", kFruit, 1, 'B', true, 2},
                      JumpCase{"WrapsWithinTheLetter", kFruit, 2, 'B', true, 1},
                      JumpCase{"LowerCaseKey", kFruit, 0, 'k', true, 3},
                      JumpCase{"NothingMatches", kFruit, 3, 'Q', false, 3},
                      JumpCase{"OnlyTheStartMatches", kFruit, 3, 'K', false, 3},
                      JumpCase{"Digits", {"1.JPG", "2.JPG", "A.JPG"}, 2, '2', true, 1},
                      JumpCase{"OneEntry", {"APPLE.JPG"}, 0, 'A', false, 0}),
    [](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.label); });

TEST(Jump, AcrossPagesRedrawsThePage) {
  std::vector<DirEntry> entries;
  std::vector<std::string> names(300, "X.JPG");
  names[10] = "APPLE.JPG";
  // The marker at 250 is on page 2 (240 to 299), and the one name with an A is at 10 on page 0.
  // The search has to pass the end of the list to reach it, and the change of page must raise
  // listChanged.
  UseEntries(entries, 300, 120, 250, names);
  EXPECT_TRUE(JumpToName('A'));
  EXPECT_EQ(listState.currentIndex, 10);
  EXPECT_TRUE(listState.listChanged);
  ExpectConsistent(entries);
  listState = ListState{};
}

TEST(RecomputePosition, KeepsTheMarkerInsideAShorterList) {
  std::vector<DirEntry> entries;
  // The marker is put on the very last entry, so it is among those cut off below.
  UseEntries(entries, 200, 120, 199);
  // The last 80 entries removed; the count is what the links say.
  entries[119].next = nullptr;
  // The vector still holds 200 entries, but only 120 can be reached through the links. Walking
  // them must correct the count and the last pointer, which still names entry 199, and pull the
  // marker back from 199 to 119.
  RecomputePosition();
  EXPECT_EQ(listState.entryCount, 120);
  EXPECT_EQ(listState.dirListLast, &entries[119]);
  EXPECT_EQ(listState.pageCount, 1);
  EXPECT_EQ(listState.currentIndex, 119);
  EXPECT_TRUE(listState.listChanged);
  ExpectConsistent(entries);
  // perPage changed (the file information switched on).
  listState.perPage = 60;
  // Index 119 stays, but its place changes: 119 / 60 is page 1, row 59, and 59 / 30 is column 1.
  RecomputePosition();
  EXPECT_EQ(listState.pageCount, 2);
  EXPECT_EQ(listState.page, 1);
  EXPECT_EQ(listState.column, 1);
  ExpectConsistent(entries);
  // Only the head is cleared here, so the old count, marker and last pointer are still set when
  // the position is worked out again.
  listState.dirList = nullptr;
  RecomputePosition();
  EXPECT_EQ(listState.entryCount, 0);
  EXPECT_EQ(listState.current, nullptr);
  listState = ListState{};
}

// The two flags and perPage together choose one of three layouts: four columns, two columns with
// the file information, or one wide column with descriptions. index counts in the whole list, and
// -1 means no entry under the pointer.
struct HitCase {
  const char* label;
  bool fileInfo, descShown;
  int perPage, page, x, y, index;
};
void PrintTo(const HitCase& c, std::ostream* out) { *out << c.label; }

class HitTestTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTestTest, FindsTheEntryUnderThePointer) {
  const HitCase& c = GetParam();
  ResetOptionVariables();
  // The option is set after the reset, which would otherwise undo it.
  options.FILE_INFO = c.fileInfo;
  std::vector<DirEntry> entries;
  // Putting the marker on the first entry of the page makes that page the one shown: page 3 of 60
  // starts at entry 180.
  UseEntries(entries, 200, c.perPage, c.page * c.perPage);
  // UseEntries starts from a fresh ListState, so this flag has to be set after it.
  listState.descShown = c.descShown;
  EXPECT_EQ(HitTest(c.x, c.y), c.index);
  listState = ListState{};
  ResetOptionVariables();
}

// Rows are 12 pixels high from y 114, and 30 of them end at 473. The four columns cover x 5 to
// 156, 164 to 315, 323 to 474 and 482 to 633; the two cover 4 to 315 and 322 to 633; the single
// one covers 4 to 633. The point 323,126 is column 2, row 1: 2 * 30 + 1 = 61. On page 1 the fourth
// column would start at 120 + 90 = 210, past the 200 entries, so a hit there gives -1.
INSTANTIATE_TEST_SUITE_P(
    Corners, HitTestTest,
    ::testing::Values(
        HitCase{"OffLeftEdge", false, false, 120, 0, 4, 114, -1},
        HitCase{"OffFirstColumnTopLeft", false, false, 120, 0, 5, 114, 0},
        HitCase{"OffFirstColumnBottomRight", false, false, 120, 0, 156, 473, 29},
        HitCase{"OffFirstGap", false, false, 120, 0, 157, 114, -1},
        HitCase{"OffFirstGapEnd", false, false, 120, 0, 163, 114, -1},
        HitCase{"OffSecondColumn", false, false, 120, 0, 164, 114, 30},
        HitCase{"OffSecondColumnEnd", false, false, 120, 0, 315, 125, 30},
        HitCase{"OffSecondGap", false, false, 120, 0, 316, 114, -1},
        HitCase{"OffThirdColumn", false, false, 120, 0, 323, 126, 61},
        HitCase{"OffThirdColumnEnd", false, false, 120, 0, 474, 473, 89},
        HitCase{"OffThirdGap", false, false, 120, 0, 481, 114, -1},
        HitCase{"OffFourthColumn", false, false, 120, 0, 482, 114, 90},
        HitCase{"OffFourthColumnEnd", false, false, 120, 0, 633, 473, 119},
        HitCase{"OffRightOfColumns", false, false, 120, 0, 634, 114, -1},
        HitCase{"OffRightEdge", false, false, 120, 0, 636, 114, -1},
        HitCase{"OffAboveTheList", false, false, 120, 0, 5, 113, -1},
        HitCase{"OffBelowTheList", false, false, 120, 0, 5, 474, -1},
        HitCase{"OffSecondPage", false, false, 120, 1, 5, 114, 120},
        HitCase{"OffSecondPagePastTheEnd", false, false, 120, 1, 482, 114, -1},
        HitCase{"OnLeftEdge", true, false, 60, 0, 4, 114, 0},
        HitCase{"OnFirstColumnEnd", true, false, 60, 0, 315, 473, 29},
        HitCase{"OnGap", true, false, 60, 0, 316, 114, -1},
        HitCase{"OnGapEnd", true, false, 60, 0, 321, 114, -1},
        HitCase{"OnSecondColumn", true, false, 60, 0, 322, 114, 30},
        HitCase{"OnSecondColumnEnd", true, false, 60, 0, 633, 473, 59},
        HitCase{"OnRightOfColumns", true, false, 60, 0, 634, 114, -1},
        HitCase{"OnLastPage", true, false, 60, 3, 4, 114, 180},
        HitCase{"OnLastPageSecondColumn", true, false, 60, 3, 322, 114, -1},
        HitCase{"DescriptionsLeft", true, true, 30, 0, 4, 114, 0},
        HitCase{"DescriptionsRight", true, true, 30, 0, 633, 473, 29},
        HitCase{"DescriptionsPastTheColumn", true, true, 30, 0, 634, 114, -1},
        HitCase{"DescriptionsLaterPage", true, true, 30, 2, 320, 126, 61}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace viewer
