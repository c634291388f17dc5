// Number texts and conversions.
#include "common/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonNumbers, NumberText) {
  const struct {
    int64_t value;
    const char* expected;
  } cases[] = {{0, "0"}, {7, "7"}, {-12, "-12"}, {65536, "65536"}, {-2147483648LL, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(common::NumberText(c.value), c.expected);
}

// The zeros go in front of the finished text, sign included, so -5 in width 4 becomes "00-5". The
// width is a minimum: 12345 in width 3 is not cut.
TEST(CommonNumbers, ZeroPadded) {
  const struct {
    int64_t value;
    int width;
    const char* expected;
  } cases[] = {
      {5, 3, "005"}, {123, 3, "123"}, {12345, 3, "12345"}, {0, 2, "00"}, {7, 0, "7"}, {-5, 4, "00-5"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::ZeroPadded(c.value, c.width), c.expected) << c.value;
}

TEST(CommonNumbers, Hex) {
  EXPECT_EQ(common::Hex2(0xAB), "ab");
  // Only the low byte is shown; higher digits are dropped without an error.
  EXPECT_EQ(common::Hex2(0x1234), "34");
  EXPECT_EQ(common::Hex4(0x0F0), "00f0");
  EXPECT_EQ(common::Hex8(0xDEADBEEF), "deadbeef");
  EXPECT_EQ(common::Hex8(1), "00000001");
}

// The whole text must be hex digits of either case. A leading $ is refused here, though
// ParseInteger takes it.
TEST(CommonNumbers, ParseHex) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"0", true, 0},     {"ff", true, 0xFF},      {"Ab12", true, 0xAB12}, {"FFFFFFFF", true, 0xFFFFFFFF},
      {"", false, 0},     {"12G", false, 0},       {"$12", false, 0},      {" 1", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(common::ParseHex(c.text, value), c.ok) << c.text;
    // The value is compared only on success; what a refused text leaves in it is not laid down.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(CommonNumbers, MulDiv) {
  EXPECT_EQ(common::MulDiv(640, 480, 800), 384);
  EXPECT_EQ(common::MulDiv(65535, 65535, 65535), 65535);  // the product needs 32 bits
  // 3000 / 7 is 428.57, so the quotient is cut, not rounded.
  EXPECT_EQ(common::MulDiv(1000, 3, 7), 428);
}

TEST(CommonNumbers, MinMax) {
  EXPECT_EQ(common::Min(-3, 2), -3);
  EXPECT_EQ(common::Max(-3, 2), 2);
}

struct IntegerCase {
  const char* text;
  std::optional<int32_t> expected;
};

class CommonParseInteger : public ::testing::TestWithParam<IntegerCase> {};

// An empty optional equals only another empty one, so a refused text cannot pass as the number 0.
TEST_P(CommonParseInteger, Converts) { EXPECT_EQ(common::ParseInteger(GetParam().text), GetParam().expected); }

// The form is one optional sign, an optional $ for hex, then at least one digit and nothing else,
// so "-$10" is -16 but "$-1" is refused. The sign matters for the range: 2147483648 is too large,
// while -2147483648 is the lowest value allowed.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommonParseInteger,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"480", 480}, IntegerCase{"+7", 7}, IntegerCase{"-5", -5},
                      IntegerCase{"007", 7}, IntegerCase{"$1E0", 480}, IntegerCase{"$ff", 255},
                      IntegerCase{"-$10", -16}, IntegerCase{"+$A", 10},
                      IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
                      IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"-2147483649", std::nullopt}, IntegerCase{"99999999999", std::nullopt},
                      IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt}, IntegerCase{"$", std::nullopt},
                      IntegerCase{"-$", std::nullopt}, IntegerCase{"12X", std::nullopt},
                      IntegerCase{" 12", std::nullopt}, IntegerCase{"12 ", std::nullopt},
                      IntegerCase{"$G", std::nullopt}, IntegerCase{"1E3", std::nullopt},
                      IntegerCase{"--1", std::nullopt}, IntegerCase{"$-1", std::nullopt}));

}  // namespace
