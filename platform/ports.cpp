// The port bus: devices are asked newest first, so each one passes on what it
// does not answer to the ones added before it. Writes nobody takes are kept
// in order; reads nobody takes see a floating bus (FFh).
#include "platform/ports.h"

#include <algorithm>

namespace platform {
namespace {

struct PortDevice {
  PortWriter writer = nullptr;
  PortReader reader = nullptr;
};

struct PortState {
  std::vector<PortDevice> devices;  // oldest first
  std::vector<PortWrite> recordedWrites;
  // The device that took the last write to each port (index + 1; 0: ask
  // them all): the card's registers are written for every byte the
  // interface draws, so the walk down the devices is done once per port.
  std::vector<uint8_t> writeOwner = std::vector<uint8_t>(0x10000, 0);
};
PortState ports;

void ForgetOwners() { std::fill(ports.writeOwner.begin(), ports.writeOwner.end(), 0); }

constexpr uint8_t kFloatingBus = 0xFF;

}  // namespace

void InitPorts() {
  ports.devices.clear();
  ports.recordedWrites.clear();
  ForgetOwners();
}

void AddPortDevice(PortWriter writer, PortReader reader) {
  for (const PortDevice& device : ports.devices)
    if (device.writer == writer && device.reader == reader) return;
  ports.devices.push_back(PortDevice{writer, reader});
  ForgetOwners();  // the newcomer is asked first
}

void OutByte(uint16_t port, uint8_t value) {
  // A device answers a port for every value or for none, so the one that
  // took it before takes it again.
  const uint8_t owner = ports.writeOwner[port];
  if (owner != 0 && owner <= ports.devices.size() && ports.devices[owner - 1u].writer(port, value)) return;
  for (size_t i = ports.devices.size(); i-- > 0;) {
    const PortDevice& device = ports.devices[i];
    if (device.writer && device.writer(port, value)) {
      if (i < 0xFF) ports.writeOwner[port] = static_cast<uint8_t>(i + 1);
      return;
    }
  }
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
