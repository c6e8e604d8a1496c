/*
 * Checks a binary codec for Value that follows the MessagePack format, with Vec3 carried as an
 * extension type. The round trips show that kinds, signs and bytes are kept, and the hand-written
 * byte strings pin the wire form and what the decoder must refuse. Failure has no status here:
 * encode() returns an empty vector and decode() an empty optional.
 */
#include "engine/io/value_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;

// Combines each kind with edge values: both int64 ends, the smallest subnormal double, a negative
// zero inside a Vec3, a string with an embedded NUL and an empty key. The truncation test reuses
// it, so a kind added here is also cut at every byte.
Value every_kind() {
  Value inner = Value::map({
      {"empty_array", Value::array()},
      {"empty_map", Value::map()},
      {"vec", Vec3(1.5f, -0.0f, 3.0e-7f)},
  });
  return Value::map({
      {"nil", Value()},
      {"t", true},
      {"f", false},
      {"small", 7},
      {"neg", -33},
      {"i64max", std::numeric_limits<int64_t>::max()},
      {"i64min", std::numeric_limits<int64_t>::min()},
      {"real", 0.1},
      {"whole_real", 62.0},
      {"tiny", 5e-324},
      {"text", "na\xC3\xAFve \xF0\x9F\x99\x82"},
      {"nul", std::string("a\0b", 3)},
      {"", "empty key"},
      {"list", Value::array({1, 2.5, "x", Vec3(-1, 2, -3), Value::array({Value::array({inner})})})},
      {"nested", inner},
  });
}

TEST(ValueCodec, RoundTripsEveryKindNested) {
  const Value v = every_kind();
  Bytes bytes = ValueCodec::encode(v);
  ASSERT_FALSE(bytes.empty());
  auto back = ValueCodec::decode(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, v);
  EXPECT_TRUE(back->get("whole_real").is_float());
  EXPECT_TRUE(back->get("small").is_int());
  // -0.0 == 0.0 holds, so the equality above cannot notice a lost sign.
  EXPECT_TRUE(std::signbit(back->get("nested").get("vec").as_vec3().y));
  EXPECT_EQ(ValueCodec::encode(*back), bytes);  // canonical: same bytes again
}

TEST(ValueCodec, ScalarsRoundTrip) {
  for (const Value& v : {Value(), Value(true), Value(0), Value(-1), Value(1.0e300), Value(""), Value(Vec3(0))}) {
    auto back = ValueCodec::decode(ValueCodec::encode(v));
    ASSERT_TRUE(back.has_value()) << Value::type_name(v.type());
    EXPECT_EQ(*back, v);
  }
}

TEST(ValueCodec, RealsKeepTheirKindAndSign) {
  // These are whole numbers that a compact encoder might store as integers, which would lose the
  // real kind and the sign of -0.0. The last two are 2^64, which is beyond int64, and -2^63, its
  // lowest value.
  for (double d : {0.0, -0.0, 62.0, -1.0, 18446744073709551616.0, -9223372036854775808.0}) {
    auto back = ValueCodec::decode(ValueCodec::encode(Value(d)));
    ASSERT_TRUE(back.has_value()) << d;
    EXPECT_TRUE(back->is_float()) << d;
    EXPECT_EQ(back->as_float(), d);
    EXPECT_EQ(std::signbit(back->as_float()), std::signbit(d)) << d;
  }
}

TEST(ValueCodec, Vec3WireForm) {
  // ext 8, 12 bytes, type 1, then x y z as little-endian float32
  const Bytes want = {0xC7, 0x0C, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
                      0xC0, 0x00, 0x00, 0x00, 0x00};
  // 1.0f is 0x3F800000 and so appears as 00 00 80 3F. The body is little-endian although
  // MessagePack's own numbers are big-endian.
  EXPECT_EQ(ValueCodec::encode(Value(Vec3(1.0f, -2.0f, 0.0f))), want);
}

TEST(ValueCodec, AcceptsFloat32AndCompactInts) {
  // 0x3FC00000 is 1.5. It is widened to a double, so it equals a Value built from one.
  auto f = ValueCodec::decode(Bytes{0xCA, 0x3F, 0xC0, 0x00, 0x00});  // float32 1.5
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(*f, Value(1.5));
  auto i = ValueCodec::decode(Bytes{0xD0, 0x80});  // int8 -128
  ASSERT_TRUE(i.has_value());
  EXPECT_EQ(*i, Value(-128));
}

TEST(ValueCodec, EncodeRefusesNonFiniteReals) {
  EXPECT_TRUE(ValueCodec::encode(Value(std::nan(""))).empty());
  // One non-finite real deep inside makes the whole encoding fail. An empty result is unambiguous
  // because even nil takes one byte.
  EXPECT_TRUE(ValueCodec::encode(Value::array({1, Value::map({{"a", INFINITY}})})).empty());
  EXPECT_TRUE(ValueCodec::encode(Value(Vec3(0, NAN, 0))).empty());
}

// A depth of 2 gives 91 91 C0, which is nil inside two arrays.
Bytes nested_arrays(size_t depth) {
  Bytes b(depth, 0x91);  // fixarray of one
  b.push_back(0xC0);
  return b;
}

// The length byte is written as given and not derived from the body, so callers must keep the two
// in step.
Bytes ext8(uint8_t len, uint8_t type, const Bytes& body) {
  Bytes b = {0xC7, len, type};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST(ValueCodec, RejectsMalformedInput) {
  const Bytes vec_body(12, 0x00);
  Bytes nan_vec_body(12, 0x00);
  // y fills bytes 4 to 7 in little-endian order, so the high bytes 7F C0 go to positions 7 and 6.
  nan_vec_body[6] = 0xC0;  // y = 0x7FC00000
  nan_vec_body[7] = 0x7F;
  Bytes big_str = {0xDA, 0xFF, 0xFF};
  big_str.resize(3 + 0xFFFF, 'a');  // 64 KiB + 2 header bytes: over the cap
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The 0xFFFFFFFF lengths claim far more than the bytes that follow, so they must be refused
  // without reserving that much memory. 0xEA60 is 60000, with only five elements present. The
  // uint64 case is 2^63, one more than int64 can hold.
  const Case cases[] = {
      {"empty", {}},
      {"str32 length 0xFFFFFFFF, one byte", {0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
      {"array32 length 0xFFFFFFFF", {0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0}},
      {"map32 length 0xFFFFFFFF", {0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA1, 'a', 0xC0}},
      {"array16 of 60000 in 8 bytes", {0xDC, 0xEA, 0x60, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0}},
      {"ext32 length 0xFFFFFFFF", {0xC9, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"depth 1000", nested_arrays(1000)},
      {"depth one past the limit", nested_arrays(ValueCodec::MAX_DEPTH + 1)},
      {"NaN double", {0xCB, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}},
      {"inf double", {0xCB, 0x7F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"NaN float32", {0xCA, 0x7F, 0xC0, 0x00, 0x00}},
      {"NaN inside an array", {0x92, 0x01, 0xCB, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}},
      {"trailing byte", {0xC0, 0xC0}},
      {"trailing byte after a map", {0x81, 0xA1, 'a', 0x01, 0x00}},
      {"unknown ext type", ext8(12, 0x02, vec_body)},
      {"timestamp ext", {0xD6, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {"vec3 ext of 8 bytes", ext8(8, 0x01, Bytes(8, 0x00))},
      {"vec3 with NaN", ext8(12, 0x01, nan_vec_body)},
      {"bin", {0xC4, 0x01, 0x00}},
      {"never-used byte", {0xC1}},
      {"uint64 above int64", {0xCF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"integer map key", {0x81, 0x01, 0xC0}},
      {"array map key", {0x81, 0x90, 0xC0}},
      {"duplicate map key", {0x82, 0xA1, 'a', 0x01, 0xA1, 'a', 0x02}},
      {"over the size cap", big_str},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ValueCodec::decode(c.bytes.data(), c.bytes.size()).has_value()) << c.name;
  }
  EXPECT_FALSE(ValueCodec::decode(nullptr, 5).has_value());
}

TEST(ValueCodec, DepthLimitIsInclusive) {
  // MAX_DEPTH arrays around a nil pass while one more is rejected above, so the innermost scalar
  // does not count as a level.
  auto v = ValueCodec::decode(nested_arrays(ValueCodec::MAX_DEPTH));
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->is_array());
}

TEST(ValueCodec, EveryTruncationIsRejected) {
  const Bytes full = ValueCodec::encode(every_kind());
  // Starts at zero bytes and stops before the full size. The outer map states its entry count up
  // front, so any shorter prefix leaves something missing.
  for (size_t n = 0; n < full.size(); ++n) {
    EXPECT_FALSE(ValueCodec::decode(full.data(), n).has_value()) << "prefix of " << n << " bytes";
  }
}

TEST(ValueCodec, LargestTextUnderTheCapDecodes) {
  std::string s(ValueCodec::MAX_BYTES - 3, 'x');  // str16 header is 3 bytes
  // The header and text add up to exactly MAX_BYTES, which shows that the cap itself is allowed.
  Bytes b = ValueCodec::encode(Value(s));
  ASSERT_EQ(b.size(), ValueCodec::MAX_BYTES);
  auto back = ValueCodec::decode(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->as_string(), s);
}

}  // namespace
}  // namespace quorl
