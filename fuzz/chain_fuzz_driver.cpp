/*
 * Takes one input through the whole decoding path: it is written to drive C, memory, decoder
 * chain, JPEG buffer and output stage are set up anew, and the file is opened and decoded. The
 * steps depend on each other: the chain must accept the file before beginDecode is called, and
 * that must succeed before runDecode. A counter shared with the row sink ends long decodes early.
 */
#include "fuzz/chain_fuzz_driver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_drive.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/files.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace {

namespace dos = platform::dos;
using namespace viewer;

// Sixteen entries, so the low four bits of the choice byte are always a valid index.
constexpr uint8_t kModes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 5, 3, 1, 0, 6, 9};
// Huge images stop after this many rows of output.
constexpr uint32_t kMaxGroups = 400;

uint32_t groups = 0;

bool CountingSink(uint16_t lastIndex) {
  (void)lastIndex;
  // The 400th call is the first to return false.
  return ++groups < kMaxGroups;
}

}  // namespace

int FuzzChain(const uint8_t* data, size_t size, void (*registerDecoders)()) {
  // The choice byte is read but not removed; it stays in the file as its last byte.
  const uint8_t choice = size ? data[size - 1] : 0;
  if (!PutInputOnDriveC(data, size, "T.IMG")) return 0;

  dos::InitConventionalMemory(560);
  std::vector<uint8_t> buffer(kInputBufferBytes);
  if (registerDecoders == nullptr) {
    RegisterDecoders();
  } else {
    InitFormatChain();
    registerDecoders();
  }
  JpegInit(buffer.data(), kInputBufferBytes);
  OutputInit(buffer.data());
  output.byteOrderBgr = (choice & 0x20) == 0;
  output.hicolor15 = (choice & 0x40) != 0;

  if (OpenImageFile("C:\\T.IMG")) {
    imageInfo.outputMode = 5;
    if (formatChain()) {
      imageInfo.outputMode = kModes[choice & 15];
      if (choice & 0x10) SetScaling(320, 200);
      if (decodeSteps.beginDecode()) {
        groups = 0;
        output.showRows = CountingSink;
        decodeSteps.runDecode();
      }
      // Reached even when beginDecode refused the image.
      EndOutput();
    }
    CloseImageFile();
  }
  return 0;
}
