// The window host. Events are pumped at the program's waiting turns and at
// its polls, at most every kPollPumpNs, because the programs poll very often
// while they decode. A turn sleeps in SDL's event wait until an event comes
// or the program's next deadline (platform::NextDeadline) is reached; with
// no deadline it sleeps until an event, so a waiting program uses no CPU.
//
// Redrawing: the card reports every change of video memory, registers or
// mode (ScreenChanged), and the mouse pointer is compared with the one last
// drawn. A changed screen is shown before every waiting turn and before
// every tone, so the finished picture is up while the program beeps, waits
// or delays; while the program is busy it is shown at most every
// refreshNs, and only once a busy stretch has lasted kBusyShowNs (a quick
// decode shows its finished picture, a slow one its progress). A scan-out
// that finds the picture unchanged draws nothing.
//
// Keys: a key that types a character without Ctrl or Alt gives its key at the
// text event that follows (the layout decides the character); other presses
// give theirs at once, and a text event after them is dropped. Right Alt with
// a character key waits for that text event: a character other than the key's
// own one means the key was AltGr.
//
// Closing the window asks the program to end: the next waiting turn (never a
// poll) calls Halt, so no file operation is cut short. A stop signal wakes a
// sleeping turn through a small thread that waits on the platform's signal
// pipe and posts an event, so the turn sees the signal and the run ends.
#include "host/sdl/sdl_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_library.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/input/timer.h"
#include "platform/program.h"
#include "platform/video/card.h"
#include "platform/video/scanout.h"

namespace host {
namespace {

using platform::input::BiosKey;

// SDL numbers its scancodes as the USB HID usages the key table uses.
static_assert(SDL_SCANCODE_A == kUsageA && SDL_SCANCODE_1 == kUsage1 && SDL_SCANCODE_RETURN == kUsageEnter &&
              SDL_SCANCODE_F1 == kUsageF1 && SDL_SCANCODE_PAUSE == kUsagePause && SDL_SCANCODE_UP == kUsageUp &&
              SDL_SCANCODE_KP_DIVIDE == kUsageKeypadSlash && SDL_SCANCODE_KP_PERIOD == kUsageKeypadPeriod &&
              SDL_SCANCODE_NONUSBACKSLASH == kUsageNonUsBackslash && SDL_SCANCODE_LSHIFT == kUsageLeftShift);

constexpr int kTextWidth = 640, kTextHeight = 400;
constexpr int kInitialScale = 2;

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kPollPumpNs = 10 * kNsPerMs;
constexpr uint64_t kMinRefreshNs = 16 * kNsPerMs;
// A busy stretch (polls since the last waiting turn) this long shows its
// progress.
constexpr uint64_t kBusyShowNs = 100 * kNsPerMs;

// A pixel of motion across the window is a mickey, about a pixel on the
// screen at the driver's default ratio (8 mickeys per 8 pixels across); up
// and down it is as many mickeys as the program's ratio makes the same
// distance (2 at the default 16 per 8 pixels, 1 where a program sets 1:1).
constexpr double kMickeysPerPixelX = 8.0 / 8.0;

// The speaker: a quiet square wave.
constexpr int kAudioRate = 44100;
constexpr int16_t kToneAmplitude = 2500;

enum class Scaling : uint8_t { kAuto, kNearest, kLinear };

// What the audio callback reads; changed only under SDL_LockAudioDevice.
struct Voice {
  uint32_t frequencyHz = 0;
  int rate = kAudioRate;
  double phase = 0;
};

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  bool textureValid = false;
  Scaling scaling = Scaling::kAuto;
  bool fullScreen = false;
  // The picture on the window and the scan-out compared with it.
  platform::video::Frame shown, scanned;
  // The picture's place in window coordinates (for the mouse).
  double pictureWidth = kTextWidth * kInitialScale, pictureHeight = kTextHeight * kInitialScale;

  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  uint64_t lastPumpNs = 0;
  uint64_t lastTurnNs = 0;
  uint64_t lastPresentNs = 0;
  uint64_t refreshNs = kMinRefreshNs;
  // The card or the window changed since the last scan-out; the pointer
  // drawn then.
  bool screenChanged = true;
  platform::input::MousePointer pointerShown;
  bool closeRequested = false;

  // Keyboard: whether the text event that follows gives the key, and the
  // scan code of its position; a Right Alt key waiting for that event.
  bool textExpected = false;
  uint8_t textScan = 0;
  std::optional<BiosKey> altKeyPending;
  uint32_t altKeyCharacter = 0;

  uint8_t buttons = 0;
  double mickeysLeftX = 0, mickeysLeftY = 0;

  // The thread that turns stop signals into events, and the pipe that ends it.
  std::thread signalWaker;
  int wakerQuitFds[2] = {-1, -1};

  SDL_AudioDeviceID audio = 0;
  bool audioTried = false;
  uint32_t toneHz = 0;
  Voice voice;
};
SdlState sdl;

uint64_t Now() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now() - sdl.start).count());
}

// --- Sound ---

void FillAudio(void* userdata, Uint8* stream, int length) {
  auto* voice = static_cast<Voice*>(userdata);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  int count = length / static_cast<int>(sizeof(int16_t));
  // Tones above half the sample rate cannot be played; they stay silent.
  bool audible = voice->frequencyHz > 0 && voice->frequencyHz < static_cast<uint32_t>(voice->rate / 2);
  double step = audible ? static_cast<double>(voice->frequencyHz) / voice->rate : 0;
  for (int i = 0; i < count; ++i) {
    if (!audible) {
      samples[i] = 0;
      continue;
    }
    samples[i] = voice->phase < 0.5 ? kToneAmplitude : static_cast<int16_t>(-kToneAmplitude);
    voice->phase += step;
    if (voice->phase >= 1.0) voice->phase -= 1.0;
  }
}

void OpenAudioDevice() {
  if (sdlCalls.InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = FillAudio;
  wanted.userdata = &sdl.voice;
  SDL_AudioSpec obtained{};
  sdl.voice = Voice{};
  sdl.audio = sdlCalls.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (sdl.audio == 0) {
    sdlCalls.QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  sdl.voice.rate = obtained.freq;
  sdlCalls.PauseAudioDevice(sdl.audio, 0);
}

// The audio device opens at the first tone, so silent runs never touch it;
// without a device the speaker is silent.
void OpenAudio() {
  sdl.audioTried = true;
  // Sound libraries print their failed attempts on standard error; a missing
  // sound card is no error here.
  int savedError = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  if (savedError >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  OpenAudioDevice();
  if (savedError >= 0) {
    dup2(savedError, STDERR_FILENO);
    close(savedError);
  }
  if (nowhere >= 0) close(nowhere);
}

void FollowSpeaker() {
  uint32_t frequency = platform::input::SpeakerFrequency();
  if (frequency == sdl.toneHz) return;
  sdl.toneHz = frequency;
  if (sdl.audio == 0 && frequency != 0 && !sdl.audioTried) OpenAudio();
  if (sdl.audio == 0) return;
  sdlCalls.LockAudioDevice(sdl.audio);
  sdl.voice.frequencyHz = frequency;
  sdlCalls.UnlockAudioDevice(sdl.audio);
  // A silent device is paused, so its thread does not wake a waiting program.
  sdlCalls.PauseAudioDevice(sdl.audio, frequency == 0 ? 1 : 0);
}

// --- Drawing ---

SDL_Rect Letterbox(int width, int height, int areaWidth, int areaHeight) {
  double scale = std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
  int w = std::max(1, static_cast<int>(std::lround(width * scale)));
  int h = std::max(1, static_cast<int>(std::lround(height * scale)));
  return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

SDL_ScaleMode ScaleModeFor(const SDL_Rect& place) {
  if (sdl.scaling == Scaling::kNearest) return SDL_ScaleModeNearest;
  if (sdl.scaling == Scaling::kLinear) return SDL_ScaleModeLinear;
  bool whole = place.w % sdl.textureWidth == 0 && place.h % sdl.textureHeight == 0;
  return whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

// Draws the picture already in the texture into the window.
void RenderWindow() {
  sdlCalls.SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  sdlCalls.RenderClear(sdl.renderer);
  if (sdl.texture && sdl.textureValid) {
    int outputWidth = 0, outputHeight = 0;
    sdlCalls.GetRendererOutputSize(sdl.renderer, &outputWidth, &outputHeight);
    SDL_Rect place = Letterbox(sdl.textureWidth, sdl.textureHeight, outputWidth, outputHeight);
    sdlCalls.SetTextureScaleMode(sdl.texture, ScaleModeFor(place));
    sdlCalls.RenderCopy(sdl.renderer, sdl.texture, nullptr, &place);
    int windowWidth = 0, windowHeight = 0;
    sdlCalls.GetWindowSize(sdl.window, &windowWidth, &windowHeight);
    if (outputWidth > 0 && outputHeight > 0) {
      sdl.pictureWidth = static_cast<double>(place.w) * windowWidth / outputWidth;
      sdl.pictureHeight = static_cast<double>(place.h) * windowHeight / outputHeight;
    }
  }
  sdlCalls.RenderPresent(sdl.renderer);
}

bool UploadPicture(const platform::video::Frame& frame) {
  if (!sdl.texture || sdl.textureWidth != frame.width || sdl.textureHeight != frame.height) {
    if (sdl.texture) sdlCalls.DestroyTexture(sdl.texture);
    sdl.texture = sdlCalls.CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                         frame.width, frame.height);
    sdl.textureWidth = frame.width;
    sdl.textureHeight = frame.height;
    if (!sdl.texture) return false;
  }
  return sdlCalls.UpdateTexture(sdl.texture, nullptr, frame.rgb.data(), frame.width * 3) == 0;
}

bool SamePointer(const platform::input::MousePointer& a, const platform::input::MousePointer& b) {
  if (a.visible != b.visible) return false;
  return !a.visible || (a.x == b.x && a.y == b.y && a.hotX == b.hotX && a.hotY == b.hotY && a.masks == b.masks);
}

bool ScreenDiffers() {
  return sdl.screenChanged || !SamePointer(platform::input::CurrentPointer(), sdl.pointerShown);
}

// Scans the card out; draws the window when the picture changed (or always).
void Present(bool always) {
  uint64_t began = Now();
  sdl.pointerShown = platform::input::CurrentPointer();
  platform::video::Scanout(sdl.scanned, true);
  // What the scan-out itself touched is no change.
  sdl.screenChanged = false;
  const platform::video::Frame& next = sdl.scanned;
  bool usable = next.width > 0 && next.height > 0 &&
                next.rgb.size() >= static_cast<size_t>(next.width) * static_cast<size_t>(next.height) * 3;
  bool changed = usable && (!sdl.textureValid || next.width != sdl.shown.width || next.height != sdl.shown.height ||
                            next.rgb != sdl.shown.rgb);
  if (changed) {
    sdl.textureValid = UploadPicture(next);
    std::swap(sdl.shown, sdl.scanned);
  }
  if (changed || always) RenderWindow();
  uint64_t ended = Now();
  sdl.lastPresentNs = ended;
  // Showing progress takes at most half of a busy program's time.
  sdl.refreshNs = std::max(kMinRefreshNs, 2 * (ended - began));
}

void PresentChanges() {
  if (ScreenDiffers()) Present(false);
}

void ToggleFullScreen() {
  sdl.fullScreen = !sdl.fullScreen;
  sdlCalls.SetWindowFullscreen(sdl.window, sdl.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// --- Input ---

uint8_t ShiftStateFor(Uint16 modifiers) {
  uint8_t state = 0;
  if (modifiers & KMOD_LSHIFT) state |= platform::input::kShiftLeft;
  if (modifiers & KMOD_RSHIFT) state |= platform::input::kShiftRight;
  if (modifiers & KMOD_CTRL) state |= platform::input::kShiftCtrl;
  if (modifiers & KMOD_ALT) state |= platform::input::kShiftAlt;
  return state;
}

void PutKeys(const std::vector<BiosKey>& keys) {
  for (const BiosKey& key : keys) platform::input::PutKey(key);
}

void FlushAltKey() {
  if (!sdl.altKeyPending) return;
  platform::input::PutKey(*sdl.altKeyPending);
  sdl.altKeyPending.reset();
}

bool IsCharacterPosition(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_SLASH && scancode != SDL_SCANCODE_RETURN &&
         scancode != SDL_SCANCODE_ESCAPE && scancode != SDL_SCANCODE_BACKSPACE && scancode != SDL_SCANCODE_TAB;
}

void OnKeyDown(const SDL_KeyboardEvent& event) {
  FlushAltKey();
  Uint16 modifiers = event.keysym.mod;
  uint8_t shiftState = ShiftStateFor(modifiers);
  platform::input::SetShiftState(shiftState);
  SDL_Scancode scancode = event.keysym.scancode;
  sdl.textExpected = false;
  bool alt = (modifiers & KMOD_ALT) != 0, ctrl = (modifiers & KMOD_CTRL) != 0;
  if (alt && !ctrl && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    if (!event.repeat) ToggleFullScreen();
    return;
  }
  auto character = static_cast<uint32_t>(event.keysym.sym);
  KeyPress press = TranslateKeyPress(static_cast<uint16_t>(scancode), character, shiftState,
                                     (modifiers & KMOD_NUM) != 0);
  bool altGrPossible = (modifiers & KMOD_RALT) && !(modifiers & KMOD_LALT) && !ctrl && IsCharacterPosition(scancode);
  switch (press.action) {
    case KeyAction::kKey:
      if (altGrPossible) {
        sdl.altKeyPending = press.key;
        sdl.altKeyCharacter = character;
        sdl.textExpected = true;
        sdl.textScan = press.key.scanCode;
      } else {
        platform::input::PutKey(press.key);
      }
      break;
    case KeyAction::kText:
      sdl.textExpected = true;
      sdl.textScan = press.key.scanCode;
      break;
    case KeyAction::kBreak:
      platform::input::SetBreakPressed();
      break;
    case KeyAction::kNothing:
      break;
  }
}

void OnText(const SDL_TextInputEvent& event) {
  if (!sdl.textExpected) return;
  uint8_t shiftState = ShiftStateFor(sdlCalls.GetModState());
  if (sdl.altKeyPending) {
    std::string_view text = event.text;
    bool ownCharacter = text.size() == 1 && sdl.altKeyCharacter < 0x80 &&
                        std::tolower(static_cast<unsigned char>(text[0])) == static_cast<int>(sdl.altKeyCharacter);
    if (ownCharacter) {
      FlushAltKey();
      return;
    }
    sdl.altKeyPending.reset();
    shiftState &= static_cast<uint8_t>(~(platform::input::kShiftAlt | platform::input::kShiftCtrl));
  }
  PutKeys(TranslateText(event.text, shiftState, sdl.textScan));
}

void OnMotion(const SDL_MouseMotionEvent& event) {
  if (sdl.shown.width <= 0 || sdl.pictureWidth <= 0 || sdl.pictureHeight <= 0) return;
  double screenPerWindowX = sdl.shown.width / sdl.pictureWidth;
  double screenPerWindowY = sdl.shown.height / sdl.pictureHeight;
  sdl.mickeysLeftX += event.xrel * screenPerWindowX * kMickeysPerPixelX;
  int16_t ratioX = 8, ratioY = 16;
  platform::input::MouseRatio(ratioX, ratioY);
  const double mickeysPerPixelY = ratioX > 0 && ratioY > 0 ? kMickeysPerPixelX * ratioY / ratioX : 2.0;
  sdl.mickeysLeftY += event.yrel * screenPerWindowY * mickeysPerPixelY;
  double wholeX = std::trunc(sdl.mickeysLeftX), wholeY = std::trunc(sdl.mickeysLeftY);
  sdl.mickeysLeftX -= wholeX;
  sdl.mickeysLeftY -= wholeY;
  if (wholeX != 0 || wholeY != 0)
    platform::input::MouseMotion(static_cast<int32_t>(wholeX), static_cast<int32_t>(wholeY));
}

uint8_t ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return platform::input::kButtonLeft;
    case SDL_BUTTON_RIGHT: return platform::input::kButtonRight;
    case SDL_BUTTON_MIDDLE: return platform::input::kButtonMiddle;
    default: return 0;
  }
}

void SetButtons(uint8_t buttons) {
  if (buttons == sdl.buttons) return;
  sdl.buttons = buttons;
  platform::input::MouseButtons(buttons);
  // A drag goes on outside the window until the buttons are let go.
  sdlCalls.CaptureMouse(buttons != 0 ? SDL_TRUE : SDL_FALSE);
}

void OnWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      RenderWindow();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys and buttons let go elsewhere must not stay held here.
      SetButtons(0);
      platform::input::SetShiftState(0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      sdl.closeRequested = true;
      break;
    default:
      break;
  }
}

// Handles one event; true when it was input (the program will react).
bool HandleEvent(const SDL_Event& event) {
  if (event.type != SDL_TEXTINPUT) FlushAltKey();
  switch (event.type) {
    case SDL_QUIT:
      sdl.closeRequested = true;
      return false;
    case SDL_WINDOWEVENT:
      OnWindowEvent(event.window);
      return false;
    case SDL_KEYDOWN:
      OnKeyDown(event.key);
      return true;
    case SDL_KEYUP:
      platform::input::SetShiftState(ShiftStateFor(event.key.keysym.mod));
      return true;
    case SDL_TEXTINPUT:
      OnText(event.text);
      return true;
    case SDL_MOUSEMOTION:
      OnMotion(event.motion);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      SetButtons(static_cast<uint8_t>(sdl.buttons | ButtonBit(event.button.button)));
      return true;
    case SDL_MOUSEBUTTONUP:
      SetButtons(static_cast<uint8_t>(sdl.buttons & ~ButtonBit(event.button.button)));
      return true;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      sdl.textureValid = false;
      sdl.screenChanged = true;
      return false;
    default:
      return false;
  }
}

void HandlePendingEvents() {
  SDL_Event event;
  while (sdlCalls.PollEvent(&event)) HandleEvent(event);
  FlushAltKey();
}

// Waits for one event until the deadline; false when none came.
bool WaitForEvent(SDL_Event& event, uint64_t deadlineNs) {
  if (deadlineNs == platform::kNoDeadline) return sdlCalls.WaitEvent(&event) != 0;
  uint64_t now = Now();
  if (deadlineNs <= now) return sdlCalls.PollEvent(&event) != 0;
  uint64_t waitMs = (deadlineNs - now + kNsPerMs - 1) / kNsPerMs;
  return sdlCalls.WaitEventTimeout(&event, static_cast<int>(std::min<uint64_t>(waitMs, std::numeric_limits<int>::max()))) != 0;
}

// --- The host's calls ---

void Turn() {
  FollowSpeaker();
  // The speaker's record is for the headless host's tests; here it would only grow.
  platform::input::ClearSpeakerLog();
  if (sdl.closeRequested) platform::Halt(0);
  PresentChanges();
  SDL_Event event;
  if (WaitForEvent(event, platform::NextDeadline())) HandleEvent(event);
  HandlePendingEvents();
  sdl.lastPumpNs = sdl.lastTurnNs = Now();
  if (sdl.closeRequested) platform::Halt(0);
}

void Poll() {
  uint64_t now = Now();
  if (now - sdl.lastPumpNs < kPollPumpNs) return;
  sdl.lastPumpNs = now;
  FollowSpeaker();
  HandlePendingEvents();
  if (now - sdl.lastTurnNs >= kBusyShowNs && now - sdl.lastPresentNs >= sdl.refreshNs) PresentChanges();
}

uint64_t NowNs() {
  uint64_t now = Now();
  // A delay only reads the clock: what it waits on is shown first.
  if (now - sdl.lastPresentNs >= sdl.refreshNs) PresentChanges();
  return now;
}

// A tone starts or stops: the screen it belongs to is up first.
void SpeakerChanged() {
  PresentChanges();
  FollowSpeaker();
}

void ScreenChanged() { sdl.screenChanged = true; }

// Waits for a stop signal (or the end of the window) and posts an event for it.
void WakeOnSignals(int signalFd, int quitFd) {
  pollfd watched[2] = {{signalFd, POLLIN, 0}, {quitFd, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents) return;
    if (watched[0].revents) {
      char bytes[16];
      while (read(signalFd, bytes, sizeof bytes) > 0) {
      }
      SDL_Event event{};
      event.type = SDL_USEREVENT;
      sdlCalls.PushEvent(&event);
    }
  }
}

void StartSignalWaker() {
  const int signalFd = platform::StopSignalFd();
  if (signalFd < 0 || pipe2(sdl.wakerQuitFds, O_CLOEXEC) != 0) return;
  sdl.signalWaker = std::thread(WakeOnSignals, signalFd, sdl.wakerQuitFds[0]);
}

void StopSignalWaker() {
  if (sdl.signalWaker.joinable()) {
    const char byte = 1;
    if (write(sdl.wakerQuitFds[1], &byte, 1) == 1)
      sdl.signalWaker.join();
    else
      sdl.signalWaker.detach();
  }
  for (int& fd : sdl.wakerQuitFds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void CloseWindow() {
  StopSignalWaker();
  if (sdl.audio) sdlCalls.CloseAudioDevice(sdl.audio);
  if (sdl.texture) sdlCalls.DestroyTexture(sdl.texture);
  if (sdl.renderer) sdlCalls.DestroyRenderer(sdl.renderer);
  if (sdl.window) sdlCalls.DestroyWindow(sdl.window);
  sdlCalls.Quit();
  sdl = SdlState{};
}

// A graphics screen the program leaves stays up until the user closes the
// window or presses a key (or a mouse button).
void KeepScreen() {
  Present(true);
  for (;;) {
    SDL_Event event;
    if (!sdlCalls.WaitEvent(&event)) return;
    switch (event.type) {
      case SDL_QUIT:
      case SDL_USEREVENT:  // a stop signal
        return;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          RenderWindow();
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        bool modifier = key == SDLK_LSHIFT || key == SDLK_RSHIFT || key == SDLK_LCTRL || key == SDLK_RCTRL ||
                        key == SDLK_LALT || key == SDLK_RALT || key == SDLK_LGUI || key == SDLK_RGUI ||
                        key == SDLK_MODE;
        if (modifier) break;
        if ((event.key.keysym.mod & KMOD_ALT) && key == SDLK_RETURN) {
          ToggleFullScreen();
          break;
        }
        return;
      }
      case SDL_MOUSEBUTTONDOWN:
        return;
      default:
        break;
    }
  }
}

void ProgramEnds(bool keepScreen) {
  if (!sdl.window) return;
  FollowSpeaker();
  if (sdl.audio) sdlCalls.PauseAudioDevice(sdl.audio, 1);
  if (keepScreen && !sdl.closeRequested && platform::video::CurrentMode().model != platform::video::MemoryModel::kText)
    KeepScreen();
  CloseWindow();
}

void TitleChanged() {
  if (sdl.window) sdlCalls.SetWindowTitle(sdl.window, platform::WindowTitle().c_str());
}

Scaling ScalingSetting() {
  const char* text = std::getenv("LYV_SCALE");
  std::string setting = text ? text : "";
  if (setting == "nearest") return Scaling::kNearest;
  if (setting == "linear") return Scaling::kLinear;
  if (!setting.empty()) platform::HostMessage("lyv: ignoring LYV_SCALE=" + setting + " (nearest or linear)");
  return Scaling::kAuto;
}

bool OpenWindow() {
  int scale = kInitialScale;
  SDL_Rect usable{};
  if (sdlCalls.GetDisplayUsableBounds(0, &usable) == 0 &&
      (usable.w < kTextWidth * scale || usable.h < kTextHeight * scale))
    scale = 1;
  sdl.window = sdlCalls.CreateWindow(platform::WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, kTextWidth * scale, kTextHeight * scale,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl.window) return false;
  // The software renderer draws into the window's own framebuffer and needs
  // no GL driver, whose loading would hold the first picture back by tens of
  // milliseconds; the picture changes seldom, so drawing it on the processor
  // costs little. SDL_RENDER_DRIVER still picks any other renderer.
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (!chosen || !*chosen) sdl.renderer = sdlCalls.CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl.renderer) sdl.renderer = sdlCalls.CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl.renderer) sdl.renderer = sdlCalls.CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl.renderer) return false;
  sdl.pictureWidth = kTextWidth * scale;
  sdl.pictureHeight = kTextHeight * scale;
  sdlCalls.SetWindowMinimumSize(sdl.window, kTextWidth / 4, kTextHeight / 4);
  // The driver's pointer is drawn in the picture; the system's would be a second one.
  sdlCalls.ShowCursor(SDL_DISABLE);
  sdlCalls.StartTextInput();
  RenderWindow();
  // The empty window counts as shown: the start-up's first clock reads need
  // not show the blank text screen.
  sdl.lastPresentNs = Now();
  return true;
}

}  // namespace

bool InstallSdlHost() {
  std::string error;
  if (!LoadSdl(error)) {
    platform::HostMessage("lyv: no window: " + error);
    return false;
  }
  // The platform's own handlers turn signals into an orderly end.
  sdlCalls.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only drivers that show something: without a display SDL would fall back
  // to an invisible window, and the program would wait there for keys no one
  // can type (SDL_VIDEODRIVER still picks any driver).
  sdlCalls.SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,kmsdrm");
  // The window's framebuffer is the display's own, not a GL texture (see
  // OpenWindow); the environment still decides otherwise.
  sdlCalls.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  StopSignalWaker();
  sdl = SdlState{};
  if (sdlCalls.Init(SDL_INIT_VIDEO) != 0) {
    platform::HostMessage(std::string("lyv: no window: ") + sdlCalls.GetError());
    sdlCalls.Quit();
    return false;
  }
  if (!OpenWindow()) {
    platform::HostMessage(std::string("lyv: no window: ") + sdlCalls.GetError());
    CloseWindow();
    return false;
  }
  sdl.scaling = ScalingSetting();
  StartSignalWaker();
  platform::InstallHost(platform::Host{Turn, Poll, NowNs, ScreenChanged, ProgramEnds, SpeakerChanged, TitleChanged});
  return true;
}

}  // namespace host
