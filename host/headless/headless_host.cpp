// The headless host runs its script at the program's waiting turns:
//  - a key (or TYPE:, NOW:) queues its keys and ends the turn, so one key is
//    delivered per turn;
//  - CLICK presses a button and ends the turn; the next turn releases it;
//  - WAIT lets virtual time pass up to the program's next deadline in each
//    turn, ending the turn, and the script goes on in the turn where the
//    wait is used up;
//  - SNAP, MOVE, MOUSE, PRESS and RELEASE run and the script goes on.
// A poll (the program busy) only takes NOW: tokens standing next in the
// script. A turn that finds the script used up ends the run.
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

#include "host/headless/input_script.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/program.h"
#include "platform/video/card.h"
#include "platform/video/snapshot.h"

namespace host {
namespace {

using platform::input::BiosKey;

// The exit code of a run whose script went wrong or ran out.
constexpr int kScriptExitCode = 3;
constexpr uint64_t kNsPerMs = 1000000;

struct HeadlessState {
  std::vector<ScriptToken> script;
  size_t next = 0;
  // Keys waiting for room in the keyboard buffer, the typeahead among them
  // (the buffer is set up after the host, so they go in at the first poll).
  std::deque<BiosKey> pendingKeys;
  uint64_t nowNs = 0;
  uint64_t waitLeftNs = 0;
  uint8_t buttons = 0;
  uint8_t releaseAtNextTurn = 0;
  bool unreadable = false;
  std::string snapshotPath;
};
HeadlessState headless;

void EndRun(const std::string& message) {
  platform::HostMessage(message);
  platform::Halt(kScriptExitCode);
}

bool FeedPendingKeys() {
  bool fed = false;
  while (!headless.pendingKeys.empty() && platform::input::PutKey(headless.pendingKeys.front())) {
    headless.pendingKeys.pop_front();
    fed = true;
  }
  return fed;
}

void QueueKeys(const std::vector<BiosKey>& keys) {
  headless.pendingKeys.insert(headless.pendingKeys.end(), keys.begin(), keys.end());
  FeedPendingKeys();
}

void SetButtons(uint8_t buttons) {
  headless.buttons = buttons;
  platform::input::MouseButtons(buttons);
}

// The window's title goes with the picture, so a test sees what a window
// would have said at that moment.
void Snapshot(const std::string& file) {
  if (!platform::video::WriteSnapshot(file, platform::WindowTitle())) platform::HostMessage("lyv: snapshot not written: " + file);
}

uint64_t VirtualNow() {
  headless.nowNs += kReadStepNs;
  return headless.nowNs;
}

// How far a WAIT moves the clock in one turn: to the program's next
// deadline, so a long wait costs one turn per event; small steps while the
// program has work pending (a deadline already reached); with no deadline
// the rest of the wait at once.
uint64_t WaitStepNs() {
  const uint64_t deadline = platform::NextDeadline();
  if (deadline == platform::kNoDeadline) return UINT64_MAX;
  if (deadline <= headless.nowNs) return kWaitStepNs;
  return deadline - headless.nowNs;
}

void Poll() {
  if (headless.unreadable) platform::Halt(kScriptExitCode);
  FeedPendingKeys();
  if (headless.waitLeftNs > 0) return;
  while (headless.next < headless.script.size() && headless.script[headless.next].kind == TokenKind::kNow)
    QueueKeys(headless.script[headless.next++].keys);
}

// MOUSE:x,y names a screen pixel. A program may run the driver in units
// finer than the screen (the 256-colour interface: eight a pixel, its range
// set to eight times the screen's); the range it set against the screen's
// width says how many units a pixel is.
void SetMouseAtPixel(int32_t x, int32_t y) {
  const int32_t width = std::max<int32_t>(platform::video::CurrentMode().width, 1);
  const int32_t units = std::max<int32_t>(1, (platform::input::MouseRangeRight() + width / 2) / width);
  platform::input::MouseSetPosition(static_cast<int16_t>(std::clamp<int32_t>(x * units, INT16_MIN, INT16_MAX)),
                                    static_cast<int16_t>(std::clamp<int32_t>(y * units, INT16_MIN, INT16_MAX)));
}

void Turn() {
  if (headless.unreadable) platform::Halt(kScriptExitCode);
  if (headless.releaseAtNextTurn) {
    // The release is this turn's event: a program that waits for the
    // buttons to come up acts on the click before the script goes on.
    SetButtons(static_cast<uint8_t>(headless.buttons & ~headless.releaseAtNextTurn));
    headless.releaseAtNextTurn = 0;
    return;
  }
  if (FeedPendingKeys()) return;
  if (headless.waitLeftNs == 0 && headless.next == headless.script.size() && headless.pendingKeys.empty())
    EndRun("lyv: the input script (LYV_INPUT) is used up");
  for (;;) {
    if (headless.waitLeftNs > 0) {
      uint64_t step = std::min(WaitStepNs(), headless.waitLeftNs);
      headless.nowNs += step;
      headless.waitLeftNs -= step;
      if (headless.waitLeftNs > 0) return;
    }
    if (headless.next == headless.script.size()) return;
    const ScriptToken& token = headless.script[headless.next++];
    switch (token.kind) {
      case TokenKind::kKey:
      case TokenKind::kNow:
      case TokenKind::kType:
        QueueKeys(token.keys);
        return;
      case TokenKind::kClick:
        SetButtons(static_cast<uint8_t>(headless.buttons | token.button));
        headless.releaseAtNextTurn |= token.button;
        return;
      case TokenKind::kPress:
        SetButtons(static_cast<uint8_t>(headless.buttons | token.button));
        break;
      case TokenKind::kRelease:
        SetButtons(static_cast<uint8_t>(headless.buttons & ~token.button));
        break;
      case TokenKind::kMove:
        platform::input::MouseMotion(token.x, token.y);
        break;
      case TokenKind::kMouse:
        SetMouseAtPixel(token.x, token.y);
        break;
      case TokenKind::kWait:
        headless.waitLeftNs = uint64_t{token.waitMs} * kNsPerMs;
        break;
      case TokenKind::kSnap:
        Snapshot(token.file);
        break;
    }
  }
}

void ScreenChanged() {}

void ProgramEnds(bool) {
  if (!headless.snapshotPath.empty()) Snapshot(headless.snapshotPath);
}

}  // namespace

bool InstallHeadlessHost(const char* input, const char* typeahead, const char* snapshot) {
  headless = HeadlessState{};
  InputScript script = ParseInputScript(input ? input : "");
  InputScript keys = ParseTypeahead(typeahead ? typeahead : "");
  if (!script.ok()) platform::HostMessage("lyv: LYV_INPUT: cannot read the token \"" + script.badToken + "\"");
  if (!keys.ok()) platform::HostMessage("lyv: LYV_TYPEAHEAD: cannot read the token \"" + keys.badToken + "\"");
  headless.unreadable = !script.ok() || !keys.ok();
  headless.script = std::move(script.tokens);
  for (const ScriptToken& token : keys.tokens)
    headless.pendingKeys.insert(headless.pendingKeys.end(), token.keys.begin(), token.keys.end());
  headless.snapshotPath = snapshot ? snapshot : "";
  platform::InstallHost(platform::Host{Turn, Poll, VirtualNow, ScreenChanged, ProgramEnds, nullptr});
  return !headless.unreadable;
}

uint64_t HeadlessNowNs() { return headless.nowNs; }

}  // namespace host
