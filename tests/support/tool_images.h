// Small helpers for decoder tests: third-party tools run in the test's own
// folder, and little-endian fields for files built by hand.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace testing_support {

// Runs a shell command with its messages silenced; true when it exits with 0.
inline bool RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// True when the program is on PATH.
inline bool HaveTool(const std::string& program) { return RunTool("command -v " + program + " >/dev/null"); }

// Runs a shell command in a folder; true when it exits with 0.
inline bool RunIn(const std::string& folder, const std::string& command) {
  return std::system(("cd '" + folder + "' && " + command).c_str()) == 0;
}

// Bytes of a file built by hand.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

inline std::string Le16(uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline std::string Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

}  // namespace testing_support
