// The JPEG decoder on arbitrary files: both header passes, the scan header,
// the entropy decoder over the MCUs and, when the options ask, the MCU rows
// of an output class. The last input byte chooses: bit 0 the MCU rows,
// bits 1-3 the output class, bits 4-5 the size of the entropy buffer.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz/jpeg_fuzz_start.h"
#include "viewer/jpeg/jpeg_huffman.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"

namespace {

using namespace viewer;

// Keeps every input quick: a huge frame decodes only its first blocks.
constexpr uint32_t kMaxBlocks = 20000;
constexpr uint16_t kClasses[8] = {0, 1, 2, 3, 4, 5, 6, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = size ? data[size - 1] : 0;
  if (StartJpegFuzzRun(data, size, choice)) {
    const uint32_t mcuRows = (jpeg.jpegHeight + jpeg.rowsPerMcuRow - 1u) / jpeg.rowsPerMcuRow;
    if (choice & 1) {
      jpeg.jpegOutput = kClasses[(choice >> 1) & 7];
      JpegPrepare();
      if (jpeg.jpegError == kJpegOk) {
        const uint32_t blocksPerRow = static_cast<uint32_t>(jpeg.mcusPerRow) * jpeg.blocksPerMcu;
        for (uint32_t row = 0; row < mcuRows && row * blocksPerRow < kMaxBlocks; ++row) mcuRowRoutine();
        JpegFinish();
      }
    } else {
      std::vector<int16_t> blocks(64 * 4);
      uint32_t decoded = 0;
      for (uint32_t row = 0; row < mcuRows && decoded < kMaxBlocks; ++row) {
        for (uint16_t mcu = 0; mcu < jpeg.mcusPerRow && decoded < kMaxBlocks; ++mcu) {
          for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
            const JpegComponent& component = jpeg.scanComponents[slot];
            const uint16_t n = static_cast<uint16_t>(std::min(4, component.h * component.v));
            DecodeBlocks(blocks.data(), n, slot);
            decoded += n;
          }
        }
      }
    }
  }
  JpegClose();
  return 0;
}
