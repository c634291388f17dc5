#include "host/host_select.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/host.h"

namespace host {
namespace {

struct ScriptCase {
  const char* name;
  const char* value;
};

class HostSelect : public ::testing::TestWithParam<ScriptCase> {
 protected:
  void SetUp() override {
    for (const char* name : {"LYV_HOST", "LYV_INPUT", "LYV_SNAPSHOT", "LYV_TYPEAHEAD", "WAYLAND_DISPLAY"})
      unsetenv(name);
    // A display that is not there: a window tried on it would fail aloud.
    setenv("DISPLAY", ":65000", 1);
  }
  void TearDown() override {
    for (const char* name : {"LYV_INPUT", "LYV_SNAPSHOT", "DISPLAY"}) unsetenv(name);
    platform::InstallHost(platform::Host{});
  }
};

// A script means nobody is at the keys: the run is headless, even with a
// display, and no window is tried.
TEST_P(HostSelect, AScriptedRunIsHeadlessUnderADisplay) {
  setenv(GetParam().name, GetParam().value, 1);
  testing::internal::CaptureStderr();
  const bool selected = SelectHost();
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(selected);
  // The headless host's clock: virtual, one step at every read.
  const uint64_t first = platform::NowNs();
  EXPECT_EQ(platform::NowNs() - first, kReadStepNs);
}

INSTANTIATE_TEST_SUITE_P(Settings, HostSelect,
                         ::testing::Values(ScriptCase{"LYV_INPUT", "ESC"}, ScriptCase{"LYV_SNAPSHOT", "end.png"}),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace host
