// The SDL library, loaded when the window is wanted: a program that runs
// headless never maps it (nor the sound and display libraries it needs),
// which keeps the start of every run short. The window host reaches SDL only
// through sdlCalls, so a test can stand in for the library.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

#define LYV_SDL_CALLS(X)                                                                                       \
  X(CaptureMouse) X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer) \
  X(DestroyTexture) X(DestroyWindow) X(GetDisplayUsableBounds) X(GetError) X(GetModState)                   \
  X(GetRendererOutputSize) X(GetWindowSize) X(Init) X(InitSubSystem) X(LockAudioDevice) X(OpenAudioDevice) \
  X(PauseAudioDevice) X(PollEvent) X(PushEvent) X(Quit) X(QuitSubSystem) X(RenderClear) X(RenderCopy) X(RenderPresent) \
  X(SetHint) X(SetRenderDrawColor) X(SetTextureScaleMode) X(SetWindowFullscreen) X(SetWindowMinimumSize)  \
  X(SetWindowTitle)                                                                                         \
  X(ShowCursor) X(StartTextInput) X(UnlockAudioDevice) X(UpdateTexture) X(WaitEvent) X(WaitEventTimeout)

// One pointer per SDL function the host calls, named without the SDL_ prefix.
struct SdlCalls {
#define LYV_SDL_CALL_FIELD(name) decltype(&::SDL_##name) name = nullptr;
  LYV_SDL_CALLS(LYV_SDL_CALL_FIELD)
#undef LYV_SDL_CALL_FIELD
};

extern SdlCalls sdlCalls;

// Loads the library once and fills sdlCalls; false, with the reason in
// error, when it or one of its functions is missing. A table put in place
// by UseSdlCalls is kept.
bool LoadSdl(std::string& error);
void UseSdlCalls(const SdlCalls& calls);

}  // namespace host
