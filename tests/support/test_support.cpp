/*
 * Supplies the surroundings tests run in: private folders, host files, PNG inspection, child
 * processes and a virtual PC inside the test process. RunLyv goes through RunProgramBinary to
 * Spawn, which starts the child, may signal it, and waits for it in FinishProgram. The child's
 * output goes to files in a capture folder, not to pipes, so a talkative child cannot block while
 * the test waits. VirtualPc instead sets up the platform's global state directly, and its
 * destructor winds it down.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#ifdef LYV_HAVE_LIBPNG
#include <png.h>
#endif

extern char** environ;

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lyvtest-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  // The real path, so that drive tables and host paths agree.
  path_ = std::filesystem::canonical(buffer.data()).string();
}

// Errors go to an error code instead of being thrown, since a destructor must not throw during
// cleanup.
TempDir::~TempDir() {
  std::error_code ignored;
  // Restore write permission first, so read-only fixtures can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // chmod follows symbolic links, so links are skipped; otherwise the mode of a target outside
    // the folder could change. Folders get 0700 because removing their entries needs write and
    // search permission.
    if (!it->is_symlink(ignored)) chmod(it->path().c_str(), it->is_directory(ignored) ? 0700 : 0600);
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteHostFile(const std::string& hostPath, const std::string& contents) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << contents;
  // Throws so that a test does not carry on with a missing or partial input file.
  if (!out) throw std::runtime_error("cannot write " + hostPath);
}

// The returned DOS path has 3 + 4 * 13 + 12 + 12 = 79 characters: the root, four folders with
// their backslashes, the shorter fifth folder, and the file name. Changing a name's length moves
// the path off that limit.
std::string WriteFileAtPathLimit(const std::string& driveRoot, const std::string& contents) {
  std::string host = driveRoot, dos = "C:\\";
  for (const char* folder : {"AAAAAAAA.BBB", "AAAAAAAA.BBB", "AAAAAAAA.BBB", "AAAAAAAA.BBB", "AAAAAAAA.BB"}) {
    host += std::string("/") + folder;
    dos += std::string(folder) + "\\";
    MakeHostDirectory(host);
  }
  WriteHostFile(host + "/ABCDEFGH.GIF", contents);
  return dos + "ABCDEFGH.GIF";
}

bool ReadPngRgb(const std::string& hostPath, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgb) {
#ifdef LYV_HAVE_LIBPNG
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, hostPath.c_str())) return false;
  // Asking for RGB makes libpng convert palette, grey or alpha images, so callers can count on
  // three bytes per pixel. The row stride of 0 passed below means rows without padding.
  image.format = PNG_FORMAT_RGB;
  width = image.width;
  height = image.height;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
#else
  (void)hostPath, (void)width, (void)height, (void)rgb;
  return false;
#endif
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// The chunks of a PNG file after its signature: each one's type and data,
// and the whole chunk with its length and CRC.
struct PngChunk {
  std::string type, data, whole;
};
// Walks the chunks by their length fields without checking the CRCs. The walk ends quietly at a
// chunk that is cut short, keeping those before it.
std::vector<PngChunk> PngChunks(const std::string& png) {
  std::vector<PngChunk> chunks;
  size_t at = 8;
  // Length, type and CRC take 12 bytes even when a chunk has no data. An IHDR with 13 data bytes
  // thus spans 25, and the chunk after it starts at 8 + 25 = 33.
  while (at + 12 <= png.size()) {
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[at]) << 24 |
                                                  static_cast<uint8_t>(png[at + 1]) << 16 |
                                                  static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
    // Compared by subtraction, which cannot wrap because the loop condition ensures at + 12 fits.
    // Adding a huge length to at could.
    if (length > png.size() - at - 12) break;
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length), png.substr(at, length + 12)});
    at += length + 12;
  }
  return chunks;
}

}  // namespace

// Keeps the signature and all chunks but tEXt, so two snapshots that differ just in their text
// compare equal. The comparison is of encoded bytes, not of decoded pixels.
std::string SnapshotPicture(const std::string& png) {
  std::string picture = png.substr(0, 8);
  for (const PngChunk& chunk : PngChunks(png))
    if (chunk.type != "tEXt") picture += chunk.whole;
  return picture;
}

std::string SnapshotTitle(const std::string& png) {
  // The length is given because the null byte that ends a tEXt keyword belongs to the match; a
  // plain string literal would stop before it.
  const std::string keyword("Title\0", 6);
  for (const PngChunk& chunk : PngChunks(png))
    if (chunk.type == "tEXt" && chunk.data.rfind(keyword, 0) == 0) return chunk.data.substr(keyword.size());
  return "";
}

// Creates missing parents as well, and an existing folder is no error.
void MakeHostDirectory(const std::string& hostPath) { std::filesystem::create_directories(hostPath); }

std::vector<std::string> HostNames(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make comparisons
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Builds the host and DOS forms of the same path in step. Two levels give C:\DIRLEVEL\DIRLEVEL;
// zero levels give "C:" without a backslash.
NestedFolders MakeNestedFolders(const std::string& driveHostRoot, int levels) {
  NestedFolders folders{driveHostRoot, "C:"};
  for (int level = 0; level < levels; ++level) {
    folders.host += "/DIRLEVEL";
    folders.dos += "\\DIRLEVEL";
  }
  MakeHostDirectory(folders.host);
  return folders;
}

std::string ReplaceMarks(std::string text, const std::vector<std::pair<std::string, std::string>>& marks) {
  for (const auto& [mark, value] : marks) {
    // The search goes on behind the inserted value, so a value that contains its own mark is not
    // expanded again. Marks later in the list do see text inserted by earlier ones.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// LYV_CORPUS, when set and not empty, takes precedence over the built-in folder. An empty result
// tells the caller there is no corpus; with CI set to "true" the running test is also marked as
// failed, so the gap cannot pass unnoticed there.
std::string CorpusDir() {
  const char* override = std::getenv("LYV_CORPUS");
  std::string dir = override && *override ? override : LYV_CORPUS_DIR;
  std::error_code ignored;
  if (std::filesystem::is_directory(dir, ignored)) return std::filesystem::canonical(dir).string();
  const char* ci = std::getenv("CI");
  if (ci && std::string(ci) == "true") ADD_FAILURE() << "the reference corpus is missing: " << dir;
  return "";
}

StartedProgram StartProgram(const std::string& binary, const std::string& workingDirectory,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment) {
  StartedProgram started;
  // The capture folder belongs to the started program, because FinishProgram reads the output
  // files from it after the child ends.
  started.capture = std::make_unique<TempDir>();
  const std::string outPath = *started.capture / "out", errPath = *started.capture / "err";
  // The child's environment is built from nothing instead of inherited, so settings on the
  // developer's machine do not alter a test.
  std::vector<std::string> env;
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  // Sanitizer settings of the test run reach the child too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  bool hostGiven = environment.count("LYV_HOST") != 0;
  // Without a host named by the caller the program runs headless and needs no display.
  if (!hostGiven) env.push_back("LYV_HOST=headless");
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers refer into the strings of env, which must not be changed or grow until the
  // child has been spawned. The same holds for args and argv below.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{binary};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is empty, so a child that reads it sees the end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::error_code ignored;
  // If the folder is empty or does not exist, the child keeps the test's own working directory.
  if (!workingDirectory.empty() && std::filesystem::is_directory(workingDirectory, ignored))
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  pid_t pid = 0;
  // The pid is stored just on success; FinishProgram takes a pid of zero or below as nothing to
  // wait for.
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) started.pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

RunResult FinishProgram(StartedProgram& started) {
  RunResult result;
  if (started.pid <= 0) return result;
  int status = 0;
  // Waiting comes before reading the capture files, so they hold all that the child wrote.
  waitpid(started.pid, &status, 0);
  // Marks the child as collected, so a second call returns an empty result instead of waiting for
  // a pid that may belong to another process.
  started.pid = -1;
  result.exited = WIFEXITED(status);
  // A child ended by a signal gets 128 plus the signal number, as in a shell: SIGTERM, 15, gives
  // 143. The exited flag tells this apart from a program that returned 143 itself.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadHostFile(*started.capture / "out");
  result.err = ReadHostFile(*started.capture / "err");
  return result;
}

namespace {

// The host folder of drive C in a drive table setting, or "".
std::string DriveCFolder(const std::map<std::string, std::string>& environment) {
  auto drives = environment.find("LYV_DRIVES");
  if (drives == environment.end()) return "";
  const std::string& table = drives->second;
  // For "D=/x;C=/y" the first item ends at 4 and the second starts at 5, giving "/y". The first
  // entry for C with a folder wins, and "C=" alone is passed over.
  for (size_t start = 0; start < table.size();) {
    size_t end = table.find(';', start);
    if (end == std::string::npos) end = table.size();
    const std::string item = table.substr(start, end - start);
    if (item.size() > 2 && (item[0] == 'C' || item[0] == 'c') && item[1] == '=') return item.substr(2);
    start = end + 1;
  }
  return "";
}

RunResult Spawn(const std::string& binary, const std::string& workingDirectory,
                const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                int signal, int delayMs) {
  StartedProgram started = StartProgram(binary, workingDirectory, arguments, environment);
  if (signal != 0 && started.pid > 0) {
    // The delay lets the child get going before the signal. The pid stays reserved even if the
    // child has already ended, because it is not waited for until FinishProgram.
    usleep(static_cast<useconds_t>(delayMs) * 1000);
    kill(started.pid, signal);
  }
  return FinishProgram(started);
}

}  // namespace

RunResult RunProgramBinary(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, int signal, int delayMs) {
  // The child starts in the host folder of its drive C, so relative host paths resolve there.
  return Spawn(binary, DriveCFolder(environment), arguments, environment, signal, delayMs);
}

RunResult RunProgramIn(const std::string& binary, const std::string& workingDirectory,
                       const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  return Spawn(binary, workingDirectory, arguments, environment, 0, 0);
}

RunResult RunLyv(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment) {
  return RunProgramBinary(LYV_BINARY, arguments, environment);
}

}  // namespace testing_support

#include "host/headless/headless_host.h"
#include "platform/console.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/environment.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/input/timer.h"
#include "platform/memory/ems.h"
#include "platform/memory/xms.h"
#include "platform/processor.h"
#include "platform/video/card.h"
#include "platform/video/text_screen.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace testing_support {

// Sets up the machine in process-wide state, so two of these objects must not be alive together.
// Run state and option variables are reset last, which keeps values from an earlier test out of
// the next one.
VirtualPc::VirtualPc(const std::string& driveTable, const std::string& input) {
  platform::dos::InitDrives(driveTable.c_str());
  platform::dos::InitEnvironment("");
  platform::dos::SetProgramPath("C:\\LYV.EXE");
  platform::dos::InitConventionalMemory(560);
  platform::memory::InitXms(65535);
  platform::memory::InitEms(65520);
  platform::input::InitKeyboard();
  platform::input::InitMouse(true);
  platform::input::InitTimer();
  platform::video::InitCard(8192);
  platform::video::InitTextScreen();
  platform::InitProcessor(nullptr);
  host::InstallHeadlessHost(input.c_str(), "");
  platform::SetArguments({"C:\\LYV.EXE"});
  // Console output is collected in this object's member, so the platform holds a pointer into the
  // object until the destructor takes it back.
  platform::CaptureConsole(&console);
  viewer::ResetRunState();
  viewer::ResetOptionVariables();
}

VirtualPc::~VirtualPc() {
  // Detached first, because the console member is about to be destroyed and the exit procedures
  // that follow may still print.
  platform::CaptureConsole(nullptr);
  platform::RunExitProcedures();
  // Open files are closed before the temporary folder goes. In the fixtures the TempDir is
  // declared ahead of the VirtualPc, so it is destroyed after it, when these files are no longer
  // in use.
  platform::dos::CloseAllFiles();
  platform::dos::RemovePrivateTemp();
}

}  // namespace testing_support
