#include "host/host_select.h"

#include <cstdlib>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/console.h"

namespace host {

bool SelectHost() {
  const char* setting = std::getenv("LYV_HOST");
  std::string name = setting ? setting : "";
  if (!name.empty() && name != "headless" && name != "sdl")
    platform::HostMessage("lyv: unknown LYV_HOST=" + name + "; using the headless host");
  // The window host is not built yet: "sdl" and the default run headless.
  return InstallHeadlessHost(std::getenv("LYV_INPUT"), std::getenv("LYV_TYPEAHEAD"), std::getenv("LYV_SNAPSHOT"));
}

}  // namespace host
