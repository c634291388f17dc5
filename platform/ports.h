// Port I/O of the virtual PC. Each device answers its own ports; writes no
// device takes are recorded (the CRT controller sequence of a mode option, for
// instance) and change nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Removes every device and the recorded writes (for tests; the devices add
// themselves again in their Init).
void InitPorts();

void OutByte(uint16_t port, uint8_t value);
uint8_t InByte(uint16_t port);

using PortWriter = bool (*)(uint16_t port, uint8_t value);  // true when taken
using PortReader = bool (*)(uint16_t port, uint8_t& value);
// A device puts its handlers in front; the previous ones answer the rest.
// Adding the same pair again changes nothing.
void AddPortDevice(PortWriter writer, PortReader reader);

struct PortWrite {
  uint16_t port;
  uint8_t value;
};
const std::vector<PortWrite>& RecordedPortWrites();
void ClearRecordedPortWrites();

}  // namespace platform
