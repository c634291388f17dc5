/*
 * Takes the JPEG header code over the same file twice, closing it after the first pass whatever
 * the outcome. Each later step runs only while jpegError is still kJpegOk.
 */
#include "fuzz/jpeg_fuzz_start.h"

#include <vector>

#include "fuzz/fuzz_drive.h"
#include "platform/dos/conventional_memory.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"

namespace {

using namespace viewer;

constexpr uint32_t kBufferSizes[4] = {kInputBufferBytes, 4096, 61, 8};

}  // namespace

bool StartJpegFuzzRun(const uint8_t* data, size_t size, uint8_t choice) {
  if (!PutInputOnDriveC(data, size, "T.JPG")) return false;
  platform::dos::InitConventionalMemory(560);
  // Static, because the caller goes on decoding after this function returns.
  static std::vector<uint8_t> buffer(kInputBufferBytes);
  JpegInit(buffer.data(), kBufferSizes[(choice >> 4) & 3]);

  JpegOpen("C:\\T.JPG");
  if (jpeg.jpegError == kJpegOk) JpegScanHeaders();
  JpegClose();

  JpegOpen("C:\\T.JPG");
  if (jpeg.jpegError == kJpegOk) JpegReadHeaders();
  if (jpeg.jpegError == kJpegOk) JpegStartScan();
  return jpeg.jpegError == kJpegOk;
}
