/*
 * Opens SDL with dlopen and looks its functions up by name into one shared table, published only
 * when complete; a table put in place by hand marks the work as done, so no library is opened.
 */
#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

namespace host {

SdlCalls sdlCalls;

namespace {

// The library's run-time name first, then the development link.
constexpr const char* kLibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

bool loaded = false;

}  // namespace

bool LoadSdl(std::string& error) {
  if (loaded) return true;
  void* library = nullptr;
  for (const char* name : kLibraryNames) {
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library) break;
  }
  if (!library) {
    // dlerror describes the latest failure, so the reason concerns the last name tried.
    const char* reason = dlerror();
    error = reason ? reason : "the SDL library cannot be loaded";
    return false;
  }
  // Filled aside, so a failed load leaves sdlCalls as it was and a later call can try again.
  SdlCalls calls;
  bool complete = true;
#define LYV_SDL_CALL_LOAD(name)                                                      \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, "SDL_" #name)); \
  if (!calls.name) {                                                                 \
    complete = false;                                                                \
    error = "the SDL library has no SDL_" #name;                                     \
  }
  // With several functions missing, error names the last in list order.
  LYV_SDL_CALLS(LYV_SDL_CALL_LOAD)
#undef LYV_SDL_CALL_LOAD
  if (!complete) {
    dlclose(library);
    return false;
  }
  // The library stays mapped to the end of the run.
  sdlCalls = calls;
  loaded = true;
  return true;
}

void UseSdlCalls(const SdlCalls& calls) {
  sdlCalls = calls;
  loaded = true;
}

}  // namespace host
