// DESCRIPT.ION on the drives: the lines a rewrite writes, byte for byte;
// reading into the list; appending; and every way a rewrite or an append
// can fail, after which the file is exactly as it was and nothing else is
// left in its folder.
#include "viewer/ui/descriptions.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/safe_replace.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/files.h"
#include "platform/program.h"
#include "support/test_support.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

namespace dos = platform::dos;
using testing_support::HostNames;
using testing_support::ReadHostFile;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Every listed file is dated 2024-01-02 03:04:06: stamp 58221883h.
constexpr uint32_t kStamp = 0x58221883;
// PHOTO.JPG as identified: colour JPEG 640x480.
const std::string kPhotoFacts = "81028001e0070058221883";
// 5822h xor 1883h xor 4C59h.
const std::string kNotImage = "X0cf8";
// The field of our own: 04h, then a capital L. A small l belongs to another program.
const std::string kL = "\x04L";

void SetHostTime(const std::string& path) {
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0. In the DOS stamp the date is 44 years after 1980,
  // month 1, day 2: 5800h + 20h + 2 = 5822h. The time is 1800h + 80h + 3 = 1883h, with the seconds
  // halved, so an odd second would not survive.
  local.tm_year = 124;
  local.tm_mon = 0;
  local.tm_mday = 2;
  local.tm_hour = 3;
  local.tm_min = 4;
  local.tm_sec = 6;
  // With -1 mktime works out daylight saving itself, so the file shows 03:04:06 local time in any
  // zone.
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A failing write: after `allowed` bytes every write fails (or falls short).
uint32_t allowedBytes = 0;
// Chooses how LimitedWrite fails: false returns a write fault, true writes what still fits and
// reports the smaller count.
bool shortWrites = false;
dos::DosError LimitedWrite(dos::Handle handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  // With 10 bytes allowed, a write of 6 leaves 4, and a second write of 6 is over the limit. In
  // the short form 4 bytes then reach the file and done is 4.
  if (count > allowedBytes) {
    if (!shortWrites) return dos::kWriteFault;
    // The result may well be success here, so the caller can notice the short write only by
    // comparing done with count.
    const dos::DosError error = dos::Write(handle, buffer, allowedBytes, done);
    allowedBytes = 0;
    return error;
  }
  allowedBytes -= count;
  return dos::Write(handle, buffer, count, done);
}

std::string failingRenameSource;
// Looks at the source path alone, so a rename to DESCRIPT.ION is not caught by that name. Other
// renames pass through, which leaves the way open for putting the old file back.
dos::DosError RenameFailingFor(std::string_view from, std::string_view to) {
  if (from.find(failingRenameSource) != std::string_view::npos) return dos::kAccessDenied;
  return dos::Rename(from, to);
}

// Leaves all three strings as they came, so a pass with this handler has to give back the same
// bytes.
void Untouched(std::string&, std::string&, std::string&) {}

class DescriptionsTest : public ::testing::Test {
 protected:
  // Declared before pc and so destroyed after it: the host folder still exists while the virtual
  // machine is taken down.
  TempDir drive;
  std::string folder;  // host folder of C:\PICS
  std::unique_ptr<testing_support::VirtualPc> pc;

  void SetUp() override {
    folder = drive / "PICS";
    testing_support::MakeHostDirectory(folder);
    testing_support::MakeHostDirectory(folder + "/SUB");
    // The files are made and dated before the list is read, because the entries take their stamps
    // from the disk. A date set later would not match kStamp.
    for (const char* name : {"PHOTO.JPG", "NOTE.TXT", "LONGNAME.TXT"}) {
      WriteHostFile(folder + "/" + name, "x");
      SetHostTime(folder + "/" + name);
    }
    SetHostTime(folder + "/SUB");
    pc = std::make_unique<testing_support::VirtualPc>("C=" + drive.path());
    listState = ListState{};
    currentDir = "C:\\PICS\\";
    ReadDirectoryList(0, "");
    // These values give kPhotoFacts piece by piece: 81h is 129, 0280h is 640, 01e0h is 480, then
    // 07 for the info bits, 00 for the colours and the stamp 58221883h.
    Identify(Entry("PHOTO.JPG"), 129, 640, 480, 7, 0);
    Entry("NOTE.TXT").kind = kKindNotImage;
    Entry("LONGNAME.TXT").kind = kKindNotImage;
    // Exists, but is not listed.
    WriteHostFile(folder + "/LATER.DOC", "x");
  }
  // The write and rename hooks are globals. Resetting them here covers a test that an ASSERT ended
  // early, so the next test does not inherit a failing disk. The list is freed before listState is
  // cleared, as clearing drops the pointer to its first entry.
  void TearDown() override {
    descriptionsWrite = dos::Write;
    common::safeWriteRename = dos::Rename;
    FreeDirectoryList();
    listState = ListState{};
  }

  static void Identify(DirEntry& entry, uint8_t kind, uint16_t width, uint16_t height, uint8_t infoBits,
                       uint8_t colours) {
    entry.kind = kind;
    entry.width = width;
    entry.height = height;
    entry.infoBits = infoBits;
    entry.colours = colours;
  }
  // Names are compared exactly, so callers give them in upper case as listed. A missing name
  // records a failure and returns a shared dummy entry, which keeps the reference valid while the
  // test runs on.
  static DirEntry& Entry(const std::string& name) {
    for (DirEntry* e = listState.dirList; e; e = e->next)
      if (name == e->name) return *e;
    ADD_FAILURE() << name << " is not listed";
    static DirEntry none;
    return none;
  }
  std::string File() const { return ReadHostFile(folder + "/DESCRIPT.ION"); }
  void SetFile(const std::string& contents) const { WriteHostFile(folder + "/DESCRIPT.ION", contents); }
  std::vector<std::string> Names() const { return HostNames(folder); }
  // The folder's contents with DESCRIPT.ION present, plus any extra names. Sorting comes after the
  // extras are joined in, because the vectors are compared position by position.
  static std::vector<std::string> NamesWith(std::vector<std::string> extra) {
    std::vector<std::string> names = {"DESCRIPT.ION", "LATER.DOC", "LONGNAME.TXT", "NOTE.TXT", "PHOTO.JPG", "SUB"};
    names.insert(names.end(), extra.begin(), extra.end());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives false without a pass when the folder has no DESCRIPT.ION. The true passed on asks for a
  // rewrite; tests that only read the lines pass false.
  bool Rewrite(LineHandler handler) {
    if (!DescriptionsExist(currentDir)) return false;
    return PassDescriptions(true, handler);
  }
  // A rewrite that must fail and change nothing.
  void ExpectFailedRewriteKeepsTheFile(const std::string& why) {
    SCOPED_TRACE(why);
    const std::string before = File();
    EXPECT_FALSE(Rewrite(RefreshFacts));
    EXPECT_EQ(File(), before);
    // The whole folder is compared, so a temporary or backup file left behind fails the test even
    // when the contents are right.
    EXPECT_EQ(Names(), NamesWith({}));
  }
};

// What a rewrite after identification writes, byte for byte.
struct RewriteCase {
  const char* label;
  std::string before, after;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.label; }

// DescriptionsTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class RewriteTable : public DescriptionsTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTable, WritesTheLinesExactly) {
  SetFile(GetParam().before);
  ASSERT_TRUE(Rewrite(RefreshFacts));
  EXPECT_EQ(File(), GetParam().after);
  EXPECT_EQ(Names(), NamesWith({}));
}

const std::string kMegabyte(1 << 20, 'y');
const std::string kLong5000(5000, 'w');
const std::string kLong300(300, 'd');
// Joined from pieces because a string made from a plain literal would end at the NUL. The last
// literal is split since "\x1Ac" would be read as one longer hex escape.
const std::string kNulCtrlZ = std::string("photo.jpg a") + '\0' + "b\x1A" "c";

// A line for a listed file gets its facts or its mark. LATER.DOC is on the disk but not in the
// list, so its line is copied as it stands, while gone.jpg is in neither place and its line goes.
// Quoted or over-long names cannot be looked up that way and are kept. A line that is written anew
// ends in CR LF whatever it had before; a copied line keeps its own ending, or none.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, RewriteTable,
    ::testing::Values(
        RewriteCase{"facts written", "photo.jpg \r\n", "photo.jpg " + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"not an image marked", "note.txt \r\n", "note.txt " + kL + kNotImage + "\r\n"},
        RewriteCase{"other program's field stays in front",
                    "photo.jpg My cat\x04Zzz" + kL + "stale\r\n",
                    "photo.jpg My cat\x04Zzz" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"field after ours stays after", "photo.jpg cat" + kL + "old\x04Qkeep\r\n",
                    "photo.jpg cat" + kL + kPhotoFacts + "\x04Qkeep\r\n"},
        RewriteCase{"new field after all others", "photo.jpg cat\x04Qkeep\r\n",
                    "photo.jpg cat\x04Qkeep" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"no description but our field", "photo.jpg " + kL + "stale\r\n",
                    "photo.jpg " + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"unknown name copied unchanged", "LATER.doc Mixed  case\x04Lxx\r\n",
                    "LATER.doc Mixed  case\x04Lxx\r\n"},
        RewriteCase{"vanished file dropped", "gone.jpg old words\r\nnote.txt \r\n",
                    "note.txt " + kL + kNotImage + "\r\n"},
        RewriteCase{"names of another form never dropped", "\"my photo.jpg\" words\r\n",
                    "\"my photo.jpg\" words\r\n"},
        RewriteCase{"mixed case matched, lower case written", "PhOtO.JpG Cat\r\n",
                    "photo.jpg Cat" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"placeholder description emptied", "photo.jpg -\r\n",
                    "photo.jpg " + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"300 characters written whole", "photo.jpg " + kLong300 + "\r\n",
                    "photo.jpg " + kLong300 + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"a line past 4095 copied whole", "later.doc " + kLong5000 + "\r\nnote.txt \r\n",
                    "later.doc " + kLong5000 + "\r\nnote.txt " + kL + kNotImage + "\r\n"},
        RewriteCase{"a 1 MB line written whole", "photo.jpg " + kMegabyte + "\x04Qz\r\n",
                    "photo.jpg " + kMegabyte + "\x04Qz" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"NUL and Ctrl-Z in the middle are data", kNulCtrlZ + "\r\nnote.txt \r\n",
                    kNulCtrlZ + kL + kPhotoFacts + "\r\nnote.txt " + kL + kNotImage + "\r\n"},
        RewriteCase{"Ctrl-Z at the end kept", "note.txt \r\n\x1A",
                    "note.txt " + kL + kNotImage + "\r\n\x1A"},
        RewriteCase{"no line end", "photo.jpg cat", "photo.jpg cat" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"untouched last line without a line end", "later.doc x", "later.doc x"},
        RewriteCase{"LF line ends", "later.doc a\nphoto.jpg b\n",
                    "later.doc a\nphoto.jpg b" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"second blank kept", "photo.jpg  two blanks\r\n",
                    "photo.jpg  two blanks" + kL + kPhotoFacts + "\r\n"},
        RewriteCase{"a longer name matches no entry", "longname.txtx words\r\n", "longname.txtx words\r\n"},
        RewriteCase{"empty and blank-led lines kept", "\r\n later.doc\r\n", "\r\n later.doc\r\n"},
        RewriteCase{"a folder's line", "sub folder\r\n", "sub folder" + kL + "X0cf8\r\n"}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(DescriptionsTest, ALineNoHandlerChangesIsWrittenBackByteForByte) {
  std::string junk;
  // A fixed seed gives the same junk in each run, so a failure can be repeated. The unsigned
  // product wraps by definition, and the byte is taken from bit 16 up because the low bits of such
  // a generator repeat after short periods.
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    junk.push_back(static_cast<char>(seed >> 16));
  }
  SetFile(junk);
  ASSERT_TRUE(Rewrite(Untouched));
  EXPECT_EQ(File(), junk);
  // Reading and refreshing binary junk: no fault, no file but the one.
  EXPECT_TRUE(PassDescriptions(false, TakeDescription));
  // Junk may happen to hold lines that this handler changes or drops, so neither the result nor
  // the contents are compared, just the names in the folder.
  Rewrite(RefreshFacts);
  EXPECT_EQ(Names(), NamesWith({}));
}

TEST_F(DescriptionsTest, TheTagIsNeverWrittenNorTaken) {
  Entry("PHOTO.JPG").infoBits = kEntryTagged | 7;
  SetFile("photo.jpg \r\n");
  ASSERT_TRUE(Rewrite(RefreshFacts));
  // The facts hold 07 although the entry has the tag bit set as well: the tag belongs to the list
  // on the screen and must not reach the file.
  EXPECT_EQ(File(), "photo.jpg " + kL + kPhotoFacts + "\r\n");
  // Read back into the tagged entry: the tag stays.
  Entry("PHOTO.JPG").kind = kKindUnidentified;
  ASSERT_TRUE(PassDescriptions(false, TakeDescription));
  // Storing the byte from the file as it is would leave 7 and lose the user's tag.
  EXPECT_EQ(Entry("PHOTO.JPG").infoBits, kEntryTagged | 7);
  // A file that holds the bit does not tag an entry.
  SetFile("photo.jpg " + kL + "81028001e0870058221883\r\n");
  Entry("PHOTO.JPG").infoBits = 0;
  ASSERT_TRUE(PassDescriptions(false, TakeDescription));
  // The file says 87h, which is the tag bit 80h with 07h. The entry was set to 0 beforehand, so
  // the 7 must come from the file and the missing 80h shows that the bit was masked out.
  EXPECT_EQ(Entry("PHOTO.JPG").infoBits, 7);
}

TEST_F(DescriptionsTest, AfterAWriteTheFileIsHiddenAndArchived) {
  SetFile("photo.jpg \r\n");
  ASSERT_TRUE(Rewrite(RefreshFacts));
  uint8_t attributes = 0;
  ASSERT_EQ(dos::GetAttributes("C:\\PICS\\DESCRIPT.ION", attributes), dos::kOk);
  EXPECT_EQ(attributes, dos::kAttrHidden | dos::kAttrArchive);
  // Listed only with the hidden bit, as on DOS.
  dos::SearchRecord record;
  // A search with attribute 0 passes over hidden files, so a plain search would take the folder
  // for one without descriptions. DescriptionsExist has to ask for hidden files too.
  EXPECT_NE(dos::FindFirst("C:\\PICS\\DESCRIPT.ION", 0, record), dos::kOk);
  // The folder is given without its closing backslash here, while currentDir has one; both forms
  // must work.
  EXPECT_TRUE(DescriptionsExist("C:\\PICS"));
  EXPECT_FALSE(DescriptionsExist("C:\\PICS\\SUB"));
}

TEST_F(DescriptionsTest, ReplaceDescriptionChangesOnlyTheMarkedLine) {
  SetFile("photo.jpg old\x04Qk" + kL + kPhotoFacts + "\r\nnote.txt keep\r\n");
  // ReplaceDescription works on the current entry, so this must be set before the pass.
  listState.current = &Entry("PHOTO.JPG");
  char text[] = "New words";
  Entry("PHOTO.JPG").description = text;
  ASSERT_TRUE(Rewrite(ReplaceDescription));
  // Null stands for no description, which the second rewrite needs. It also takes the pointer to
  // the local array out of the list before the test ends.
  Entry("PHOTO.JPG").description = nullptr;
  EXPECT_EQ(File(), "photo.jpg New words\x04Qk" + kL + kPhotoFacts + "\r\nnote.txt keep\r\n");
  ASSERT_TRUE(Rewrite(ReplaceDescription));
  // The blank after the name stays when the description is emptied. Without it the fields would be
  // read as part of the name. The line of NOTE.TXT gets no mark, since this handler does not
  // refresh facts.
  EXPECT_EQ(File(), "photo.jpg \x04Qk" + kL + kPhotoFacts + "\r\nnote.txt keep\r\n");
}

// Reading a line into the list.
struct TakeCase {
  const char* label;
  std::string line;
  const char* entry;
  const char* description;  // nullptr: none taken
  uint8_t kind;
  uint8_t descState;
  // Compared only in rows that expect the facts to be taken, so other rows leave it at 0.
  uint8_t infoBits = 0;
};

void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.label; }

class TakeTable : public DescriptionsTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeTable, SetsTheEntry) {
  const TakeCase& c = GetParam();
  // SetUp has already identified the entries. Setting them back makes sure that a kind or size
  // found later was read from the line. Folders keep their kind, as the rows for SUB expect.
  for (DirEntry* e = listState.dirList; e; e = e->next) {
    if (e->kind != kKindDirectory) e->kind = kKindUnidentified;
    e->infoBits = 0;
  }
  SetFile(c.line + "\r\n");
  ASSERT_TRUE(DescriptionsExist(currentDir));
  ASSERT_TRUE(PassDescriptions(false, TakeDescription));
  const DirEntry& entry = Entry(c.entry);
  if (c.description == nullptr) {
    EXPECT_EQ(entry.description, nullptr);
    // The file holds this one line, so the flag may be set only if the line gave a description.
    EXPECT_FALSE(listState.descShown);
  } else {
    ASSERT_NE(entry.description, nullptr);
    EXPECT_STREQ(entry.description, c.description);
    EXPECT_TRUE(listState.descShown);
  }
  EXPECT_EQ(entry.kind, c.kind);
  EXPECT_EQ(entry.descState, c.descState);
  if (c.kind != kKindUnidentified && c.kind != kKindDirectory && c.kind != kKindNotImage) {
    EXPECT_EQ(entry.width, 640);
    EXPECT_EQ(entry.height, 480);
    EXPECT_EQ(entry.infoBits, c.infoBits);
  }
}

// A line found for an entry sets kDescHasLine even when its data is refused. The stamp 58221884 is
// one off the file's 58221883, so the facts count as out of date and the entry stays unidentified.
// In "81028001e00z0058221883" just the info bits, "0z", are unreadable: they become 0 and the rest
// is taken. The mark for a file that is no image sets the kind but not kDescFactsKnown.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, TakeTable,
    ::testing::Values(
        TakeCase{"description", "photo.jpg My cat", "PHOTO.JPG", "My cat", kKindUnidentified, kDescHasLine},
        TakeCase{"mixed case name", "PhOtO.JpG My cat", "PHOTO.JPG", "My cat", kKindUnidentified, kDescHasLine},
        TakeCase{"one character", "photo.jpg x", "PHOTO.JPG", "x", kKindUnidentified, kDescHasLine},
        TakeCase{"dash is none", "photo.jpg -", "PHOTO.JPG", nullptr, kKindUnidentified, kDescHasLine},
        TakeCase{"FFh is none", "photo.jpg \xFF", "PHOTO.JPG", nullptr, kKindUnidentified, kDescHasLine},
        TakeCase{"blank is none", "photo.jpg  ", "PHOTO.JPG", nullptr, kKindUnidentified, kDescHasLine},
        TakeCase{"second blank read as description", "photo.jpg  two", "PHOTO.JPG", " two", kKindUnidentified,
                 kDescHasLine},
        TakeCase{"facts", "photo.jpg " + kL + kPhotoFacts, "PHOTO.JPG", nullptr, 129, kDescHasLine | kDescFactsKnown,
                 7},
        TakeCase{"upper-case digits", "photo.jpg Cat" + kL + "81028001E0070058221883", "PHOTO.JPG", "Cat", 129,
                 kDescHasLine | kDescFactsKnown, 7},
        TakeCase{"stale stamp ignored", "photo.jpg " + kL + "81028001e0070058221884", "PHOTO.JPG", nullptr,
                 kKindUnidentified, kDescHasLine},
        TakeCase{"unknown kind ignored", "photo.jpg " + kL + "42028001e0070058221883", "PHOTO.JPG", nullptr,
                 kKindUnidentified, kDescHasLine},
        TakeCase{"non-hex field reads 0", "photo.jpg " + kL + "81028001e00z0058221883", "PHOTO.JPG", nullptr, 129,
                 kDescHasLine | kDescFactsKnown, 0},
        TakeCase{"mark", "note.txt " + kL + kNotImage, "NOTE.TXT", nullptr, kKindNotImage, kDescHasLine},
        TakeCase{"mark in lower case", "note.txt " + kL + "x0CF8", "NOTE.TXT", nullptr, kKindNotImage, kDescHasLine},
        TakeCase{"wrong mark ignored", "note.txt " + kL + "X0cf9", "NOTE.TXT", nullptr, kKindUnidentified,
                 kDescHasLine},
        TakeCase{"no facts for a folder", "sub " + kL + "81028001e0070058221883", "SUB", nullptr, kKindDirectory,
                 kDescHasLine},
        TakeCase{"no mark for a folder", "sub " + kL + kNotImage, "SUB", nullptr, kKindDirectory, kDescHasLine},
        TakeCase{"a longer name is not its prefix", "longname.txtx words" + kL + kNotImage, "LONGNAME.TXT",
                 nullptr, kKindUnidentified, 0}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(DescriptionsTest, OwnDataOfEachKind) {
  EXPECT_EQ(OwnDataOf(Entry("PHOTO.JPG")), kPhotoFacts);
  Entry("PHOTO.JPG").infoBits |= kEntryTagged;
  EXPECT_EQ(OwnDataOf(Entry("PHOTO.JPG")), kPhotoFacts);
  EXPECT_EQ(OwnDataOf(Entry("NOTE.TXT")), kNotImage);
  EXPECT_EQ(OwnDataOf(Entry("SUB")), kNotImage);
  // The mark is computed from the stamp, so SUB gives the same kNotImage as NOTE.TXT only while
  // both have the same date.
  EXPECT_EQ(Entry("SUB").stamp, kStamp);
  Entry("PHOTO.JPG").kind = kKindUnidentified;
  EXPECT_EQ(OwnDataOf(Entry("PHOTO.JPG")), "");
}

// Appending: the last line ended first, over a closing Ctrl-Z.
struct AppendCase {
  const char* label;
  // Tells a missing file from an empty one, since before is empty in both rows.
  bool exists;
  std::string before, after;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.label; }

class AppendTable : public DescriptionsTest, public ::testing::WithParamInterface<AppendCase> {};

// The name is passed as NEW.JPG and must arrive in lower case.
const std::string kNewLine = "new.jpg Words" + kL + "X1234\r\n";

TEST_P(AppendTable, NoLineJoinsAnother) {
  const AppendCase& c = GetParam();
  if (c.exists) SetFile(c.before);
  // The result is not checked because the "created" row has no file yet.
  DescriptionsExist(currentDir);
  ASSERT_TRUE(OpenForAppend());
  EXPECT_EQ(AppendLine("NEW.JPG", "Words", "X1234"), dos::kOk);
  // An empty name adds nothing and still counts as success; the comparison below would show a
  // stray line.
  EXPECT_EQ(AppendLine("", "ignored", ""), dos::kOk);
  ASSERT_TRUE(CloseAppend());
  EXPECT_EQ(File(), c.after);
  uint8_t attributes = 0;
  ASSERT_EQ(dos::GetAttributes("C:\\PICS\\DESCRIPT.ION", attributes), dos::kOk);
  EXPECT_EQ(attributes, dos::kAttrHidden | dos::kAttrArchive);
}

// Just what is missing of a line end is added: "x" gets CR LF, "x" with a CR gets the LF, and a
// lone LF counts as an end already. A closing Ctrl-Z is written over, as text after it would lie
// behind the end-of-file mark for DOS programs that honour it.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, AppendTable,
    ::testing::Values(AppendCase{"created", false, "", kNewLine}, AppendCase{"empty", true, "", kNewLine},
                      AppendCase{"ended", true, "a.jpg x\r\n", "a.jpg x\r\n" + kNewLine},
                      AppendCase{"not ended", true, "a.jpg x", "a.jpg x\r\n" + kNewLine},
                      AppendCase{"ended by CR", true, "a.jpg x\r", "a.jpg x\r\n" + kNewLine},
                      AppendCase{"ended by LF", true, "a.jpg x\n", "a.jpg x\n" + kNewLine},
                      AppendCase{"ended, then Ctrl-Z", true, "a.jpg x\r\n\x1A", "a.jpg x\r\n" + kNewLine},
                      AppendCase{"Ctrl-Z after the text", true, "a.jpg x\x1A", "a.jpg x\r\n" + kNewLine},
                      AppendCase{"Ctrl-Z alone", true, "\x1A", kNewLine}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(DescriptionsTest, AFailedAppendLeavesTheFileAsItWas) {
  for (const std::string before : {"a.jpg x\r\n", "a.jpg x", "a.jpg x\r\n\x1A", "a.jpg x\x1A"}) {
    for (bool shortWrite : {false, true}) {
      SCOPED_TRACE(before + (shortWrite ? " short" : " failing"));
      SetFile(before);
      DescriptionsExist(currentDir);
      ASSERT_TRUE(OpenForAppend());
      // Put in place after the open, so that the append itself is what fails.
      descriptionsWrite = LimitedWrite;
      // Three bytes have room for a CR LF but not for the new line, so the file may already have
      // grown or lost its Ctrl-Z when the failure comes. Closing must put back both the length and
      // the last byte.
      allowedBytes = 3;
      shortWrites = shortWrite;
      EXPECT_NE(AppendLine("NEW.JPG", "Words", "X1234"), dos::kOk);
      // The failure is remembered up to the close, which reports it again and undoes the append.
      EXPECT_FALSE(CloseAppend());
      descriptionsWrite = dos::Write;
      EXPECT_EQ(File(), before);
    }
  }
  // A file the append would have made is not left behind.
  std::remove((folder + "/DESCRIPT.ION").c_str());
  ASSERT_TRUE(OpenForAppend());
  descriptionsWrite = LimitedWrite;
  allowedBytes = 0;
  EXPECT_NE(AppendLine("NEW.JPG", "", ""), dos::kOk);
  EXPECT_FALSE(CloseAppend());
  // Spelled out because NamesWith always includes DESCRIPT.ION, which must be absent here.
  EXPECT_EQ(Names(), (std::vector<std::string>{"LATER.DOC", "LONGNAME.TXT", "NOTE.TXT", "PHOTO.JPG", "SUB"}));
  // A read-only file is not opened; without an open file nothing is added.
  SetFile("a.jpg x\r\n");
  chmod((folder + "/DESCRIPT.ION").c_str(), 0444);
  EXPECT_FALSE(OpenForAppend());
  EXPECT_EQ(AppendLine("NEW.JPG", "", ""), dos::kInvalidHandle);
  EXPECT_EQ(File(), "a.jpg x\r\n");
}

// The first and last lines get new data and the 5000 characters between them are copied.
// Rewritten, the lines take 42, 5002 and 18 bytes, 5062 in all, so each limit used below is
// reached before the rewrite is done.
const std::string kFailing = "photo.jpg Cat\x04Zz\r\n" + kLong5000 + "\r\nnote.txt \r\n";

TEST_F(DescriptionsTest, AnInjectedWriteFailureKeepsTheFile) {
  SetFile(kFailing);
  descriptionsWrite = LimitedWrite;
  for (uint32_t allowed : {0u, 10u, 4096u, 5000u}) {
    for (bool shortWrite : {false, true}) {
      allowedBytes = allowed;
      shortWrites = shortWrite;
      ExpectFailedRewriteKeepsTheFile("after " + std::to_string(allowed) + (shortWrite ? " short" : " failing"));
    }
  }
}

TEST_F(DescriptionsTest, AFailedReplacementKeepsTheFile) {
  SetFile(kFailing);
  // TearDown puts dos::Rename back.
  common::safeWriteRename = RenameFailingFor;
  // The old file to its backup name, then the new file to its place.
  for (const char* source : {"DESCRIPT.ION", "TEMPDESC.$$$"}) {
    failingRenameSource = source;
    ExpectFailedRewriteKeepsTheFile(source);
  }
}

TEST_F(DescriptionsTest, SomeoneElsesTempdescIsNotTouched) {
  SetFile(kFailing);
  WriteHostFile(folder + "/TEMPDESC.$$$", "someone's");
  // The shared check is not used here because it expects a folder without TEMPDESC.$$$. The
  // rewrite must give up rather than overwrite the file, and must not delete it when cleaning up.
  EXPECT_FALSE(Rewrite(RefreshFacts));
  EXPECT_EQ(File(), kFailing);
  EXPECT_EQ(ReadHostFile(folder + "/TEMPDESC.$$$"), "someone's");
}

TEST_F(DescriptionsTest, AReadOnlyFileIsNotRewritten) {
  SetFile(kFailing);
  chmod((folder + "/DESCRIPT.ION").c_str(), 0444);
  ExpectFailedRewriteKeepsTheFile("read-only");
}

TEST_F(DescriptionsTest, WithoutWorkingStorageNothingIsDone) {
  SetFile(kFailing);
  // The blocks are kept so that they can be given back. Taking 1024 bytes at a time until null
  // comes back leaves no free piece of that size.
  std::vector<void*> blocks;
  while (void* block = dos::AllocateBytes(1024)) blocks.push_back(block);
  ExpectFailedRewriteKeepsTheFile("no memory");
  EXPECT_FALSE(PassDescriptions(false, TakeDescription));
  // Still 0, so the reading pass gave up before it took any line.
  EXPECT_EQ(Entry("PHOTO.JPG").descState, 0);
  for (void* block : blocks) dos::FreeBytes(block);
  // The same rewrite works once the memory is free again, so the lack of memory was the cause and
  // the failed passes left nothing behind that blocks a new one.
  EXPECT_TRUE(Rewrite(RefreshFacts));
}

// The program ending in the middle of a rewrite (a signal seen by a poll, a
// failure message): the exit procedures leave no TEMPDESC.$$$.
void HaltInTheMiddle(std::string&, std::string&, std::string&) { platform::Halt(130); }

TEST_F(DescriptionsTest, AnEndInTheMiddleLeavesNoTemporaryFile) {
  SetFile(kFailing);
  ASSERT_TRUE(DescriptionsExist(currentDir));
  const auto result = testing_support::RunUntilHalt([] { PassDescriptions(true, HaltInTheMiddle); });
  EXPECT_TRUE(result.halted);
  // At this point the temporary file must still be there. That shows the halt really came in
  // mid-rewrite and that the exit procedures, run next, are what removes it.
  EXPECT_EQ(Names(), NamesWith({"TEMPDESC.$$$"}));
  platform::RunExitProcedures();
  EXPECT_EQ(Names(), NamesWith({}));
  EXPECT_EQ(File(), kFailing);
}

// A tmpfs of its own (only root may mount one) for a folder that fills up
// or cannot be written.
class SmallDisk : public DescriptionsTest {
 protected:
  std::string disk;
  bool mounted = false;
  void Mount(const char* options) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    // The mount point lies inside the host folder of drive C:, so the small disk is reached as
    // C:\DISK.
    disk = drive / "DISK";
    testing_support::MakeHostDirectory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, options) != 0) GTEST_SKIP() << "no tmpfs";
    mounted = true;
    currentDir = "C:\\DISK\\";
  }
  void TearDown() override {
    // Unmounted before drive is destroyed, as a mount point in use cannot be removed.
    if (mounted) umount(disk.c_str());
    DescriptionsTest::TearDown();
  }
};

TEST_F(SmallDisk, AFullDiskKeepsTheFile) {
  Mount("size=64k");
  // The long description makes the new copy need about 20 KB more, which is not there once the
  // filler has taken the rest of the 64 KB.
  const std::string old = "a.jpg " + std::string(20000, 'a') + "\x04Qq\r\nb.jpg b\r\n";
  WriteHostFile(disk + "/DESCRIPT.ION", old);
  WriteHostFile(disk + "/A.JPG", "x");
  {
    std::FILE* filler = std::fopen((disk + "/FILLER").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(1024, 'x');
    // Flushing after each block matters: stdio would otherwise hold the data back and the full
    // disk would show up later than the write that hit it.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  // The list still describes C:\PICS from SetUp, so it is read again for the new currentDir.
  FreeDirectoryList();
  ReadDirectoryList(0, "");
  // Gives RefreshFacts a mark to add for A.JPG, so the line has to change.
  Entry("A.JPG").kind = kKindNotImage;
  ASSERT_TRUE(DescriptionsExist(currentDir));
  EXPECT_FALSE(PassDescriptions(true, RefreshFacts));
  EXPECT_EQ(ReadHostFile(disk + "/DESCRIPT.ION"), old);
  EXPECT_EQ(HostNames(disk), (std::vector<std::string>{"A.JPG", "DESCRIPT.ION", "FILLER"}));
}

TEST_F(SmallDisk, AFolderThatCannotBeWrittenKeepsTheFile) {
  Mount("size=64k");
  const std::string old = "a.jpg words\r\n";
  WriteHostFile(disk + "/DESCRIPT.ION", old);
  WriteHostFile(disk + "/A.JPG", "x");
  // The files have to be in place first; after this remount nothing can be created, renamed or
  // written on the disk.
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  FreeDirectoryList();
  ReadDirectoryList(0, "");
  Entry("A.JPG").kind = kKindNotImage;
  ASSERT_TRUE(DescriptionsExist(currentDir));
  EXPECT_FALSE(PassDescriptions(true, RefreshFacts));
  EXPECT_FALSE(OpenForAppend());
  EXPECT_EQ(ReadHostFile(disk + "/DESCRIPT.ION"), old);
  EXPECT_EQ(HostNames(disk), (std::vector<std::string>{"A.JPG", "DESCRIPT.ION"}));
}

}  // namespace
}  // namespace viewer
