#include "platform/dos/child_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace platform::dos {

int RunHostProgram(const std::string& hostPath, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& withoutVariables) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(hostPath.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** variable = environ; variable && *variable; ++variable) {
    bool dropped = false;
    for (const std::string& name : withoutVariables) {
      if (std::strncmp(*variable, name.c_str(), name.size()) == 0 && (*variable)[name.size()] == '=') dropped = true;
    }
    if (!dropped) envp.push_back(*variable);
  }
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, hostPath.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string HostProgramFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string() + "/";
}

}  // namespace platform::dos
