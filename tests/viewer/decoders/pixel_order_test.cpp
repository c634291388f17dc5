// The red-blue swap of truecolor rows: the shuffles against the scalar loop
// at lengths around the shuffle's step.
#include "viewer/decoders/pixel_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace viewer {
namespace {

TEST(PixelOrder, ShufflesGiveTheScalarBytes) {
  std::vector<uint8_t> source(12003);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  for (uint32_t bytes : {0u, 3u, 15u, 16u, 18u, 30u, 33u, 45u, 48u, 999u, 12003u}) {
    std::vector<uint8_t> fast(bytes + 16, 0xAA), scalar(bytes + 16, 0xAA);
    SwapRedBlue(source.data(), fast.data(), bytes);
    SwapRedBlueScalar(source.data(), scalar.data(), bytes);
    EXPECT_EQ(fast, scalar) << bytes;
    if (bytes >= 3) {
      EXPECT_EQ(scalar[bytes / 3 * 3 - 1], source[bytes / 3 * 3 - 3]);
    }
  }
}

}  // namespace
}  // namespace viewer
