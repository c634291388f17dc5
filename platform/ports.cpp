// The port bus: devices are asked newest first, so each one passes on what it
// does not answer to the ones added before it. Writes nobody takes are kept
// in order; reads nobody takes see a floating bus (FFh).
#include "platform/ports.h"

namespace platform {
namespace {

struct PortDevice {
  PortWriter writer = nullptr;
  PortReader reader = nullptr;
};

struct PortState {
  std::vector<PortDevice> devices;  // oldest first
  std::vector<PortWrite> recordedWrites;
};
PortState ports;

constexpr uint8_t kFloatingBus = 0xFF;

}  // namespace

void InitPorts() {
  ports.devices.clear();
  ports.recordedWrites.clear();
}

void AddPortDevice(PortWriter writer, PortReader reader) {
  for (const PortDevice& device : ports.devices)
    if (device.writer == writer && device.reader == reader) return;
  ports.devices.push_back(PortDevice{writer, reader});
}

void OutByte(uint16_t port, uint8_t value) {
  for (auto it = ports.devices.rbegin(); it != ports.devices.rend(); ++it)
    if (it->writer && it->writer(port, value)) return;
  ports.recordedWrites.push_back(PortWrite{port, value});
}

uint8_t InByte(uint16_t port) {
  for (auto it = ports.devices.rbegin(); it != ports.devices.rend(); ++it) {
    uint8_t value = 0;
    if (it->reader && it->reader(port, value)) return value;
  }
  return kFloatingBus;
}

const std::vector<PortWrite>& RecordedPortWrites() { return ports.recordedWrites; }

void ClearRecordedPortWrites() { ports.recordedWrites.clear(); }

}  // namespace platform
