// The decoders' shared input: opening and closing the image file, the probes'
// direct reads, and ReadBytes through the one input buffer with its refills
// and the pending result 100 past the end of the data.
#include "viewer/decoders/image_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "support/test_support.h"
#include "viewer/decoders/image_info.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

// Byte i of a test file; a period of 251 keeps every refill boundary visible.
uint8_t FileByte(uint32_t i) { return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF); }

class ImageInputTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  uint8_t* buffer = nullptr;

  void SetUp() override {
    buffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
    ASSERT_NE(buffer, nullptr);
    SetInputBuffer(buffer);
  }
  void TearDown() override {
    CloseImageFile();
    SetInputBuffer(nullptr);
    platform::dos::FreeBytes(buffer);
  }

  // Writes a file of size bytes and opens it as the image file.
  void OpenFileOf(uint32_t size) {
    std::string contents(size, '\0');
    for (uint32_t i = 0; i < size; ++i) contents[i] = static_cast<char>(FileByte(i));
    testing_support::WriteHostFile(dir / "IMAGE.BIN", contents);
    ASSERT_TRUE(OpenImageFile("C:\\IMAGE.BIN"));
    EXPECT_EQ(imageInfo.fileSize, size);
    EXPECT_EQ(TakeIoResult(), 0);
  }
};

struct ReadStep {
  uint16_t count;
  uint32_t firstByte;  // file offset of the bytes returned
  uint16_t ioResult;
  uint32_t posAfter, fillAfter;
};

struct ReadCase {
  const char* name;
  uint32_t fileSize;
  std::vector<ReadStep> steps;
};

TEST_F(ImageInputTest, ReadBytesRefillsAndRepeatsTheSameBytesPastTheEnd) {
  const ReadCase cases[] = {
      {"short file: the first refill holds all of it; past the end the position stays",
       1000,
       {{10, 0, 0, 10, 1000},
        {985, 10, 0, 995, 1000},
        {10, 995, 100, 995, 1000},
        {10, 995, 100, 995, 1000},
        {5, 995, 0, 1000, 1000},
        {1, 1000, 100, 1000, 1000}}},
      {"long file: unread bytes move to the front, the rest is read behind them",
       150000,
       {{65000, 0, 0, 65000, 65528},
        {1000, 65000, 0, 1000, 65528},
        {64528, 66000, 0, 65528, 65528},
        {1, 130528, 0, 1, 19472},
        {19471, 130529, 0, 19472, 19472},
        {8, 150000, 100, 19472, 19472}}},
      {"a request exactly as large as the rest of the buffer needs no refill",
       70000,
       {{28, 0, 0, 28, 65528},
        {65500, 28, 0, 65528, 65528},
        {4472, 65528, 0, 4472, 4472}}},
      {"empty file", 0, {{1, 0, 100, 0, 0}, {0, 0, 0, 0, 0}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFileOf(c.fileSize);
    ResetInput();
    EXPECT_EQ(imageInput.inputPos, kInputBufferBytes);
    EXPECT_EQ(imageInput.inputFill, kInputBufferBytes);
    int index = 0;
    for (const ReadStep& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      std::vector<uint8_t> out(step.count + 1u, 0xA5);
      ReadBytes(out.data(), step.count);
      EXPECT_EQ(TakeIoResult(), step.ioResult);
      EXPECT_EQ(imageInput.inputPos, step.posAfter);
      EXPECT_EQ(imageInput.inputFill, step.fillAfter);
      EXPECT_EQ(out[step.count], 0xA5);  // nothing written behind the request
      for (uint32_t i = 0; i < step.count && step.firstByte + i < c.fileSize; ++i) {
        ASSERT_EQ(out[i], FileByte(step.firstByte + i)) << "byte " << i;
      }
    }
    CloseImageFile();
  }
}

TEST_F(ImageInputTest, RefillKeepsAFullBufferAndResetStartsAtTheFilePosition) {
  OpenFileOf(200000);
  ResetInput();
  RefillInput();
  EXPECT_EQ(imageInput.inputPos, 0u);
  EXPECT_EQ(imageInput.inputFill, kInputBufferBytes);
  // The unread bytes fill the whole buffer: nothing is read.
  RefillInput();
  EXPECT_EQ(ImageFilePosition(), kInputBufferBytes);
  EXPECT_EQ(imageInput.inputFill, kInputBufferBytes);
  // After a seek and a reset the next read comes from the new position.
  ASSERT_TRUE(SeekImageFile(123456));
  ResetInput();
  uint8_t out[4];
  ReadBytes(out, 4);
  EXPECT_EQ(TakeIoResult(), 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(out[i], FileByte(123456 + i));
  // A request larger than the buffer never reads or writes outside it.
  std::vector<uint8_t> big(65535, 0xA5);
  ReadBytes(big.data(), 65535);
  EXPECT_EQ(TakeIoResult(), 100);
  EXPECT_EQ(big[0], FileByte(123460));
  EXPECT_EQ(big[65534], 0);
}

struct DirectCase {
  uint32_t offset, count;
  bool ok;
  uint16_t ioResult;
};

TEST_F(ImageInputTest, ProbeReadsReportShortReadsAs100) {
  const DirectCase cases[] = {
      {0, 18, true, 0},    {982, 18, true, 0}, {990, 18, false, 100},
      {1000, 1, false, 100}, {5000, 4, false, 100},
  };
  OpenFileOf(1000);
  for (const DirectCase& c : cases) {
    ASSERT_TRUE(SeekImageFile(c.offset)) << c.offset;
    EXPECT_EQ(ImageFilePosition(), c.offset);
    std::vector<uint8_t> out(c.count, 0xA5);
    EXPECT_EQ(ReadImageFile(out.data(), c.count), c.ok) << c.offset;
    EXPECT_EQ(TakeIoResult(), c.ioResult) << c.offset;
    EXPECT_EQ(TakeIoResult(), 0);
    for (uint32_t i = 0; i < c.count; ++i)
      EXPECT_EQ(out[i], c.offset + i < 1000 ? FileByte(c.offset + i) : 0) << c.offset << "+" << i;
  }
}

TEST_F(ImageInputTest, OpeningAndClosingKeepTheResultAndTheFlags) {
  // A missing file: false, with the DOS error pending once.
  EXPECT_FALSE(OpenImageFile("C:\\MISSING.GIF"));
  EXPECT_EQ(TakeIoResult(), 2);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_FALSE(OpenImageFile("Q:\\A.GIF"));
  EXPECT_NE(TakeIoResult(), 0);
  // Opening clears the output stage's per-file flags.
  output.scalingOn = true;
  output.hqPaletteReady = true;
  OpenFileOf(10);
  EXPECT_FALSE(output.scalingOn);
  EXPECT_FALSE(output.hqPaletteReady);
  EXPECT_TRUE(imageInput.fileOpen);
  // Closing clears a pending result.
  uint8_t out[20];
  EXPECT_FALSE(ReadImageFile(out, 20));
  CloseImageFile();
  EXPECT_FALSE(imageInput.fileOpen);
  EXPECT_EQ(TakeIoResult(), 0);
  // Without a file every operation fails with a pending result, never a crash.
  EXPECT_FALSE(SeekImageFile(0));
  EXPECT_NE(TakeIoResult(), 0);
  EXPECT_FALSE(ReadImageFile(out, 20));
  EXPECT_NE(TakeIoResult(), 0);
  ResetInput();
  ReadBytes(out, 20);
  EXPECT_NE(TakeIoResult(), 0);
}

// A name past DOS's 79 characters names no file, even when its first 79
// characters name one: the opener never cuts it into that other name.
TEST_F(ImageInputTest, ANameTooLongIsNotCutIntoAnother) {
  const std::string longest = testing_support::WriteFileAtPathLimit(dir.path(), "GIF89a");
  ASSERT_EQ(longest.size(), 79u);
  EXPECT_TRUE(OpenImageFile(longest));
  CloseImageFile();
  EXPECT_FALSE(OpenImageFile(longest + "X"));
  EXPECT_NE(TakeIoResult(), 0);
}

}  // namespace
}  // namespace viewer
