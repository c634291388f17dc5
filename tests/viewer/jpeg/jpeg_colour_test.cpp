// The colour conversion's implementations against each other: the vector
// routine must give the scalar routine's bytes in every colour class and
// sampling, over every chroma value and the extreme luminance values where
// the clamp decides.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "viewer/jpeg/jpeg_colour.h"
#include "viewer/jpeg/jpeg_state.h"

namespace viewer {
namespace {

struct ClassCase {
  uint16_t outputClass;
  bool blueFirst, dither, sixteen;
  const char* label;
};
constexpr ClassCase kClasses[] = {
    {3, false, false, false, "3"},
    {4, false, false, false, "4 15-bit"},
    {4, false, false, true, "4 16-bit"},
    {4, false, true, false, "4 15-bit dithered"},
    {4, false, true, true, "4 16-bit dithered"},
    {5, true, false, false, "5 BGR"},
    {5, false, false, false, "5 RGB"},
    {11, false, false, false, "11"},
};

// Luminance: all 0 (seed 0), all 255 (seed 1), where every chroma term shows
// whole on one side of the clamp, then mostly 0 and 255 and the rest at
// random. Chroma: every value 0..255 in both planes, in different pairings,
// then at random.
std::vector<uint8_t> Samples(uint8_t sampling, uint32_t mcus, uint32_t seed) {
  const uint32_t luma = sampling == 1 ? 2 : sampling == 2 ? 4 : 1;
  std::vector<uint8_t> s(64 * (luma + 2) * mcus);
  std::mt19937 random(seed);
  uint32_t chroma = 0;
  for (uint32_t m = 0; m < mcus; ++m) {
    uint8_t* mcu = s.data() + 64 * (luma + 2) * m;
    for (uint32_t i = 0; i < 64 * luma; ++i) {
      const uint32_t pick = random() % 4;
      mcu[i] = seed == 0 ? 0 : seed == 1 ? 255 : pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(random());
    }
    for (uint32_t i = 0; i < 64; ++i, ++chroma) {
      const bool sweep = chroma < 1024;
      mcu[64 * luma + i] = sweep ? static_cast<uint8_t>(chroma) : static_cast<uint8_t>(random());
      const uint32_t paired = chroma * 7 + chroma / 256 * 64;
      mcu[64 * luma + 64 + i] = static_cast<uint8_t>(sweep ? paired : random());
    }
  }
  return s;
}

void CompareWithScalar(JpegColourKind vector) {
  std::vector<uint8_t> map(32768);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  const JpegState saved = jpeg;
  for (uint8_t sampling : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    // An odd count of MCUs: 1x1 pairs them, so the last goes alone.
    const uint32_t mcus = 37;
    const uint32_t width = mcus * (sampling == 3 ? 8 : 16);
    jpeg.jpegSampling = sampling;
    jpeg.mcusPerRow = static_cast<uint16_t>(mcus);
    jpeg.blocksPerRow = static_cast<uint16_t>(width / 8);
    jpeg.rowsPerMcuRow = sampling == 2 ? 16 : 8;
    jpeg.hqMap = map.data();
    for (const ClassCase& c : kClasses) {
      jpeg.jpegOutput = c.outputClass;
      jpeg.byteOrderBgr = c.blueFirst, jpeg.hicolorDither = c.dither, jpeg.hicolor16 = c.sixteen;
      const uint32_t rowBytes = (c.outputClass == 4 ? 2 : c.outputClass == 5 ? 3 : 1) * width + 1;
      for (uint32_t seed = 0; seed < 4; ++seed) {
        const std::vector<uint8_t> samples = Samples(sampling, mcus, seed);
        std::vector<uint8_t> rows[2];
        for (int k = 0; k < 2; ++k) {
          rows[k].assign(rowBytes * jpeg.rowsPerMcuRow, 0xA5);
          for (uint32_t r = 0; r < jpeg.rowsPerMcuRow; ++r) jpeg.jpegRows[r] = rows[k].data() + rowBytes * r;
          // In two chunks, as a long row is converted; 19 and 18 MCUs leave
          // every kind of remainder after the widest steps.
          const JpegColourKind kind = k == 0 ? JpegColourKind::kScalar : vector;
          const uint32_t first = 19, blocks = 64 * (sampling == 1 ? 4 : sampling == 2 ? 6 : 3);
          ASSERT_TRUE(JpegColourConvertWith(kind, samples.data(), 0, first)) << c.label;
          ASSERT_TRUE(JpegColourConvertWith(kind, samples.data() + blocks * first, first, mcus - first));
        }
        for (uint32_t r = 0; r < jpeg.rowsPerMcuRow; ++r)
          ASSERT_EQ(0, std::memcmp(rows[0].data() + rowBytes * r, rows[1].data() + rowBytes * r, rowBytes))
              << "sampling " << int{sampling} << " class " << c.label << " seed " << seed << " row " << r;
      }
    }
  }
  jpeg = saved;
}

TEST(JpegColourKinds, VectorAndScalarGiveTheSameBytes) {
  const struct {
    JpegColourKind kind;
    const char* label;
  } kinds[] = {{JpegColourKind::kSsse3, "SSSE3"}, {JpegColourKind::kAvx2, "AVX2"}};
  for (const auto& vector : kinds) {
    if (!JpegColourAvailable(vector.kind)) continue;
    SCOPED_TRACE(vector.label);
    CompareWithScalar(vector.kind);
  }
}

}  // namespace
}  // namespace viewer
