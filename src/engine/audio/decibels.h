// Conversions between decibels and linear gain for volumes of buses and
// players.  A volume of -inf dB (or a linear 0) is silence; NaN is never
// produced.
#pragma once

#include <cmath>
#include <limits>

namespace quorl {

// Loudest volume anything in the mixer accepts: the mixer clamps a source's
// gain at 16 (+24 dB), so more would be a lie.
inline constexpr float MAX_VOLUME_DB = 24.0f;

// 10^(db/20); -inf gives 0, values above MAX_VOLUME_DB are taken as it, NaN gives 1.
inline float db_to_linear(float db) {
  if (std::isnan(db)) return 1.0f;
  if (db > MAX_VOLUME_DB) db = MAX_VOLUME_DB;
  return std::pow(10.0f, db / 20.0f);
}

// 20 log10(linear); 0 or less gives -inf, NaN gives 0 dB.
inline float linear_to_db(float linear) {
  if (std::isnan(linear)) return 0.0f;
  if (!(linear > 0.0f)) return -std::numeric_limits<float>::infinity();
  return 20.0f * std::log10(linear);
}

}  // namespace quorl
