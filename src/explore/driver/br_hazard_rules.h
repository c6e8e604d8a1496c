// The pure formulas behind the driver's hazards: water heights, day and
// night, the courtyard glass, the chase, the sea's tint and the like. Each is
// a function of times and positions only, so the driver's rules stay short
// and every formula can be checked alone.
#pragma once

#include "engine/math/math.h"

#include <string>

namespace quorl::br_haz {

inline constexpr double BASE_Y = -500.0;

// GLSL smoothstep.
double smoothstep(double e0, double e1, double x);
// cur moved toward to by the fraction k (clamped to 0..1).
double approach(double cur, double to, double k);
Vec3 approach(const Vec3& cur, const Vec3& to, double k);
// Fractional part, always 0..1.
double frac(double v);

// flood: water height ft seconds after the countdown ran out
double flood_height(double ft);
inline constexpr double FLOOD_LEN = 34.0;

// blackout: light power with the event running or `ev` seconds of gap left
double blackout_power(bool dark_now, double ev);

// scald strip on both faces of a wall with a hot pipe; lz is the position
// inside the cell from its north edge
bool scalded(double lz, double cell, bool hot_here, bool hot_north);

// the floor's tilt target at (x, z), radians
double tilt_target(double x, double z);

// day and night, by time on the level
struct DayNight {
  double day = 1.0;
  bool night = false;
  double pw = 1.0;
  double sun_energy = 1.1;
  Vec3 sky_top{0.0f};
  Vec3 sky_horizon{0.0f};
  Vec3 fog{0.0f};
};
DayNight daynight(double t_level);
inline constexpr Vec3 NIGHT_AMB{0.01f, 0.015f, 0.04f};

// the chase of the running level
double chase_next(double chase_x, double speed, double dt, double lead_x);
double chase_dark(double chase_x, double lead_x);
// "%.1f km to the fire exit" beyond 300 m, else "%d m to the fire exit"
std::string chase_text(int length, double lead_x);
double chase_power(double t_level);

// the sea: tint and alpha of the eyes at depth d (> 0)
Vec4 sea_under(double d);
inline constexpr double SEA_Y = BASE_Y - 0.25;
// how far the swell shows, st seconds after it began
double swell_amount(double st);
inline constexpr double SWELL_LEN = 17.0;

// the muffled level's ambience volume
double muffle_db(double t_level);

// rain on the wet field
bool raining(double t_level);

// the courtyard: distance to the glass, and whether (x, z) is close enough
// to it to be seen (the reach grows while the gramophone plays)
double glass_gap(double x, double z);
bool at_glass(double x, double z, bool gramophone);
inline constexpr double GLASS_HOLD = 2.2;

// darkness: one noise about every this many seconds after 25 s
double pitch_period(double sanity);

}  // namespace quorl::br_haz
