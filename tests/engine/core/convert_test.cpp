/*
 * Drives the numeric conversions with tables of inputs and exact expected results: text to integer
 * or real, real to integers of several widths, integer to integer, and real to float. The tables
 * pin down one shared policy: a conversion reports no error but gives a usable number. Text that
 * is not wholly a finite number becomes 0, and a value beyond the target's range becomes the
 * nearest limit. The tests are independent of each other and share only the 64-bit limits.
 */
#include "engine/core/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorl {
namespace {

constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();

// One stray character voids the whole text, so "12x" gives 0 and not 12; only blanks around the
// number are tolerated.
TEST(Convert, TextToInt) {
  struct Case {
    const char* text;
    int64_t want;
  };
  const Case cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+3", 3},
      {"-0", 0},
      {"  7", 7},
      {"7 \t", 7},
      {"007", 7},
      {"1e3", 1000},
      {"2.9", 2},
      {"-2.9", -2},
      {"9223372036854775807", I64_MAX},
      {"9223372036854775808", I64_MAX},
      {"-9223372036854775808", I64_MIN},
      {"-9223372036854775809", I64_MIN},
      {"99999999999999999999999", I64_MAX},
      {"1e30", I64_MAX},
      {"-1e30", I64_MIN},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"12x", 0},
      {"x12", 0},
      {"1 2", 0},
      {"0x10", 0},
      {"+-3", 0},
      {"--3", 0},
      {"-", 0},
      {"+", 0},
      {"inf", 0},
      {"nan", 0},
      {"1e999", 0},  // not a finite real
  };
  for (const Case& c : cases) EXPECT_EQ(text_to_int(c.text), c.want) << '"' << c.text << '"';
}

// Hex floats and the spellings of nan and infinity, which strtod would accept, count as no number
// here.
TEST(Convert, TextToReal) {
  struct Case {
    const char* text;
    double want;
  };
  const Case cases[] = {
      {"1.5", 1.5},  {"-2", -2.0},   {"+0.25", 0.25}, {".5", 0.5},    {"1e3", 1000.0}, {" 3.0 ", 3.0},
      {"", 0.0},     {"abc", 0.0},   {"12x", 0.0},    {"nan", 0.0},   {"-inf", 0.0},   {"infinity", 0.0},
      {"1e999", 0.0}, {"0x1p3", 0.0}, {"1.2.3", 0.0},  {"e5", 0.0},
  };
  for (const Case& c : cases) {
    double got = text_to_real(c.text);
    EXPECT_TRUE(std::isfinite(got)) << c.text;
    EXPECT_EQ(got, c.want) << '"' << c.text << '"';
  }
}

TEST(Convert, RealToIntSaturates) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    int64_t i64;
    int32_t i32;
    uint8_t u8;
  };
  // The fraction is cut toward zero first: 255.9 fits a uint8_t as 255, while 256.0 is clamped to
  // 255. The clamp is needed because casting an out-of-range double to an integer is undefined in
  // C++.
  const Case cases[] = {
      {nan, 0, 0, 0},
      {inf, I64_MAX, INT32_MAX, 255},
      {-inf, I64_MIN, INT32_MIN, 0},
      {1e30, I64_MAX, INT32_MAX, 255},
      {-1e30, I64_MIN, INT32_MIN, 0},
      {2.9, 2, 2, 2},
      {-2.9, -2, -2, 0},
      {-0.5, 0, 0, 0},
      {255.9, 255, 255, 255},
      {256.0, 256, 256, 255},
      {9223372036854775807.0, I64_MAX, INT32_MAX, 255},  // rounds to 2^63
      {-9223372036854775808.0, I64_MIN, INT32_MIN, 0},
      {2147483647.5, 2147483647, INT32_MAX, 255},
      {-2147483648.9, -2147483648LL, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(real_to_int<int64_t>(c.v), c.i64) << c.v;
    EXPECT_EQ(real_to_int<int32_t>(c.v), c.i32) << c.v;
    EXPECT_EQ(real_to_int<uint8_t>(c.v), c.u8) << c.v;
  }
  EXPECT_EQ(real_to_int<uint64_t>(1e30), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(real_to_int<uint64_t>(-1.0), 0u);
  EXPECT_EQ(real_to_int<int8_t>(-200.0), -128);
}

// A plain cast would wrap: 300 to uint8_t gives 44, and -1 gives 255.
TEST(Convert, IntToIntSaturates) {
  EXPECT_EQ(int_to_int<uint8_t>(300), 255);
  EXPECT_EQ(int_to_int<uint8_t>(-1), 0);
  EXPECT_EQ(int_to_int<int32_t>(I64_MAX), INT32_MAX);
  EXPECT_EQ(int_to_int<int32_t>(I64_MIN), INT32_MIN);
  EXPECT_EQ(int_to_int<uint64_t>(-5), 0u);
  EXPECT_EQ(int_to_int<uint64_t>(I64_MAX), static_cast<uint64_t>(I64_MAX));
  EXPECT_EQ(int_to_int<int16_t>(-7), -7);
}

// The second argument is what NaN turns into. Infinities become the largest finite float of their
// sign.
TEST(Convert, RealToFloat) {
  EXPECT_EQ(real_to_float(std::nan(""), 1.0f), 1.0f);
  EXPECT_EQ(real_to_float(1e300), std::numeric_limits<float>::max());
  EXPECT_EQ(real_to_float(-1e300), -std::numeric_limits<float>::max());
  EXPECT_EQ(real_to_float(-INFINITY), -std::numeric_limits<float>::max());
  EXPECT_EQ(real_to_float(0.5), 0.5f);
}

}  // namespace
}  // namespace quorl
