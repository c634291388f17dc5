// LYV_HOST=sdl or headless. Without it the window is used when a display is
// there (DISPLAY or WAYLAND_DISPLAY) and the window host is built in; a
// window that cannot be opened falls back to headless with a message.
#include "host/host_select.h"

#include <cstdlib>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/console.h"
#ifdef LYV_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif

namespace host {
namespace {

#ifdef LYV_HAVE_SDL
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}
#endif

}  // namespace

bool SelectHost() {
  const char* setting = std::getenv("LYV_HOST");
  std::string name = setting ? setting : "";
  if (!name.empty() && name != "headless" && name != "sdl") {
    platform::HostMessage("lyv: unknown LYV_HOST=" + name + "; using the headless host");
    name = "headless";
  }
#ifdef LYV_HAVE_SDL
  if (name == "sdl" || (name.empty() && DisplayAvailable())) {
    if (InstallSdlHost()) return true;
    platform::HostMessage("lyv: the window cannot be opened; using the headless host");
  }
#else
  if (name == "sdl") platform::HostMessage("lyv: this build has no window host; using the headless host");
#endif
  return InstallHeadlessHost(std::getenv("LYV_INPUT"), std::getenv("LYV_TYPEAHEAD"), std::getenv("LYV_SNAPSHOT"));
}

}  // namespace host
