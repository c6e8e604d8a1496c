// Safe conversions for values that come from outside (files, network, command
// line): texts that are not numbers give 0, reals never reach an integer as
// NaN or out of range (they saturate), and no conversion throws.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace quorl {

// A whole number from text. The whole text (surrounding spaces and tabs
// allowed) must be a decimal number, with an optional sign, or a real such as
// "2.5" or "1e3" (truncated toward zero); anything else ("12x", "0x10", "",
// "inf") is not a number and gives 0. Out-of-range numbers saturate.
int64_t text_to_int(std::string_view text);

// A real from text, under the same rule: the whole text must be a finite
// decimal real ("1.5", "-2", "1e3", ".5"), otherwise 0 (also for "nan", "inf"
// and reals too large for a double).
double text_to_real(std::string_view text);

// Real to integer type T: truncates toward zero, NaN gives 0, values beyond
// T's range (infinities included) give T's max or min.
template <std::integral T>
T real_to_int(double v) {
  if (std::isnan(v)) return 0;
  // 2^digits is the first real above T's max; exact in a double for every T.
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (v >= hi) return std::numeric_limits<T>::max();
  if constexpr (std::is_signed_v<T>) {
    if (v <= -hi) return std::numeric_limits<T>::min();
  } else {
    if (v <= -1.0) return 0;
  }
  return static_cast<T>(v);
}

// Whole number narrowed to T, saturating at T's range.
template <std::integral T>
T int_to_int(int64_t v) {
  using L = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<T>) {
    if (v < static_cast<int64_t>(L::min())) return L::min();
    if (v > static_cast<int64_t>(L::max())) return L::max();
  } else {
    if (v < 0) return 0;
    if constexpr (sizeof(T) < sizeof(int64_t)) {
      if (v > static_cast<int64_t>(L::max())) return L::max();
    }
  }
  return static_cast<T>(v);
}

// Real to float, the game's real type: NaN gives `def`, beyond float's range
// saturates at its largest finite value.
float real_to_float(double v, float def = 0.0f);

}  // namespace quorl
