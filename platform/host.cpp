/*
 * Forwards the program's waiting, polling, clock and change calls to one table of function
 * pointers. Installing a table fills its null entries, so the forwarding calls need no checks. The
 * table, the pending deadline and the window title are shared state here; a waiting loop sets its
 * deadline before each wait.
 */
#include "platform/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/program.h"
#include "platform/version.h"

namespace platform {
namespace {

uint64_t SteadyNowNs() {
  using namespace std::chrono;
  // Set on the first call and kept, so this clock counts from its first use.
  static const auto start = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now() - start).count());
}

void Nothing() {}
void NothingAtEnd(bool) {}

// Until a host is installed (unit tests of pure modules), input never comes
// and time is the real clock.
const Host kNoHost{Nothing, Nothing, SteadyNowNs, Nothing, NothingAtEnd, Nothing, Nothing};
Host currentHost = kNoHost;
uint64_t nextDeadlineNs = kNoDeadline;
std::string windowTitle(kProductTitle);
std::string windowTitleShown;

}  // namespace

void InstallHost(const Host& host) {
  currentHost = host;
  if (!currentHost.waitForInput) currentHost.waitForInput = Nothing;
  if (!currentHost.pollInput) currentHost.pollInput = Nothing;
  if (!currentHost.nowNs) currentHost.nowNs = SteadyNowNs;
  if (!currentHost.screenChanged) currentHost.screenChanged = Nothing;
  if (!currentHost.programEnds) currentHost.programEnds = NothingAtEnd;
  if (!currentHost.speakerChanged) currentHost.speakerChanged = Nothing;
  if (!currentHost.titleChanged) currentHost.titleChanged = Nothing;
  nextDeadlineNs = kNoDeadline;
}

const Host& CurrentHost() { return currentHost; }

void WaitForInput() {
  CheckStopSignal();
  // Whatever the program printed is visible while it waits.
  std::fflush(stdout);
  currentHost.waitForInput();
  // Cleared only after the wait, because the host reads the deadline through NextDeadline while it
  // waits.
  nextDeadlineNs = kNoDeadline;
  CheckStopSignal();
}

void PollInput() {
  CheckStopSignal();
  currentHost.pollInput();
}

uint64_t NowNs() { return currentHost.nowNs(); }

void ScreenChanged() { currentHost.screenChanged(); }

void SpeakerChanged() { currentHost.speakerChanged(); }

void SetWindowTitle(std::string_view shown) {
  std::string title;
  for (char c : shown) title += c >= 0x20 && c < 0x7F ? c : '?';
  windowTitleShown = title;
  title = title.empty() ? std::string(kProductTitle) : title + " - " + std::string(kProductTitle);
  // An unchanged title does not notify the host; windowTitleShown is already updated by then.
  if (title == windowTitle) return;
  windowTitle = std::move(title);
  currentHost.titleChanged();
}

const std::string& WindowTitle() { return windowTitle; }

const std::string& WindowTitleShown() { return windowTitleShown; }

// The earliest deadline wins: with 500 pending, 800 changes nothing and 300 replaces it.
// kNoDeadline is the largest value, so it yields to any real one.
void WakeAt(uint64_t deadlineNs) { nextDeadlineNs = std::min(nextDeadlineNs, deadlineNs); }

uint64_t NextDeadline() { return nextDeadlineNs; }

}  // namespace platform
