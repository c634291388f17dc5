// LYV_HOST=sdl or headless. Without it the window is used when a display is
// there (DISPLAY or WAYLAND_DISPLAY), the window host is built in and no
// script drives the run (LYV_INPUT or LYV_SNAPSHOT: nobody is at the keys);
// a window that cannot be opened falls back to headless with a message.
#include "host/host_select.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/console.h"
#include "platform/dos/child_program.h"
#ifdef LYV_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif

namespace host {
namespace {

[[maybe_unused]] bool AnySet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

bool SelectHost() {
  const char* setting = std::getenv("LYV_HOST");
  std::string name = setting ? setting : "";
  if (!name.empty() && name != "headless" && name != "sdl") {
    platform::HostMessage("lyv: unknown LYV_HOST=" + name + "; using the headless host");
    name = "headless";
  }
#ifdef LYV_HAVE_SDL
  const bool scripted = AnySet({"LYV_INPUT", "LYV_SNAPSHOT"});
  if (name == "sdl" || (name.empty() && !scripted && AnySet({"DISPLAY", "WAYLAND_DISPLAY"}))) {
    if (InstallSdlHost()) {
      // A child without our terminal then runs in a terminal emulator.
      platform::dos::SetWindowHostRunning(true);
      return true;
    }
    platform::HostMessage("lyv: the window cannot be opened; using the headless host");
  }
#else
  if (name == "sdl") platform::HostMessage("lyv: this build has no window host; using the headless host");
#endif
  return InstallHeadlessHost(std::getenv("LYV_INPUT"), std::getenv("LYV_TYPEAHEAD"), std::getenv("LYV_SNAPSHOT"));
}

}  // namespace host
