/*
 * Compares the text form of values of each kind, nested ones included, with exact expected
 * strings.
 */
#include "engine/core/value_text.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

struct TextCase {
  const char* what;
  Value v;
  const char* text;
};

// Numbers lose their kind in the text: 12.0 prints as 12 and -0.0 as 0. Strings inside containers
// get no quotes, and map entries come out in key order, not in the order given.
TEST(ValueText, EveryKindInItsForm) {
  const TextCase cases[] = {
      {"null", Value(), "null"},
      {"booleans", Value::array({true, false}), "[true, false]"},
      {"whole and real", Value::array({3, 0.5, 12.0, -0.0}), "[3, 0.5, 12, 0]"},
      {"texts unquoted", Value::array({"karn7 30+90", "p5 12+36"}), "[karn7 30+90, p5 12+36]"},
      {"empty array", Value::array(), "[]"},
      {"vector", Value(Vec3(1.5f, -2.0f, 0.25f)), "(1.5, -2, 0.25)"},
      {"nested", Value::array({Value::array({1}), Value(Vec3(0.0f))}), "[[1], (0, 0, 0)]"},
      {"map in key order", Value::map({{"b", 2}, {"a", Value::array({"x"})}}), "{a: [x], b: 2}"},
      {"empty map", Value::map(), "{}"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(to_text(c.v), c.text) << c.what;
}

}  // namespace
}  // namespace quorl
