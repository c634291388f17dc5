// Every value grammar of the options file on arbitrary text: each either
// stores a value or reports a message, never more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewer/startup/option_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view value(reinterpret_cast<const char*>(data), size);
  bool flag = false;
  int16_t number = 0;
  uint8_t byte = 0;
  uint16_t key = 0;
  std::array<uint8_t, 5> order{};
  std::string text;
  (void)viewer::ParseOnOff(value, flag);
  (void)viewer::ParseNumber(value, number);
  (void)viewer::ParsePanStep(value, number);
  (void)viewer::ParseColourCount(value, byte);
  (void)viewer::ParseColourList(value, byte);
  (void)viewer::ParseKeyValue(value, key);
  (void)viewer::ParseSortList(value, order);
  (void)viewer::ParseDescriptionList(value, byte);
  (void)viewer::ParseFileFilter(value, text, number);
  return 0;
}
