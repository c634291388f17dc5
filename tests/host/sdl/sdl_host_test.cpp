// The window host's calls into SDL, recorded by a stand-in library: the
// finished screen is on the window before the program beeps, waits or
// delays.
#ifdef LYV_HAVE_SDL_HOST
#include "host/sdl/sdl_host.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "common/sound.h"
#include "host/sdl/sdl_library.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/input/timer.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "platform/video/card.h"

namespace host {
namespace {

struct FakeSdl {
  std::vector<std::string> calls;
  int textureWidth = 0, textureHeight = 0;
  SDL_AudioCallback callback = nullptr;
  void* userdata = nullptr;
  bool toneOn = false;
};
FakeSdl fake;
int dummyObject = 0;

void Record(const std::string& call) { fake.calls.push_back(call); }

// Whether the voice the host set up sounds: one buffer through its callback.
bool Audible() {
  int16_t samples[256] = {};
  fake.callback(fake.userdata, reinterpret_cast<Uint8*>(samples), sizeof samples);
  for (int16_t sample : samples)
    if (sample != 0) return true;
  return false;
}

SdlCalls FakeCalls() {
  SdlCalls c;
  c.Init = [](Uint32) { return 0; };
  c.InitSubSystem = [](Uint32) { return 0; };
  c.Quit = [] {};
  c.QuitSubSystem = [](Uint32) {};
  c.SetHint = [](const char*, const char*) { return SDL_TRUE; };
  c.GetError = [] { return ""; };
  c.GetDisplayUsableBounds = [](int, SDL_Rect* rect) {
    *rect = SDL_Rect{0, 0, 1920, 1080};
    return 0;
  };
  c.CreateWindow = [](const char* title, int, int, int, int, Uint32) {
    Record(std::string("window ") + title);
    return reinterpret_cast<SDL_Window*>(&dummyObject);
  };
  c.DestroyWindow = [](SDL_Window*) {};
  c.SetWindowMinimumSize = [](SDL_Window*, int, int) {};
  c.SetWindowTitle = [](SDL_Window*, const char* title) { Record(std::string("title ") + title); };
  c.SetWindowFullscreen = [](SDL_Window*, Uint32) { return 0; };
  c.GetWindowSize = [](SDL_Window*, int* w, int* h) { *w = 1280, *h = 800; };
  c.ShowCursor = [](int) { return 0; };
  c.StartTextInput = [] {};
  c.CaptureMouse = [](SDL_bool) { return 0; };
  c.GetModState = [] { return KMOD_NONE; };
  c.CreateRenderer = [](SDL_Window*, int, Uint32) { return reinterpret_cast<SDL_Renderer*>(&dummyObject); };
  c.DestroyRenderer = [](SDL_Renderer*) {};
  c.GetRendererOutputSize = [](SDL_Renderer*, int* w, int* h) {
    *w = 1280, *h = 800;
    return 0;
  };
  c.SetRenderDrawColor = [](SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return 0; };
  c.RenderClear = [](SDL_Renderer*) { return 0; };
  c.RenderCopy = [](SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*) { return 0; };
  c.RenderPresent = [](SDL_Renderer*) { Record("present"); };
  c.CreateTexture = [](SDL_Renderer*, Uint32, int, int w, int h) {
    fake.textureWidth = w;
    fake.textureHeight = h;
    return reinterpret_cast<SDL_Texture*>(&dummyObject);
  };
  c.DestroyTexture = [](SDL_Texture*) {};
  c.SetTextureScaleMode = [](SDL_Texture*, SDL_ScaleMode) { return 0; };
  c.UpdateTexture = [](SDL_Texture*, const SDL_Rect*, const void* pixels, int pitch) {
    // The finished picture has its last row drawn (in white).
    const auto* last = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(fake.textureHeight - 1) * pitch;
    Record("picture " + std::to_string(fake.textureWidth) + "x" + std::to_string(fake.textureHeight) +
           (last[0] == 255 ? " finished" : ""));
    return 0;
  };
  c.OpenAudioDevice = [](const char*, int, const SDL_AudioSpec* wanted, SDL_AudioSpec* obtained, int) {
    *obtained = *wanted;
    fake.callback = wanted->callback;
    fake.userdata = wanted->userdata;
    return SDL_AudioDeviceID{1};
  };
  c.CloseAudioDevice = [](SDL_AudioDeviceID) {};
  c.PauseAudioDevice = [](SDL_AudioDeviceID, int) {};
  c.LockAudioDevice = [](SDL_AudioDeviceID) {};
  c.UnlockAudioDevice = [](SDL_AudioDeviceID) {
    if (!fake.toneOn && Audible()) Record("tone");
    fake.toneOn = Audible();
  };
  c.PollEvent = [](SDL_Event*) { return 0; };
  c.PushEvent = [](SDL_Event*) { return 1; };
  c.WaitEvent = [](SDL_Event*) {
    Record("wait");
    return 0;
  };
  c.WaitEventTimeout = [](SDL_Event*, int) {
    Record("wait");
    return 0;
  };
  return c;
}

class SdlHostCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeSdl{};
    UseSdlCalls(FakeCalls());
    platform::InitPorts();
    ASSERT_TRUE(InstallSdlHost());
    platform::input::InitKeyboard();
    platform::input::InitMouse(false);
    platform::input::InitTimer();
    platform::video::InitCard(1024);
  }
  void TearDown() override {
    platform::CurrentHost().programEnds(false);
    platform::InstallHost(platform::Host{});
    platform::InitPorts();
  }
  // A 320x200 picture in 256 colours, its last row white.
  static void DrawPicture() {
    ASSERT_TRUE(platform::video::SetMode(0x13, false));
    uint8_t* window = platform::video::PackedWindow();
    std::memset(window, 1, 320 * 199);
    std::memset(window + 320 * 199, 15, 320);
  }
  // Where the first upload of the finished picture, its present and the
  // action's first own call stand in the record.
  static void ExpectPresentedBefore(const std::string& action) {
    const auto& calls = fake.calls;
    size_t picture = calls.size(), present = calls.size(), acted = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (picture == calls.size() && calls[i] == "picture 320x200 finished") picture = i;
      if (picture < i && present == calls.size() && calls[i] == "present") present = i;
      if (acted == calls.size() && calls[i] == action) acted = i;
    }
    std::string record;
    for (const std::string& call : calls) record += call + "; ";
    EXPECT_LT(picture, present) << record;
    EXPECT_LT(present, acted) << record;
  }
};

struct ActionCase {
  const char* name;
  std::function<void()> action;
  const char* firstCall;  // the action's first call of its own in the record
};

class SdlHostOrder : public SdlHostCalls, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(SdlHostOrder, TheFinishedScreenIsShownFirst) {
  DrawPicture();
  GetParam().action();
  ExpectPresentedBefore(GetParam().firstCall);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, SdlHostOrder,
    ::testing::Values(ActionCase{"ReadyBeep", [] { common::ReadyBeep(); }, "tone"},
                      ActionCase{"Wait", [] { platform::WaitForInput(); }, "wait"},
                      ActionCase{"Delay",
                                 [] {
                                   common::Delay(40);
                                   Record("delay over");
                                 },
                                 "delay over"}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// The window opens with the title the program named before the host came,
// and each new title reaches it.
TEST_F(SdlHostCalls, TheWindowCarriesTheProgramsTitle) {
  platform::CurrentHost().programEnds(false);
  fake.calls.clear();
  platform::SetWindowTitle("Setup");
  ASSERT_TRUE(InstallSdlHost());
  platform::SetWindowTitle("PHOTO.JPG");
  platform::SetWindowTitle("");
  std::vector<std::string> titles;
  for (const std::string& call : fake.calls)
    if (call.rfind("window ", 0) == 0 || call.rfind("title ", 0) == 0) titles.push_back(call);
  EXPECT_EQ(titles, (std::vector<std::string>{"window Setup - LYV/386 1.6c", "title PHOTO.JPG - LYV/386 1.6c",
                                              "title LYV/386 1.6c"}));
}

TEST_F(SdlHostCalls, AWaitWithoutDeadlineSleepsUntilAnEvent) {
  SdlCalls calls = FakeCalls();
  calls.WaitEvent = [](SDL_Event*) {
    Record("wait for an event");
    return 0;
  };
  calls.WaitEventTimeout = [](SDL_Event*, int timeoutMs) {
    Record("wait " + std::to_string(timeoutMs) + " ms");
    return 0;
  };
  UseSdlCalls(calls);
  platform::WaitForInput();
  platform::WakeAt(platform::NowNs() + 250000000);
  platform::WaitForInput();
  std::vector<std::string> waits;
  for (const std::string& call : fake.calls)
    if (call.rfind("wait", 0) == 0) waits.push_back(call);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[0], "wait for an event");
  // The timeout reaches the deadline (a little of it has passed already).
  EXPECT_TRUE(waits[1] == "wait 250 ms" || waits[1] == "wait 249 ms") << waits[1];
}

// Motion in the window moves the pointer as far up and down as across, at
// the driver's default ratio and at the 1:1 ratio of the 256-colour
// interface alike.
int pendingMotions = 0;

TEST_F(SdlHostCalls, MotionMovesAlikeOnBothAxes) {
  SdlCalls calls = FakeCalls();
  calls.PollEvent = [](SDL_Event* event) {
    if (pendingMotions == 0) return 0;
    --pendingMotions;
    *event = SDL_Event{};
    event->type = SDL_MOUSEMOTION;
    event->motion.xrel = 30;
    event->motion.yrel = 30;
    return 1;
  };
  UseSdlCalls(calls);
  platform::input::InitMouse(true);
  ASSERT_TRUE(platform::input::MouseReset());
  ASSERT_TRUE(platform::video::SetMode(0x12, false));
  platform::input::MouseRangeX(0, 5000);
  platform::input::MouseRangeY(0, 5000);
  for (int16_t ratio : {int16_t{0}, int16_t{1}}) {
    if (ratio) platform::input::MouseSpeed(ratio, ratio);
    platform::input::MouseMoveTo(100, 100);
    platform::WaitForInput();  // the picture is shown: its size is known
    pendingMotions = 1;
    platform::WaitForInput();
    int16_t x = 0, y = 0;
    platform::input::MouseRead(x, y);
    EXPECT_GT(x, 100) << "ratio " << ratio;
    EXPECT_NEAR(y - 100, x - 100, 1) << "ratio " << ratio;
  }
}

// A turn without a deadline sleeps until an event; a stop signal must still
// end the run, so it comes to the sleeping turn as an event.
std::mutex eventLock;
std::condition_variable eventPosted;
bool posted = false;

TEST_F(SdlHostCalls, AStopSignalWakesASleepingTurn) {
  SdlCalls calls = FakeCalls();
  calls.PushEvent = [](SDL_Event*) {
    std::lock_guard<std::mutex> lock(eventLock);
    posted = true;
    eventPosted.notify_all();
    return 1;
  };
  calls.WaitEvent = [](SDL_Event*) {
    std::unique_lock<std::mutex> lock(eventLock);
    // Bounded, so that a broken wake fails the test instead of hanging it.
    eventPosted.wait_for(lock, std::chrono::seconds(5), [] { return posted; });
    return posted ? 1 : 0;
  };
  UseSdlCalls(calls);
  posted = false;
  platform::InstallSignalHandlers();
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  int exitCode = -1;
  try {
    platform::WaitForInput();
  } catch (const platform::ProgramHalt& halt) {
    exitCode = halt.exitCode;
  }
  signaller.join();
  for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
  EXPECT_TRUE(posted);
  EXPECT_EQ(exitCode, 128 + SIGTERM);
}

}  // namespace
}  // namespace host
#endif
