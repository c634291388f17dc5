#include "platform/processor.h"

#include <cstdlib>

namespace platform {
namespace {

// A modern x86-64 processor reports family 6; the programs show it as "6".
constexpr int kHostGeneration = 6;
int generation = kHostGeneration;

}  // namespace

void InitProcessor(const char* setting) {
  generation = kHostGeneration;
  if (setting && *setting) {
    char* end = nullptr;
    long value = std::strtol(setting, &end, 10);
    if (end && *end == '\0' && value >= 0 && value <= 9) generation = static_cast<int>(value);
  }
}

int ProcessorGeneration() { return generation; }

}  // namespace platform
