// The DOS environment and the program's own path.
//
// The environment is a private copy of the host's, names in upper case as
// DOS keeps them (a host name already in upper case wins over a twin in
// another case). TEMP and TMP holding host directories are given in DOS form,
// through a new drive letter when no drive reaches them; one naming no
// existing directory is dropped. When neither is set, TEMP names a private
// directory of this run, mapped to a drive letter of its own and created
// with mode 0700 under the host's TMPDIR (or /tmp) when the drive is first
// used, so the programs' fixed
// temporary names cannot meet another run's files even if a sibling's name
// took over an alias. InitDrives must come first: it replaces the table.
#include "platform/dos/environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/path_resolution.h"
#include "platform/dos/program_folder.h"

extern char** environ;

namespace platform::dos {
namespace {

struct EnvironmentState {
  std::vector<std::pair<std::string, std::string>> variables;  // in the host's order
  std::string privateTempHost;  // "" when no private directory exists
  char privateTempDrive = 0;
  std::string programPath;
};
EnvironmentState environment;

void CopyHostEnvironment() {
  // Upper-case host names first, so that they win over twins in other cases.
  for (int pass = 0; pass < 2; ++pass) {
    for (char** entry = environ; entry && *entry; ++entry) {
      std::string_view text = *entry;
      size_t equals = text.find('=');
      if (equals == std::string_view::npos || equals == 0) continue;
      std::string name(text.substr(0, equals));
      std::string upper = UpperCase(name);
      if ((upper == name) != (pass == 0)) continue;
      if (GetEnv(upper)) continue;
      environment.variables.emplace_back(upper, std::string(text.substr(equals + 1)));
    }
  }
}

void TranslateTempVariable(std::string_view name) {
  std::optional<std::string> value = GetEnv(name);
  if (!value || value->empty() || (*value)[0] != '/') return;
  std::string real = RealPath(*value);
  std::optional<std::string> dos;
  if (IsHostDirectory(real)) dos = MakeReachable(real);
  if (dos) {
    SetEnv(name, *dos);
  } else {
    UnsetEnv(name);
  }
}

// The private directory itself is made when its drive is first used: most
// runs never write a temporary file.
std::string MakePrivateTemp() {
  std::string host = MakePrivateFolder();
  if (!host.empty()) environment.privateTempHost = host;
  return host;
}

void CreatePrivateTemp() {
  std::optional<std::string> dos = ReserveFreeLetter(MakePrivateTemp);
  if (!dos) return;
  environment.privateTempDrive = (*dos)[0];
  SetEnv("TEMP", *dos);
}

// The DOS name the executable has in the program folder: its own where that
// is its folder, else the name it would have there.
std::string NameInProgramFolder(const std::string& real) {
  const std::string name = real.substr(real.rfind('/') + 1);
  const std::string upper = UpperCase(name);
  return IsValidShortName(upper) ? upper : AliasOf(name);
}

// The program's folder gets a letter of its own when it lies too deep or
// outside every drive; false when no letter is free. In an installed tree
// the program path names the program in its data folder, as if it were
// there, so every file the program looks for beside itself is found there.
bool FindProgramPath(const char* executablePath) {
  std::string real = RealPath(executablePath && *executablePath ? executablePath : "/proc/self/exe");
  environment.programPath.clear();
  if (real.empty()) return true;
  const std::string folder = ProgramFolderOf(real);
  if (folder + "/" == real.substr(0, real.rfind('/') + 1) || folder == "/") {
    std::optional<std::string> dos = ReachHostPath(real, Reach::kAnywhere);
    if (!dos) return false;
    environment.programPath = *dos;
    return true;
  }
  std::optional<std::string> dosFolder = MakeReachable(folder, Reach::kAnywhere);
  if (!dosFolder) return false;
  if (dosFolder->back() != '\\') *dosFolder += '\\';
  environment.programPath = *dosFolder + NameInProgramFolder(real);
  return DosPathFits(environment.programPath);
}

}  // namespace

bool InitEnvironment(const char* executablePath) {
  RemovePrivateTemp();
  environment.variables.clear();
  CopyHostEnvironment();
  TranslateTempVariable("TEMP");
  TranslateTempVariable("TMP");
  if (!GetEnv("TEMP") && !GetEnv("TMP")) CreatePrivateTemp();
  return FindProgramPath(executablePath);
}

std::string MakePrivateFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/lyv-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return std::string();
  std::string host = RealPath(buffer.data());
  chmod(host.c_str(), 0700);
  return host;
}

void RemovePrivateTemp() {
  if (environment.privateTempDrive == 0) return;
  if (!environment.privateTempHost.empty()) {
    std::error_code ignored;
    // remove_all does not follow links, so nothing outside the directory goes.
    std::filesystem::remove_all(environment.privateTempHost, ignored);
  }
  if (DriveHostRootIfMade(environment.privateTempDrive) == environment.privateTempHost) {
    UnmapDrive(environment.privateTempDrive);
  }
  environment.privateTempHost.clear();
  environment.privateTempDrive = 0;
}

std::optional<std::string> GetEnv(std::string_view name) {
  for (const auto& [variable, value] : environment.variables) {
    if (variable == name) return value;
  }
  return std::nullopt;
}

void SetEnv(std::string_view name, std::string_view value) {
  std::string upper = UpperCase(name);
  for (auto& [variable, current] : environment.variables) {
    if (variable == upper) {
      current = std::string(value);
      return;
    }
  }
  environment.variables.emplace_back(upper, std::string(value));
}

void UnsetEnv(std::string_view name) {
  std::string upper = UpperCase(name);
  std::erase_if(environment.variables, [&](const auto& variable) { return variable.first == upper; });
}

std::string ProgramPath() { return environment.programPath; }

std::string ProgramDirectory() {
  size_t slash = environment.programPath.rfind('\\');
  return slash == std::string::npos ? std::string() : environment.programPath.substr(0, slash + 1);
}

void SetProgramPath(std::string_view dosPath) { environment.programPath = std::string(dosPath); }

}  // namespace platform::dos
