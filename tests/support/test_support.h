// Helpers shared by the tests: private host folders, drive tables over them,
// files, and running the lyv binary under the headless host.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh host directory, removed (with everything in it) at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Host path of a name inside it.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteHostFile(const std::string& hostPath, const std::string& contents);
// A PNG file's pixels as 8-bit red, green, blue (the card's snapshots); false
// when it cannot be read or the tests are built without libpng.
bool ReadPngRgb(const std::string& hostPath, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgb);
std::string ReadHostFile(const std::string& hostPath);
// A snapshot's PNG file split into its picture (every chunk but the texts)
// and the window's title it carries ("" when none).
std::string SnapshotPicture(const std::string& png);
std::string SnapshotTitle(const std::string& png);
void MakeHostDirectory(const std::string& hostPath);
// Writes a file whose DOS path on a drive over driveRoot is exactly 79
// characters, the longest DOS allows ("C:\\AAAAAAAA.BBB\\...\\ABCDEFGH.GIF",
// folder part 67), and returns that DOS path: one character more must name
// no file, never this one.
std::string WriteFileAtPathLimit(const std::string& driveRoot, const std::string& contents);
// The names of the entries of a host folder, sorted.
std::vector<std::string> HostNames(const std::string& hostFolder);
// Folders nested `levels` deep in a drive's host folder, each named DIRLEVEL
// (nine characters a level with its backslash), made on the host: the
// deepest one's host path and its DOS path on drive C.
struct NestedFolders {
  std::string host;
  std::string dos;
};
NestedFolders MakeNestedFolders(const std::string& driveHostRoot, int levels);
// The text with every mark ("%C") replaced by its value (a fixture's folder),
// the marks taken in the order given.
std::string ReplaceMarks(std::string text, const std::vector<std::pair<std::string, std::string>>& marks);

// The corpus of reference images, or "" when it is missing. When it is
// missing and CI=true the calling test fails; otherwise it should skip.
std::string CorpusDir();

struct RunResult {
  int exitCode = -1;  // 128 + the signal's number when a signal ended it
  bool exited = false;  // it ended by exiting, not by a signal
  std::string out;
  std::string err;
};
// Runs the lyv binary with the arguments and extra environment variables (the
// host environment is cleared except PATH; LYV_HOST is headless unless given),
// in the host folder of drive C when LYV_DRIVES maps one, as a user starts
// it from a folder of a drive.
RunResult RunLyv(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment);
// The same for any program path; with a signal, it is sent after delayMs.
RunResult RunProgramBinary(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, int signal = 0,
                           int delayMs = 0);
// The same in a working directory of the caller's choice.
RunResult RunProgramIn(const std::string& binary, const std::string& workingDirectory,
                       const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment);
// The same in two steps, for a test that acts on the running program (sends
// it a signal at a moment of its choice) before it waits for the end.
struct StartedProgram {
  int pid = -1;  // -1 when it could not start
  std::unique_ptr<TempDir> capture;  // its standard output and error
};
StartedProgram StartProgram(const std::string& binary, const std::string& workingDirectory,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment);
RunResult FinishProgram(StartedProgram& started);

}  // namespace testing_support

namespace testing_support {

// The virtual PC for tests that drive a program's routines directly: the
// drive table over folders the test owns, fresh devices and memory, a
// headless host with an input script, the console captured, and the viewer's
// run state and option variables at their defaults.
class VirtualPc {
 public:
  explicit VirtualPc(const std::string& driveTable, const std::string& input = "");
  ~VirtualPc();
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  // What the program printed so far (CR LF as LF).
  std::string console;
};

struct HaltResult {
  bool halted = false;
  int exitCode = 0;
};
// Runs a program routine; reports whether it ended the program, and how.
template <class F>
HaltResult RunUntilHalt(F&& routine);

}  // namespace testing_support

#include "platform/program.h"

template <class F>
testing_support::HaltResult testing_support::RunUntilHalt(F&& routine) {
  try {
    routine();
  } catch (const platform::ProgramHalt& halt) {
    return HaltResult{true, halt.exitCode};
  }
  return HaltResult{};
}
