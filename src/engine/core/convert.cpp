/*
 * Parses numbers out of text and narrows reals without throwing. Both text entry points trim,
 * split the sign off and let from_chars read the rest. text_to_int tries a plain digit string as
 * uint64_t first and hands other texts to parse_real, so large whole numbers keep every digit
 * instead of passing through a double.
 */
#include "engine/core/convert.h"

#include <charconv>
#include <system_error>

namespace quorl {

namespace {

std::string_view trim(std::string_view t) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  return t;
}

// Splits a leading sign; from_chars takes '-' but not '+', and a second sign
// ("+-3", "--3") must fail.
bool split_sign(std::string_view& t, bool& negative) {
  negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // Also false when nothing follows the sign, so callers may read front() after a true result.
  return !t.empty() && t.front() != '+' && t.front() != '-';
}

// Parses the whole of `t` as a finite decimal real; false otherwise.
bool parse_real(std::string_view t, double& out) {
  t = trim(t);
  bool negative = false;
  if (!split_sign(t, negative)) return false;
  // Only digits and '.' may start a number: rules out "inf", "nan" and hex.
  if (!((t.front() >= '0' && t.front() <= '9') || t.front() == '.')) return false;
  double v = 0.0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // A parse that stops early, as at the x in "12x", leaves end before the end of the text and
  // fails.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace

int64_t text_to_int(std::string_view text) {
  std::string_view t = trim(text);
  std::string_view digits = t;
  bool negative = false;
  if (!split_sign(digits, negative)) return 0;
  bool all_digits = true;
  for (char c : digits) all_digits = all_digits && c >= '0' && c <= '9';
  if (all_digits) {
    uint64_t mag = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mag, 10);
    constexpr uint64_t max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // The limit is one larger for negatives: -9223372036854775808 has magnitude 2^63, which is max
    // + 1.
    if (ec == std::errc::result_out_of_range || mag > max + (negative ? 1 : 0)) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    // Magnitude 2^63 has no positive int64_t, so it maps to min directly and not by negation.
    if (negative) return mag == max + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
    return static_cast<int64_t>(mag);
  }
  double v = 0.0;
  return parse_real(t, v) ? real_to_int<int64_t>(v) : 0;
}

double text_to_real(std::string_view text) {
  double v = 0.0;
  return parse_real(text, v) ? v : 0.0;
}

float real_to_float(double v, float def) {
  // NaN fails every comparison, so it has to be caught before the range tests.
  if (std::isnan(v)) return def;
  constexpr double max = std::numeric_limits<float>::max();
  if (v >= max) return std::numeric_limits<float>::max();
  if (v <= -max) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

}  // namespace quorl
