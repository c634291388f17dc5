// The progressive JPEG decoder on arbitrary files (seeded with the small
// progressive files of seeds/jpeg_progressive): both header passes, the
// scan header, then every MCU row of an output class, which decodes all the
// scans into the coefficient image first. The last input byte chooses:
// bits 0-2 the output class, bits 4-5 the size of the entropy buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/jpeg_fuzz_start.h"
#include "platform/memory/large_blocks.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_progressive.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"

namespace {

using namespace viewer;

// Keeps every input quick: larger coefficient images are only refused or
// accepted, not decoded, and a baseline frame (the other target's) decodes
// no more blocks than such an image holds.
constexpr uint64_t kMaxImageBytes = uint64_t{8} << 20;
constexpr uint64_t kMaxBaselineBlocks = kMaxImageBytes / 128;
constexpr uint16_t kClasses[8] = {0, 1, 2, 3, 4, 5, 6, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = size ? data[size - 1] : 0;
  if (StartJpegFuzzRun(data, size, choice) && (!jpeg.progressive || ProgressiveImageBytes() <= kMaxImageBytes)) {
    jpeg.jpegOutput = kClasses[choice & 7];
    JpegPrepare();
    if (jpeg.jpegError == kJpegOk) {
      const uint32_t mcuRows = (jpeg.jpegHeight + jpeg.rowsPerMcuRow - 1u) / jpeg.rowsPerMcuRow;
      const uint64_t blocksPerRow = uint64_t{jpeg.mcusPerRow} * jpeg.blocksPerMcu;
      for (uint32_t row = 0; row < mcuRows && (jpeg.progressive || row * blocksPerRow < kMaxBaselineBlocks); ++row)
        mcuRowRoutine();
      JpegFinish();
    }
  }
  JpegClose();
  // Nothing of the decoder outlives the image.
  if (platform::memory::LargeBytesInUse() != 0) std::abort();
  return 0;
}
