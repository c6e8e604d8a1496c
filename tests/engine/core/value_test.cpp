/*
 * Exercises the variant type that holds null, bool, integer, float, string, vector, array or map.
 * Construction picks the kind, getters read it back or return a default on a mismatch, and the
 * container calls turn a null value into an array or a map on first write. Lookups that miss give
 * a null value and do not fail. Equality compares the kind before the contents, so numbers that
 * convert into each other freely may still be unequal.
 */
#include "engine/core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorl {
namespace {

TEST(Value, LiteralsPickTheirKind) {
  struct Case {
    Value v;
    Value::Type type;
  };
  const Case cases[] = {
      {Value(), Value::Type::NIL},
      {nullptr, Value::Type::NIL},
      {true, Value::Type::BOOL},
      {7, Value::Type::INT},
      {uint8_t{200}, Value::Type::INT},
      {int64_t{-5}, Value::Type::INT},
      {2.5, Value::Type::FLOAT},
      {2.5f, Value::Type::FLOAT},
      {"text", Value::Type::STRING},  // not bool, despite the pointer
      {std::string("s"), Value::Type::STRING},
      {Vec3(1, 2, 3), Value::Type::VEC3},
      {Value::array({1, "a"}), Value::Type::ARRAY},
      {Value::map({{"k", 1}}), Value::Type::MAP},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.type(), c.type) << Value::type_name(c.type);
}

TEST(Value, HugeUnsignedSaturates) {
  EXPECT_EQ(Value(std::numeric_limits<uint64_t>::max()).as_int(), std::numeric_limits<int64_t>::max());
}

TEST(Value, GettersInterchangeNumbersAndFallBackToDefault) {
  EXPECT_EQ(Value(2.9).as_int(), 2);
  EXPECT_EQ(Value(-2.9).as_int(), -2);
  // The default covers only a wrong kind. NaN is still a number, so the result is 0 and not 5.
  EXPECT_EQ(Value(std::nan("")).as_int(5), 0);
  EXPECT_EQ(Value(1e30).as_int(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Value(-INFINITY).as_int(), std::numeric_limits<int64_t>::min());
  EXPECT_DOUBLE_EQ(Value(70).as_float(), 70.0);

  // Strings are not parsed by the getters: "70" gives the default, not 70.
  const Value text("70");
  EXPECT_EQ(text.as_int(-1), -1);
  EXPECT_EQ(text.as_float(-1.0), -1.0);
  EXPECT_EQ(text.as_bool(true), true);
  EXPECT_EQ(Value(1).as_bool(false), false);  // a number is not a bool
  EXPECT_EQ(Value(1).as_string("d"), "d");
  EXPECT_EQ(Value(1).as_vec3(Vec3(9)), Vec3(9));
  EXPECT_EQ(Value(Vec3(1, 2, 3)).as_vec3(), Vec3(1, 2, 3));
  EXPECT_TRUE(Value(1).as_array().empty());
  EXPECT_TRUE(Value(1).as_map().empty());
}

TEST(Value, MapAccess) {
  Value m;
  m.set("b", 2);
  m.set("a", 1);
  m.set("b", 3);  // replaces
  EXPECT_TRUE(m.is_map());
  EXPECT_EQ(m.size(), 2u);
  EXPECT_TRUE(m.has("a"));
  EXPECT_FALSE(m.has("c"));
  EXPECT_EQ(m.get("b").as_int(), 3);
  EXPECT_TRUE(m.get("c").is_null());
  // Comparing addresses shows that a miss returns a reference to the one shared null value.
  EXPECT_EQ(&m.get("c"), &Value::null_value());
  EXPECT_TRUE(Value(5).get("a").is_null());

  std::string order;
  for (const auto& [k, v] : m.as_map()) order += k;
  EXPECT_EQ(order, "ab");

  EXPECT_TRUE(m.erase("a"));
  EXPECT_FALSE(m.erase("a"));
  EXPECT_FALSE(m.has("a"));

  Value n = 5;
  n.set("x", 1);  // a non-map becomes a map
  EXPECT_EQ(n, Value::map({{"x", 1}}));
}

// Bytes compare as unsigned, so 0xC3 sorts after "b" (0x62); as signed chars it would be negative
// and come before "Z". The empty string is a valid key.
TEST(Value, MapKeysSortByBytes) {
  Value m;
  for (const char* k : {"\xC3\xA9", "a", "Z", "aa", "", "b"}) m.set(k, 0);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m.as_map()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Z", "a", "aa", "b", "\xC3\xA9"}));
}

TEST(Value, ArrayAccessIsBoundsChecked) {
  Value a;
  a.push_back(1);
  a.push_back("x");
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(a.at(1).as_string(), "x");
  EXPECT_TRUE(a.at(2).is_null());
  // Converted to size_t, -1 is the largest index there is, which a check that adds to the index
  // could wrap past.
  EXPECT_TRUE(a.at(static_cast<size_t>(-1)).is_null());
  EXPECT_TRUE(a.set_at(0, 9));
  EXPECT_EQ(a.at(0).as_int(), 9);
  EXPECT_FALSE(a.set_at(2, 9));
  EXPECT_EQ(a.size(), 2u);
  // Unlike set(), set_at() does not change the kind of a value that is no array.
  EXPECT_FALSE(Value(3).set_at(0, 1));
  EXPECT_TRUE(Value(3).at(0).is_null());
}

TEST(Value, EqualityIsKindAndContents) {
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value(0), Value(false));
  EXPECT_NE(Value(), Value(0));
  // Floats compare as numbers, not by their bits, which differ here.
  EXPECT_EQ(Value(-0.0), Value(0.0));
  const Value nested = Value::map({{"a", Value::array({1, Vec3(1, 2, 3)})}});
  EXPECT_EQ(nested, Value::map({{"a", Value::array({1, Vec3(1, 2, 3)})}}));
  EXPECT_NE(nested, Value::map({{"a", Value::array({1, Vec3(1, 2, 4)})}}));
  EXPECT_NE(Value::map({{"a", Value::array({1})}}), Value::map({{"a", Value::array({2})}}));
  EXPECT_NE(Value::array({1, 2}), Value::array({2, 1}));
}

}  // namespace
}  // namespace quorl
