/*
 * Checks how a port access finds its device: writers and readers are asked from the newest device
 * to the oldest until one returns true. What no device takes is recorded for a write and gives
 * 0xFF for a read. The two fake devices overlap at port 0x11 only, which makes the order visible.
 */
#include "platform/ports.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string taken;  // which device took each write, in order

bool OldWriter(uint16_t port, uint8_t) {
  if (port != 0x10 && port != 0x11) return false;
  taken += "old" + std::to_string(port) + " ";
  return true;
}
bool OldReader(uint16_t port, uint8_t& value) {
  if (port != 0x10 && port != 0x11) return false;
  value = 0x01;
  return true;
}
bool NewWriter(uint16_t port, uint8_t) {
  if (port != 0x11) return false;
  taken += "new" + std::to_string(port) + " ";
  return true;
}
bool NewReader(uint16_t port, uint8_t& value) {
  if (port != 0x11) return false;
  value = 0x02;
  return true;
}

class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPorts();
    taken.clear();
    AddPortDevice(OldWriter, OldReader);
    AddPortDevice(NewWriter, NewReader);
  }
  void TearDown() override { InitPorts(); }
};

TEST_F(Ports, NewestDeviceFirstThenThePreviousOnes) {
  OutByte(0x11, 0);
  OutByte(0x10, 0);
  // The ports are logged in decimal: 0x11 is 17.
  EXPECT_EQ(taken, "new17 old16 ");
  EXPECT_EQ(InByte(0x11), 0x02);
  EXPECT_EQ(InByte(0x10), 0x01);
  EXPECT_TRUE(RecordedPortWrites().empty());
}

TEST_F(Ports, WritesNobodyTakesAreRecordedAndReadsFloat) {
  OutByte(0x3D4, 0x11);
  OutByte(0x3D5, 0x20);
  ASSERT_EQ(RecordedPortWrites().size(), 2u);
  EXPECT_EQ(RecordedPortWrites()[0].port, 0x3D4);
  EXPECT_EQ(RecordedPortWrites()[0].value, 0x11);
  EXPECT_EQ(RecordedPortWrites()[1].port, 0x3D5);
  EXPECT_EQ(RecordedPortWrites()[1].value, 0x20);
  EXPECT_EQ(InByte(0x3D5), 0xFF);
  ClearRecordedPortWrites();
  EXPECT_TRUE(RecordedPortWrites().empty());
}

TEST_F(Ports, AddingADeviceAgainKeepsOneCopy) {
  AddPortDevice(OldWriter, OldReader);
  OutByte(0x11, 0);
  // The old device keeps its place behind the new one; had it moved to the front, the log would
  // read "old17 ".
  EXPECT_EQ(taken, "new17 ");
}

}  // namespace
}  // namespace platform
