// The inverse transform: known values of DC-only blocks, closeness to the
// exact inverse DCT, the reduced transform as four samples of the full one,
// and the vector versions byte for byte equal to the scalar one, wrap-around
// of overflowing blocks included.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "viewer/jpeg/jpeg_idct.h"

namespace viewer {
namespace {

using Block = std::array<int16_t, 64>;

Block DcOnly(int16_t dc) {
  Block b{};
  b[0] = dc;
  return b;
}

TEST(JpegIdct, BlocksOfTheirDcAlone) {
  struct Case {
    int16_t dc;
    uint8_t sample;
  };
  // (dc + 4096) div 32, clamped; the sum is a 16-bit value, so a dc that
  // takes it past 32767 turns negative and gives 0.
  const Case cases[] = {{0, 128},     {100, 131},  {-32, 127},   {-4096, 0},    {-4097, 0},   {-32768, 0},
                        {4064, 255},  {4063, 254}, {8160, 255},  {28671, 255}, {28672, 0},   {32767, 0}};
  // For example, 100 gives 4196 / 32 = 131 and 4063 gives 8159 / 32 = 254. 28671 + 4096 is just
  // 32767 and clamps to 255; one more wraps to -32768 and clamps to 0.
  for (const Case& c : cases) {
    EXPECT_EQ(DcSample(c.dc), c.sample) << c.dc;
    const Block b = DcOnly(c.dc);
    // A block with nothing but its DC is flat, so all 64 samples, and the four of the reduced
    // transform, must equal the shortcut DcSample.
    for (IdctKind kind : {IdctKind::kScalar, IdctKind::kSse2, IdctKind::kAvx2}) {
      std::array<uint8_t, 64> out{};
      Idct8With(kind, out.data(), b.data(), 1);
      for (uint8_t s : out) ASSERT_EQ(s, c.sample) << c.dc << " kind " << static_cast<int>(kind);
    }
    std::array<uint8_t, 4> quarter{};
    Idct2(quarter.data(), b.data(), 1);
    for (uint8_t s : quarter) EXPECT_EQ(s, c.sample) << c.dc;
  }
}

// Coefficients dequantised with a quantisation value of 16 and the folded
// scale factors, as the stream module prepares them.
Block Scaled(const std::array<int, 64>& coefficients) {
  const double pi = std::acos(-1.0);
  auto a = [&](int u) { return u == 0 ? 1.0 : std::sqrt(2.0) * std::cos(u * pi / 16); };
  Block b{};
  for (int n = 0; n < 64; ++n) {
    const long scale = std::lround(16384.0 * a(n / 8) * a(n % 8));
    // The product keeps two fraction bits. For the DC it is (16 x 16384 + 2048) / 4096 = 64, so a
    // coefficient of 1 moves each sample by 64 / 32 = 2, which is the 16 / 8 of the exact
    // transform. n counts in row order here, not in zigzag order.
    const int multiplier = static_cast<int>((16 * scale + 2048) / 4096);
    b[n] = static_cast<int16_t>(coefficients[n] * multiplier);
  }
  return b;
}

TEST(JpegIdct, CloseToTheExactTransform) {
  // A fixed seed gives the same blocks in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> dc(-60, 60), ac(-12, 12), fine(-3, 3);
  const double pi = std::acos(-1.0);
  int worst = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::array<int, 64> coefficients{};
    coefficients[0] = dc(random);
    // The first 20 places in row order get the larger values. The rest stay zero except in every
    // third trial, so both sparse and full blocks are covered.
    for (int n = 1; n < 64; ++n) coefficients[n] = n < 20 ? ac(random) : trial % 3 == 0 ? fine(random) : 0;
    std::array<uint8_t, 64> out{};
    const Block b = Scaled(coefficients);
    Idct8With(IdctKind::kScalar, out.data(), b.data(), 1);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The defining double sum of the inverse DCT, with sqrt(0.5) for the zero frequencies and
        // 16 to undo the quantisation. Dividing by 4 and adding 128 turns it into a sample.
        double sum = 0;
        for (int u = 0; u < 8; ++u)
          for (int v = 0; v < 8; ++v)
            sum += (u ? 1 : std::sqrt(0.5)) * (v ? 1 : std::sqrt(0.5)) * 16 * coefficients[8 * u + v] *
                   std::cos((2 * y + 1) * u * pi / 16) * std::cos((2 * x + 1) * v * pi / 16);
        const int exact = std::clamp(static_cast<int>(std::lround(sum / 4 + 128)), 0, 255);
        worst = std::max(worst, std::abs(exact - out[8 * y + x]));
      }
    }
  }
  // The scalar transform works in rounded integers, so a small difference is accepted; 3 is the
  // largest one allowed over all 200 blocks.
  EXPECT_LE(worst, 3);
}

// Random blocks of several kinds: small, typical, full range (overflowing
// every sum), sparse, and the extremes.
std::vector<Block> TestBlocks() {
  std::vector<Block> blocks;
  std::mt19937 random(2024);
  for (int range : {16, 600, 4000, 32768}) {
    // The upper end is range - 1 because 32768 itself does not fit 16 bits; the widest range is
    // thus exactly -32768 to 32767.
    std::uniform_int_distribution<int> value(-range, range - 1);
    for (int i = 0; i < 300; ++i) {
      Block b{};
      for (int n = 0; n < 64; ++n) b[n] = static_cast<int16_t>(value(random));
      blocks.push_back(b);
      Block sparse{};
      sparse[0] = b[0];
      for (int n = 1; n < 64; ++n)
        if (random() % 8 == 0) sparse[n] = b[n];
      blocks.push_back(sparse);
      Block firstColumn{};  // AC only in column 0 and row 0
      for (int n = 0; n < 64; n += 8) firstColumn[n] = b[n];
      for (int n = 0; n < 8; ++n) firstColumn[n] = b[n];
      blocks.push_back(firstColumn);
    }
  }
  for (int16_t v : {int16_t{32767}, int16_t{-32768}, int16_t{-1}, int16_t{16384}}) {
    Block same;
    same.fill(v);
    blocks.push_back(same);
    Block alternate;
    // A checkerboard of v and its bitwise complement. -v - 1 stays within 16 bits for each v,
    // where a plain -v would not: -32768 pairs with 32767, and -1 with 0.
    for (int n = 0; n < 64; ++n) alternate[n] = static_cast<int16_t>((n + n / 8) % 2 ? v : -v - 1);
    blocks.push_back(alternate);
    blocks.push_back(DcOnly(v));
  }
  return blocks;
}

TEST(JpegIdct, VectorVersionsGiveTheScalarBytes) {
  const std::vector<Block> blocks = TestBlocks();
  std::vector<int16_t> source(64 * blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) std::memcpy(&source[64 * i], blocks[i].data(), 128);
  std::vector<uint8_t> want(64 * blocks.size());
  Idct8With(IdctKind::kScalar, want.data(), source.data(), static_cast<uint32_t>(blocks.size()));
  for (IdctKind kind : {IdctKind::kSse2, IdctKind::kAvx2}) {
    // A vector version the processor lacks is left out of this comparison rather than failed.
    if (!IdctAvailable(kind)) continue;
    // Odd counts leave a last block to the narrower version.
    for (uint32_t n : {static_cast<uint32_t>(blocks.size()), 1u, 3u}) {
      // The filler would show a block that was not written, unless its true samples happened to be
      // all 0xA5.
      std::vector<uint8_t> got(64 * n, 0xA5);
      Idct8With(kind, got.data(), source.data(), n);
      for (uint32_t b = 0; b < n; ++b)
        ASSERT_EQ(0, std::memcmp(&got[64 * b], &want[64 * b], 64)) << "kind " << static_cast<int>(kind) << " block " << b;
    }
  }
  std::vector<uint8_t> got(want.size());
  Idct8(got.data(), source.data(), static_cast<uint32_t>(blocks.size()));
  EXPECT_EQ(got, want);
  // The quarter preview's transform, 8 blocks at a time and the rest alone.
  std::vector<uint8_t> wantQuarter(4 * blocks.size());
  Idct2With(IdctKind::kScalar, wantQuarter.data(), source.data(), static_cast<uint32_t>(blocks.size()));
  for (IdctKind kind : {IdctKind::kSse2, IdctKind::kAvx2}) {
    for (uint32_t n : {static_cast<uint32_t>(blocks.size()), 1u, 8u, 13u}) {
      // A count of 13 is one group of 8 and five blocks alone, 1 has no group at all and 8 has no
      // rest.
      std::vector<uint8_t> quarter(4 * n, 0xA5);
      Idct2With(kind, quarter.data(), source.data(), n);
      ASSERT_EQ(0, std::memcmp(quarter.data(), wantQuarter.data(), 4 * n)) << static_cast<int>(kind) << " " << n;
    }
  }
}

TEST(JpegIdct, InPlaceInTheWorkBufferLayout) {
  // Coefficient block i at byte 128 + 128 i, its samples at 64 i.
  const std::vector<Block> blocks = TestBlocks();
  // 510 blocks are what the buffer holds: 128 + 128 x 510 = 65408 bytes.
  const uint32_t n = 510;
  std::vector<int16_t> source(64 * n);
  for (uint32_t i = 0; i < n; ++i) std::memcpy(&source[64 * i], blocks[i].data(), 128);
  std::vector<uint8_t> want(64 * n);
  Idct8With(IdctKind::kScalar, want.data(), source.data(), n);
  std::vector<uint8_t> wantQuarter(4 * n);
  Idct2With(IdctKind::kScalar, wantQuarter.data(), source.data(), n);
  for (IdctKind kind : {IdctKind::kScalar, IdctKind::kSse2, IdctKind::kAvx2}) {
    std::vector<uint8_t> work(65408);
    std::memcpy(work.data() + 128, source.data(), 128 * n);
    // Input and output overlap. Block i is read from byte 128 + 128 i and written to 64 i, so
    // writing stays behind the blocks still to be read. A version that stored results further
    // ahead than it had read would spoil its own input.
    Idct8With(kind, work.data(), reinterpret_cast<const int16_t*>(work.data() + 128), n);
    EXPECT_EQ(0, std::memcmp(work.data(), want.data(), 64 * n)) << static_cast<int>(kind);
  }
  for (IdctKind kind : {IdctKind::kScalar, IdctKind::kSse2}) {
    std::vector<uint8_t> work(65408);
    std::memcpy(work.data() + 128, source.data(), 128 * n);
    Idct2With(kind, work.data(), reinterpret_cast<const int16_t*>(work.data() + 128), n);
    EXPECT_EQ(0, std::memcmp(work.data(), wantQuarter.data(), 4 * n)) << static_cast<int>(kind);
  }
}

TEST(JpegIdct, QuarterPreviewSamplesAreThoseOfTheFullTransform) {
  const std::vector<Block> blocks = TestBlocks();
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::array<uint8_t, 64> full{};
    std::array<uint8_t, 4> quarter{};
    Idct8With(IdctKind::kScalar, full.data(), blocks[i].data(), 1);
    Idct2(quarter.data(), blocks[i].data(), 1);
    // Samples 0, 24, 3 and 27 are (row, column) (0,0), (3,0), (0,3) and (3,3), so the reduced
    // transform stores its four samples column by column.
    const std::array<uint8_t, 4> want{full[0], full[24], full[3], full[27]};
    ASSERT_EQ(quarter, want) << "block " << i;
  }
}

}  // namespace
}  // namespace viewer
