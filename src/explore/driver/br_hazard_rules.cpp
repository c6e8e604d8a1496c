/*
 * Turns clocks and positions into heights, light levels, colours and yes-or-no tests for the
 * hazard rules. Most curves are built from smoothstep ramps, often one rising and one falling
 * multiplied together, so that an effect swells, holds and fades without a jump. Nothing is stored
 * between calls: the caller keeps the clocks and passes them in, and the same arguments give the
 * same result.
 */
#include "explore/driver/br_hazard_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl::br_haz {

double smoothstep(double e0, double e1, double x) {
  // e0 and e1 must differ, as their difference is the divisor.
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

double approach(double cur, double to, double k) { return cur + (to - cur) * std::clamp(k, 0.0, 1.0); }

Vec3 approach(const Vec3& cur, const Vec3& to, double k) {
  return cur + (to - cur) * static_cast<float>(std::clamp(k, 0.0, 1.0));
}

double frac(double v) { return v - std::floor(v); }

double flood_height(double ft) {
  // The water rests 0.07 under the floor, climbs for 5 seconds to 1.43 above it, holds until 16
  // and is back at rest at FLOOD_LEN.
  return BASE_Y - 0.07 + 1.5 * smoothstep(0.0, 5.0, ft) * (1.0 - smoothstep(16.0, FLOOD_LEN, ft));
}

double blackout_power(bool dark_now, double ev) {
  if (dark_now) return 0.0;
  // The lamps stutter in the last moments before they go.
  if (ev <= 2.5) return frac(9.0 * ev) < 0.6 ? 1.0 : 0.15;
  return 1.0;
}

bool scalded(double lz, double cell, bool hot_here, bool hot_north) {
  // A cell's pipe lies along its high-z edge, so the north neighbour's pipe heats this cell's
  // low-z edge.
  return (hot_here && lz > cell - 0.62) || (hot_north && lz < 0.62);
}

double tilt_target(double x, double z) {
  // The floor is level until the product of sines passes 0.55, and reaches the 0.3 limit at about
  // 0.76.
  double m = std::clamp((std::sin(0.013 * x) * std::sin(0.017 * z) - 0.55) * 1.4, 0.0, 0.3);
  double s = std::sin(0.05 * x);
  return s > 0.0 ? m : (s < 0.0 ? -m : 0.0);
}

DayNight daynight(double t_level) {
  DayNight d;
  double phase = std::fmod(t_level, 210.0);
  // fmod keeps the sign of its input, so a negative time needs the shift.
  if (phase < 0.0) phase += 210.0;
  d.day = 1.0 - smoothstep(118.0, 132.0, phase) + smoothstep(196.0, 210.0, phase);
  d.night = d.day < 0.3;
  d.pw = 0.14 + 0.86 * d.day;
  d.sun_energy = 1.1 * d.day;
  float k = static_cast<float>(1.0 - d.day);
  d.sky_top = lerp(Vec3(0.3f, 0.55f, 0.9f), Vec3(0.01f, 0.015f, 0.05f), k);
  d.sky_horizon = lerp(Vec3(0.7f, 0.85f, 0.95f), Vec3(0.03f, 0.04f, 0.09f), k);
  d.fog = lerp(Vec3(0.62f, 0.78f, 0.9f), Vec3(0.02f, 0.03f, 0.06f), k);
  return d;
}

double chase_next(double chase_x, double speed, double dt, double lead_x) {
  // The pursuer is never left more than 30 behind, however fast the lead runs.
  return std::max(chase_x + speed * dt, lead_x - 30.0);
}

double chase_dark(double chase_x, double lead_x) { return std::clamp((chase_x + 16.0 - lead_x) / 16.0, 0.0, 1.0); }

std::string chase_text(int length, double lead_x) {
  double left = std::max(0.0, (length + 1) * 3.0 - lead_x);
  char buf[64];
  if (left > 300.0)
    std::snprintf(buf, sizeof buf, "%.1f km to the fire exit", left / 1000.0);
  else
    std::snprintf(buf, sizeof buf, "%d m to the fire exit", static_cast<int>(left));
  return buf;
}

double chase_power(double t_level) { return 0.4 + 0.6 * std::abs(std::sin(4.0 * t_level)); }

Vec4 sea_under(double d) {
  const Vec3 top(0.3f, 0.34f, 0.35f), mid(0.03f, 0.1f, 0.22f);
  double u = std::clamp(d / 34.0, 0.0, 1.0);
  // The tint goes from top to mid at depth 17, then to black at 34.
  Vec3 c = u < 0.5 ? lerp(top, mid, static_cast<float>(u * 2.0)) : lerp(mid, Vec3(0.0f), static_cast<float>(u * 2.0 - 1.0));
  return Vec4(c, static_cast<float>(0.35 + 0.6 * smoothstep(0.5, 1.0, d / 34.0)));
}

double swell_amount(double st) { return smoothstep(0.0, 3.0, st) * (1.0 - smoothstep(12.0, SWELL_LEN, st)); }

double muffle_db(double t_level) {
  double s = std::fmod(t_level, 47.0);
  if (s < 0.0) s += 47.0;
  return s < 41.0 ? -14.0 + 16.0 * smoothstep(30.0, 41.0, s) : -74.0;
}

bool raining(double t_level) { return std::sin(0.021 * t_level) > 0.72; }

double glass_gap(double x, double z) {
  // The nearest of the outer walls and two corner blocks.
  return std::min({22.75 - std::abs(x), 20.75 - std::abs(z), std::max(12.0 - x, z + 12.0), std::max(x + 16.0, 3.0 - z)});
}

bool at_glass(double x, double z, bool gramophone) {
  if (std::abs(x) >= 22.6 || std::abs(z) >= 20.6) return false;
  if (glass_gap(x, z) >= (gramophone ? 2.6 : 1.1)) return false;
  // The two doorways in the glass are safe to stand in.
  auto near = [&](double px, double pz) { return std::hypot(x - px, z - pz) < 2.2; };
  return !near(-9.0, -21.0) && !near(23.0, 6.0);
}

double pitch_period(double sanity) { return 14.0 - 10.0 * (1.0 - std::clamp(sanity, 0.0, 1.0)); }

}  // namespace quorl::br_haz
