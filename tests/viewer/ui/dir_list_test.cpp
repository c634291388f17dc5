// Reading the directory list from the drives: what DOS shows of a host
// folder, the filters, the marker's start, memory, and the directory and
// drive changes.
#include "viewer/ui/dir_list.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "support/test_support.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

using testing_support::MakeHostDirectory;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Each test builds its host folders first, then calls Read and checks the result through the
// globals listState, currentDir and options. C and D are two separate host folders, so a test can
// fill one and leave the other empty.
class DirListTest : public ::testing::Test {
 protected:
  // Declared before pc: members are destroyed in reverse order, so the VirtualPc goes away while
  // both folder objects still exist.
  TempDir cDrive, dDrive;
  std::unique_ptr<testing_support::VirtualPc> pc;

  void SetUp() override {
    pc = std::make_unique<testing_support::VirtualPc>("C=" + cDrive.path() + ";D=" + dDrive.path());
    listState = ListState{};
  }
  void TearDown() override {
    // The list is freed before the reset, because assigning an empty ListState would drop the
    // pointers that lead to the entries. GoogleTest runs this while pc is still alive, and also
    // after a failed ASSERT.
    FreeDirectoryList();
    listState = ListState{};
  }

  // The directory travels through the global currentDir, not as an argument; callers here give it
  // with its closing backslash. A startIndex of -1 asks for the entry called startName instead of
  // a position.
  void Read(const std::string& directory, int startIndex = 0, const std::string& startName = "") {
    currentDir = directory;
    ReadDirectoryList(startIndex, startName);
  }
  // Copies the names in list order, so the result stays valid after entries are removed or the
  // directory is read again.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const DirEntry* e = listState.dirList; e; e = e->next) names.emplace_back(e->name);
    return names;
  }
  // Compares exactly, so the name must be given in upper case as the list shows it. The pointer
  // leads into the list itself and must not be used after the next Read or after that entry is
  // removed.
  static const DirEntry* Find(const std::string& name) {
    for (const DirEntry* e = listState.dirList; e; e = e->next)
      if (name == e->name) return e;
    return nullptr;
  }
};

TEST_F(DirListTest, ListsWhatDosShowsOfARoot) {
  WriteHostFile(cDrive / "b.jpg", "12345");
  WriteHostFile(cDrive / "A.GIF", "1");
  MakeHostDirectory(cDrive / "sub");
  WriteHostFile(cDrive / ".hidden", "dot-files are hidden");
  MakeHostDirectory(cDrive / ".config");
  WriteHostFile(cDrive / "descript.ion", "a.gif a picture\r\n");
  Read("C:\\");
  // No ".." at a drive's root; directories first, then by name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"SUB", "A.GIF", "B.JPG"}));
  EXPECT_EQ(listState.entryCount, 3);
  EXPECT_EQ(listState.perPage, 60);  // FILE_INFO is on by default
  EXPECT_EQ(listState.pageCount, 1);
  const DirEntry* sub = Find("SUB");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->kind, kKindDirectory);
  EXPECT_EQ(sub->size, 0);
  const DirEntry* b = Find("B.JPG");
  ASSERT_NE(b, nullptr);
  // Reading a directory does not identify the contents: even with a .jpg extension the entry
  // starts as unidentified. Its description stays null because descript.ion names only a.gif.
  EXPECT_EQ(b->kind, kKindUnidentified);
  EXPECT_EQ(b->size, 5);
  EXPECT_EQ(b->description, nullptr);
  // The high word of the stamp is the packed DOS date. 1 January 1980 is the earliest date that
  // format can hold, so this checks that a real date was stored without tying the test to today's.
  EXPECT_GE(b->stamp >> 16, platform::dos::PackDate(1980, 1, 1));
  // The directory's own order numbers the entries from 1.
  std::vector<int> sequences;
  for (const DirEntry* e = listState.dirList; e; e = e->next) sequences.push_back(e->sequence);
  // The list is in display order and the host's own order is not fixed, so only the set of numbers
  // can be checked. Getting 1 to 3 from six host items also shows that hidden ones use up no
  // number.
  std::sort(sequences.begin(), sequences.end());
  EXPECT_EQ(sequences, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(listState.current, listState.dirList);
  EXPECT_TRUE(listState.listChanged);
  // DESCRIPT.ION is hidden as on DOS, though the host has no such bit.
  uint8_t attributes = 0;
  ASSERT_EQ(platform::dos::GetAttributes("C:\\DESCRIPT.ION", attributes), platform::dos::kOk);
  EXPECT_TRUE(attributes & platform::dos::kAttrHidden);
}

TEST_F(DirListTest, ListsTheParentBelowTheRootButNotTheDot) {
  MakeHostDirectory(cDrive / "pics");
  WriteHostFile(cDrive / "pics/x.jpg", "x");
  WriteHostFile(cDrive / "pics/DESCRIPT.ION", "x.jpg\r\n");
  // Set before Read, since the page size is checked on the list that Read builds: 120 entries
  // without file information, 60 with it.
  options.FILE_INFO = false;
  Read("C:\\PICS\\");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "X.JPG"}));
  EXPECT_EQ(listState.perPage, 120);
  EXPECT_EQ(Find("..")->kind, kKindDirectory);
}

TEST_F(DirListTest, FiltersFilesButNeverDirectories) {
  for (const char* name : {"a.jpg", "b.jpg", "c.gif", "noext"}) WriteHostFile(cDrive / name, "x");
  MakeHostDirectory(cDrive / "bdir");
  // The two "Last" fields hold the index of the last pattern: 1 for the pair here, 0 for the
  // single exclude. A.JPG passes the first pattern and NOEXT the second, as a bare "*" takes only
  // names without an extension. C.GIF matches neither, B.JPG is excluded by "B*.*", and BDIR stays
  // because it is a directory.
  options.FILE_FILTER = "*.JPG,*";
  options.fileFilterLast = 1;
  options.FILE_EXCLUDE = "B*.*";
  options.fileExcludeLast = 0;
  Read("C:\\");
  EXPECT_EQ(Names(), (std::vector<std::string>{"BDIR", "A.JPG", "NOEXT"}));
}

TEST_F(DirListTest, LeavesOutWhatIsNoFileOrFolderOfTheDrive) {
  TempDir outside;
  WriteHostFile(outside / "secret.jpg", "outside every drive");
  WriteHostFile(cDrive / "real.jpg", "x");
  // A link counts by where it leads: this one ends inside the drive and is listed under its own
  // name. The next three lead outside the drive or nowhere and must not appear.
  ASSERT_EQ(symlink((cDrive / "real.jpg").c_str(), (cDrive / "inside.jpg").c_str()), 0);
  ASSERT_EQ(symlink((outside / "secret.jpg").c_str(), (cDrive / "leak.jpg").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (cDrive / "leakdir").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere/at/all", (cDrive / "dangling.jpg").c_str()), 0);
  ASSERT_EQ(mkfifo((cDrive / "pipe.jpg").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = cDrive / "sock.jpg";
  // Strictly less, because strcpy also writes the closing zero into the fixed-size sun_path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A FIFO opened for reading would wait for a writer: the listing ends.
  Read("C:\\");
  close(sock);
  EXPECT_EQ(Names(), (std::vector<std::string>{"INSIDE.JPG", "REAL.JPG"}));
}

TEST_F(DirListTest, AnUnreadableOrMissingFolderListsNothing) {
  Read("C:\\MISSING\\");
  EXPECT_EQ(listState.entryCount, 0);
  EXPECT_EQ(listState.current, nullptr);
  MakeHostDirectory(cDrive / "locked");
  WriteHostFile(cDrive / "locked/a.jpg", "x");
  ASSERT_EQ(chmod((cDrive / "locked").c_str(), 0), 0);
  // The other user in the root branch must be able to pass through the drive's folder. Otherwise
  // the read would already fail there, and the empty list would say nothing about the locked
  // folder.
  ASSERT_EQ(chmod(cDrive.path().c_str(), 0755), 0);
  // Permission bits do not stop root. EXPECT_EXIT runs its block in a child process, so the
  // changed user does not reach later tests. The group is changed first, since after setuid the
  // process would no longer have the right to do so. Exit code 2 means the change failed, 1 a
  // wrong list.
  if (geteuid() != 0) {
    Read("C:\\LOCKED\\");
    EXPECT_EQ(listState.entryCount, 0);
  } else {
    // Root reads every folder: the listing runs as another user.
    EXPECT_EXIT(
        {
          if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
          Read("C:\\LOCKED\\");
          _exit(listState.entryCount == 0 && listState.current == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // With mode 0 an ordinary user could not delete a.jpg inside the folder, so the permissions are
  // given back before the test ends.
  chmod((cDrive / "locked").c_str(), 0755);
}

TEST_F(DirListTest, SizesPast2GbAreClampedToTheSignedField) {
  struct Sparse {
    const char* name;
    off_t size;
    int32_t listed;
  };
  // The first size is the largest that fits a signed 32-bit field. Cut to 32 bits instead of
  // clamped, 3 GB would turn negative and 5 GB would come out as a believable 1 GB, so both kinds
  // of wrong result would show.
  const Sparse files[] = {{"max.dat", 0x7FFFFFFF, 0x7FFFFFFF},
                          {"big.dat", off_t{3} << 30, 0x7FFFFFFF},
                          {"huge.dat", off_t{5} << 30, 0x7FFFFFFF},
                          {"small.dat", 7, 7}};
  for (const Sparse& file : files) {
    WriteHostFile(cDrive / file.name, "");
    // Sets the length without writing data, so on a file system with sparse files even the 5 GB
    // file takes hardly any space.
    ASSERT_EQ(truncate((cDrive / file.name).c_str(), file.size), 0);
  }
  Read("C:\\");
  for (const Sparse& file : files) {
    // ExpandPath gives the full upper-case path, and substr(3) cuts off "C:\". This relies on the
    // current directory being the root, as nothing in this test changes it.
    const DirEntry* entry = Find(platform::dos::ExpandPath(file.name).substr(3));
    ASSERT_NE(entry, nullptr) << file.name;
    EXPECT_EQ(entry->size, file.listed) << file.name;
  }
}

TEST_F(DirListTest, AnEmptyRootHasNoEntriesAndAnEmptyFolderOnlyItsParent) {
  Read("C:\\");
  EXPECT_EQ(listState.entryCount, 0);
  EXPECT_EQ(listState.pageCount, 0);
  EXPECT_EQ(listState.current, nullptr);
  EXPECT_EQ(listState.pageFirst, nullptr);
  // Moving the marker in an empty list must do nothing and leave current null.
  NextEntry();
  LastOfList();
  EXPECT_EQ(listState.current, nullptr);
  MakeHostDirectory(cDrive / "empty");
  Read("C:\\EMPTY\\");
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
}

TEST_F(DirListTest, HostNamesShowAsUpperCase83NamesInOrder) {
  for (const char* name : {"photo.jpeg", "a.jpg", "A.JPG", "Zebra.gif", "long name.png", "two.dots.jpg", "z"})
    WriteHostFile(cDrive / name, "x");
  // Name is the only sort key, so the plain string comparison in is_sorted below expects the same
  // order as the list.
  options.SORT_ORDER = {kSortName, 0, 0, 0, 0};
  Read("C:\\");
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 7u);
  for (const std::string& name : names) {
    const size_t dot = name.find('.');
    // The base name runs to the first dot, or to the end if there is none. For "A.JPG" the dot is
    // at 1, so the base has 1 character and the extension 5 - 1 - 1 = 3. The search from base + 1
    // then finds a second dot, if any.
    const size_t base = dot == std::string::npos ? name.size() : dot;
    EXPECT_TRUE(base >= 1 && base <= 8 && (dot == std::string::npos || name.size() - dot - 1 <= 3)) << name;
    EXPECT_EQ(name.find('.', base + 1), std::string::npos) << name;
    for (char c : name) EXPECT_FALSE((c >= 'a' && c <= 'z') || c == ' ') << name;
  }
  // The order matters for the next check too: adjacent_find sees only neighbours, and in a sorted
  // list equal names are neighbours.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());  // case twins get names of their own
  EXPECT_NE(Find("A.JPG"), nullptr);
  EXPECT_NE(Find("ZEBRA.GIF"), nullptr);
  EXPECT_NE(Find("Z"), nullptr);
}

struct StartCase {
  int startIndex;
  const char* startName;
  const char* marked;
};
// GoogleTest finds this overload by the argument's namespace and uses it to print the parameter,
// instead of dumping the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.startIndex << " " << c.startName; }

class MarkerStartTest : public DirListTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MarkerStartTest, PlacesTheMarkerAsAsked) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) WriteHostFile(cDrive / name, "x");
  Read("C:\\", GetParam().startIndex, GetParam().startName);
  ASSERT_NE(listState.current, nullptr);
  EXPECT_STREQ(listState.current->name, GetParam().marked);
  // The marker is kept both as a pointer and as an index, and the two must name the same entry.
  EXPECT_EQ(listState.current, EntryAt(listState.currentIndex));
}

// The list is A, B, C, D at indexes 0 to 3. With -1 the name decides, and an unknown name falls
// back to the first entry. An index in range wins over a name: 3 with "A.JPG" marks D.JPG. An
// index outside the list, 4 or -7, goes to the first entry and not to the nearest end.
INSTANTIATE_TEST_SUITE_P(Starts, MarkerStartTest,
                         ::testing::Values(StartCase{-1, "C.JPG", "C.JPG"}, StartCase{-1, "NONE.JPG", "A.JPG"},
                                           StartCase{2, "", "C.JPG"}, StartCase{3, "A.JPG", "D.JPG"},
                                           StartCase{4, "", "A.JPG"}, StartCase{-7, "", "A.JPG"}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           // Test names may hold only letters, digits and underscores, so only the
                           // first letter of the marked name is used. The case number keeps the
                           // names unique, as in "Index2MarksC".
                           return "Index" + std::to_string(info.index) + "Marks" + std::string(info.param.marked, 1);
                         });

// Removing entries one by one, from the marker wherever it is: the list
// stays linked in order, and once every entry of a page is gone the page's
// memory is back in the arena (all of it once the list is empty).
TEST_F(DirListTest, RemovedEntriesGiveTheirMemoryBack) {
  for (int i = 0; i < 300; ++i) WriteHostFile(dDrive / ("f" + std::to_string(1000 + i)), "x");
  const uint32_t freeBefore = platform::dos::LargestFreeBytes();
  Read("D:\\");
  ASSERT_EQ(listState.entryCount, 300);
  EXPECT_LT(platform::dos::LargestFreeBytes(), freeBefore);
  std::vector<std::string> expected = Names();
  int step = 0;
  // With 300 entries the first removals hit index 299, then 0, then 149 of the 298 left. That
  // covers the tail, the head and the inner links, and empties the pages in no simple order.
  while (listState.entryCount > 0) {
    // From the end, the start and the middle in turn.
    const int index = step % 3 == 0 ? listState.entryCount - 1 : step % 3 == 1 ? 0 : listState.entryCount / 2;
    ++step;
    MoveMarkerTo(index);
    // The copy of the names is the model: the same position is erased here and in the list, and
    // both must still agree.
    expected.erase(expected.begin() + index);
    RemoveCurrentEntry();
    ASSERT_EQ(Names(), expected);
    ASSERT_EQ(listState.entryCount, static_cast<int>(expected.size()));
    // On an empty list the checks below would follow null pointers; the loop's own condition is
    // tested too late to prevent that.
    if (listState.entryCount == 0) break;
    ASSERT_EQ(listState.current, EntryAt(listState.currentIndex));
    ASSERT_EQ(listState.dirListLast, EntryAt(listState.entryCount - 1));
    ASSERT_EQ(listState.dirListLast->next, nullptr);
    ASSERT_EQ(listState.dirList->prev, nullptr);
  }
  EXPECT_EQ(listState.current, nullptr);
  EXPECT_EQ(listState.dirList, nullptr);
  // Checked before FreeDirectoryList, so the memory must have come back through the removals
  // alone. The call after it shows that freeing an already empty list changes nothing.
  EXPECT_EQ(platform::dos::LargestFreeBytes(), freeBefore);
  FreeDirectoryList();
  EXPECT_EQ(platform::dos::LargestFreeBytes(), freeBefore);
}

TEST_F(DirListTest, TwoHundredFilesPageAsTheFileInformationSays) {
  for (int i = 0; i < 200; ++i) WriteHostFile(cDrive / ("f" + std::to_string(i) + ".jpg"), "x");
  options.FILE_INFO = false;
  Read("C:\\");
  EXPECT_EQ(listState.pageCount, 2);
  NextPage();
  // The second page starts right after the 120 entries of the first. With 60 a page, the same 200
  // files need 4 pages, the last one partly filled.
  EXPECT_EQ(listState.pageFirst, EntryAt(120));
  options.FILE_INFO = true;
  Read("C:\\");
  EXPECT_EQ(listState.perPage, 60);
  EXPECT_EQ(listState.pageCount, 4);
}

TEST_F(DirListTest, BackspaceReadsTheParentWithTheMarkerOnTheFolderLeft) {
  MakeHostDirectory(cDrive / "pics");
  // With "..", these 130 folders sort before TRIPS and push it to index 131, which is on page 131
  // / 120 = 1, counted from 0.
  for (int i = 0; i < 130; ++i) MakeHostDirectory(cDrive / ("pics/d" + std::to_string(i)));
  MakeHostDirectory(cDrive / "pics/trips");
  options.FILE_INFO = false;
  currentDir = "C:\\PICS\\TRIPS\\";
  std::string directory, left;
  ASSERT_TRUE(ParentDirectory(directory, left));
  EXPECT_EQ(directory, "C:\\PICS\\");
  EXPECT_EQ(left, "TRIPS");
  Read(directory, -1, left);
  ASSERT_NE(listState.current, nullptr);
  EXPECT_STREQ(listState.current->name, "TRIPS");
  EXPECT_EQ(listState.page, 1);  // past the first 120 entries
  EXPECT_EQ(listState.pageFirst, EntryAt(120));
  currentDir = "C:\\PICS\\";
  ASSERT_TRUE(ParentDirectory(directory, left));
  EXPECT_EQ(directory, "C:\\");
  EXPECT_EQ(left, "PICS");
  // A root has no parent.
  currentDir = "C:\\";
  // A recognisable value shows that a refused call leaves the caller's string alone.
  directory = "unchanged";
  EXPECT_FALSE(ParentDirectory(directory, left));
  EXPECT_EQ(directory, "unchanged");
}

TEST_F(DirListTest, ADirectoryPast67CharactersIsNotEntered) {
  // "C:\" + six folders of nine characters + "ABCDEFG\": 65 characters.
  std::string host = cDrive.path(), dos = "C:\\";
  for (int i = 0; i < 6; ++i) {
    host += "/DIRLEVEL";
    dos += "DIRLEVEL\\";
    MakeHostDirectory(host);
  }
  host += "/ABCDEFG";
  dos += "ABCDEFG\\";
  MakeHostDirectory(host);
  MakeHostDirectory(host + "/X");
  // Both folders exist on the host, so only the length can decide: 65 characters plus "X\" make
  // 67, plus "XY\" 68.
  MakeHostDirectory(host + "/XY");
  ASSERT_EQ(dos.size(), 65u);
  currentDir = dos;
  std::string directory = "unchanged";
  EXPECT_FALSE(SubDirectory("XY", directory));
  EXPECT_EQ(directory, "unchanged");
  ASSERT_TRUE(SubDirectory("X", directory));
  EXPECT_EQ(directory, dos + "X\\");
  EXPECT_EQ(directory.size(), 67u);
  Read(directory);
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
  currentDir = "c:\\";
  // No folder "pics" was made on drive C here, so this checks only how the path is built: the
  // drive letter and the name both come out in upper case.
  ASSERT_TRUE(SubDirectory("pics", directory));
  EXPECT_EQ(directory, "C:\\PICS\\");
  currentDir = "C:\\PICS\\TRIPS\\";
  ASSERT_TRUE(SubDirectory("..", directory));
  EXPECT_EQ(directory, "C:\\PICS\\");
}

TEST_F(DirListTest, ChangingDriveAndBackComesToTheSameDirectoryAndEntry) {
  using namespace platform::dos;
  MakeHostDirectory(cDrive / "pics");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) WriteHostFile(cDrive / ("pics/" + std::string(name)), "x");
  MakeHostDirectory(dDrive / "art");
  ASSERT_EQ(SetCurrentDrive('C'), kOk);
  ASSERT_EQ(ChangeDirectory("D:\\ART"), kOk);
  Read("C:\\PICS\\", 2);
  // A copy, because the coming reads replace the entries.
  const std::string marked = listState.current->name;  // ".." is first
  std::array<int, 26> driveMarks{};
  // One remembered index per drive letter, 'C' being 2. Drive D has none yet, and its 0 starts the
  // marker on the first entry.
  driveMarks['C' - 'A'] = listState.currentIndex;
  std::string directory;
  ASSERT_TRUE(DriveDirectory('D', directory));
  EXPECT_EQ(directory, "D:\\ART\\");
  EXPECT_EQ(CurrentDrive(), 'C');  // the current drive is as it was
  std::string current;
  ASSERT_EQ(GetCurrentDirectory('C', current), kOk);
  EXPECT_EQ(current, "PICS");  // the directory left is its drive's current one
  Read(directory, driveMarks['D' - 'A']);
  ASSERT_TRUE(DriveDirectory('c', directory));
  EXPECT_EQ(directory, "C:\\PICS\\");
  Read(directory, driveMarks['C' - 'A']);
  ASSERT_NE(listState.current, nullptr);
  EXPECT_EQ(listState.current->name, marked);
  EXPECT_EQ(marked, "B.JPG");
}

TEST_F(DirListTest, ADriveWhoseCurrentDirectoryHasGoneAnswersWithItsRoot) {
  using namespace platform::dos;
  MakeHostDirectory(dDrive / "art");
  ASSERT_EQ(SetCurrentDrive('C'), kOk);
  ASSERT_EQ(ChangeDirectory("D:\\ART"), kOk);
  // Removed on the host, behind the drive layer's back, so D's current directory now names a
  // folder that no longer exists.
  ASSERT_EQ(rmdir((dDrive / "art").c_str()), 0);
  currentDir = "C:\\";
  std::string directory;
  ASSERT_TRUE(DriveDirectory('D', directory));
  EXPECT_EQ(directory, "D:\\");
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DirListTest, ADriveThatDoesNotAnswerChangesNothing) {
  using namespace platform::dos;
  MakeHostDirectory(cDrive / "pics");
  // Drive E's folder goes away after the table is made.
  MakeHostDirectory(dDrive / "vanished");
  ASSERT_TRUE(InitDrives(("C=" + cDrive.path() + ";E=" + (dDrive / "vanished")).c_str()));
  ASSERT_EQ(rmdir((dDrive / "vanished").c_str()), 0);
  ASSERT_EQ(SetCurrentDrive('C'), kOk);
  ASSERT_EQ(ChangeDirectory("C:\\PICS"), kOk);
  // Differs on purpose from drive C's current directory, PICS. A successful change would make the
  // directory left the drive's current one, so if a failed one did so too, the check for "PICS"
  // would notice.
  currentDir = "C:\\";
  std::string directory = "unchanged";
  // Q is not in the drive table, E is but its folder is gone, and the last two are not letters;
  // '@' comes just before 'A' and tests the lower edge of the range.
  for (char letter : {'Q', 'E', '1', '@'}) {
    EXPECT_FALSE(DriveDirectory(letter, directory)) << letter;
    EXPECT_EQ(directory, "unchanged");
    EXPECT_EQ(CurrentDrive(), 'C');
    std::string current;
    ASSERT_EQ(GetCurrentDirectory('C', current), kOk);
    EXPECT_EQ(current, "PICS") << letter;
  }
}

TEST_F(DirListTest, TenThousandNamesListWholeInTheMemoryLeftAt560Kb) {
  MakeHostDirectory(cDrive / "many");
  for (int i = 0; i < 10000; ++i) {
    int fd = open((cDrive / ("many/f" + std::to_string(i) + ".jpg")).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // The input buffer is taken before the directory screen starts.
  void* inputBuffer = platform::dos::AllocateBytes(65528);
  ASSERT_NE(inputBuffer, nullptr);
  const uint32_t freeBefore = platform::dos::LargestFreeBytes();
  Read("C:\\MANY\\");
  EXPECT_EQ(listState.entryCount, 10001);  // with ".."
  const uint32_t used = freeBefore - platform::dos::LargestFreeBytes();
  // 48 bytes an entry, and a page header of 32 bytes per 128 entries.
  EXPECT_LE(used, 10001u * 48 + (10001 / 128 + 1) * 32 + 16);
  RecordProperty("freeBeforeBytes", static_cast<int>(freeBefore));
  RecordProperty("listBytes", static_cast<int>(used));
  std::string previous;
  // Starts after "..", which comes first as a directory and not by its name. The strict comparison
  // also rules out a name listed twice.
  for (const DirEntry* e = listState.dirList->next; e; e = e->next) {
    ASSERT_LT(previous, e->name);
    previous = e->name;
  }
  LastOfList();
  EXPECT_EQ(listState.page, 10000 / 60);
  ASSERT_TRUE(JumpToName('.'));
  EXPECT_EQ(listState.currentIndex, 0);
  // Reading again gives back what the first list took.
  Read("C:\\MANY\\");
  // The list must be gone before the memory is set up anew below, or its pointers would lead into
  // the old arena.
  FreeDirectoryList();
  EXPECT_EQ(platform::dos::LargestFreeBytes(), freeBefore);

  // With less memory the listing stops where the memory ends, silently.
  platform::dos::InitConventionalMemory(100);
  ASSERT_NE(platform::dos::AllocateBytes(65528), nullptr);
  Read("C:\\MANY\\");
  const int listed = listState.entryCount;
  EXPECT_GT(listed, 100);
  EXPECT_LT(listed, 10001);
  EXPECT_LT(platform::dos::LargestFreeBytes(), 64u);  // not one more entry fits
  std::vector<int> sequences;
  for (const DirEntry* e = listState.dirList; e; e = e->next) sequences.push_back(e->sequence);
  std::sort(sequences.begin(), sequences.end());
  // Numbers 1 to listed without a gap mean that the entries kept are the first ones the directory
  // gave, not the first by name.
  for (int i = 0; i < listed; ++i) ASSERT_EQ(sequences[static_cast<size_t>(i)], i + 1);
}

}  // namespace
}  // namespace viewer
