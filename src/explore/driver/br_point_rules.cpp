/*
 * Answers the driver's questions about a point from the arguments alone. A position is reduced to
 * whole numbers first, so nearly equal positions usually give the same level or the same key.
 */
#include "explore/driver/br_point_rules.h"

#include "core/config/g.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quorl::br_pts {

std::string rand_band(double h) {
  if (h < 0.76) return "1";
  static const std::array<const char*, 4> FAR = {"2", "3", "6", "!"};
  // The top 0.24 of the hash is spread over four entries: h = 0.88 gives 0.5 * 3.99 = 1.995, so
  // index 1 and "3". The factor 3.99 keeps h = 1 at index 3.
  int i = static_cast<int>((h - 0.76) / 0.24 * 3.99);
  if (i < 0) i = 0;
  if (i > 3) i = 3;
  return FAR[static_cast<size_t>(i)];
}

std::string rand_target(const Vec3& p) {
  // Truncation toward zero; positions are finite and far from the int64 range.
  auto t = [](float v) { return static_cast<int64_t>(std::trunc(static_cast<double>(v) * 3.0)); };
  return rand_band(G::hash01(t(p.x), t(p.z), 17));
}

std::array<int, 3> used_key(const Vec3& p) {
  // Placed points are finite; the clamp keeps the conversion defined however far.
  auto r = [](float v) { return static_cast<int>(std::clamp(std::round(static_cast<double>(v) * 2.0), -2e9, 2e9)); };
  return {r(p.x), r(p.y), r(p.z)};
}

bool is_supply(const std::string& act) { return act == "crate" || act == "supplies" || act == "camp"; }

std::string prompt_of(const BrExitDef& def, bool used, double power_t) {
  // The power test comes first, so a used point without power still answers NO_POWER rather than
  // an empty prompt.
  if (def.need_power && power_t <= 0.0) return NO_POWER;
  if (used && def.act && is_supply(*def.act)) return "";
  return def.label;
}

std::string fridge_text(double t_level) {
  if (t_level < 150.0) return "it has restocked itself";
  if (t_level < 360.0) return "everything tastes sweeter than it should";
  return "it is all pure sugar now";
}

}  // namespace quorl::br_pts
