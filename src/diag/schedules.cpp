/*
 * Turns a scenario clock into control inputs and picks the most open direction from ray lengths.
 * The functions keep no state, so the same arguments give the same answer and the caller owns the
 * clock. Taps come from the clock value alone, not from the step before.
 */
#include "diag/schedules.h"

#include "core/actor/actor_commands.h"

#include <algorithm>
#include <cmath>

namespace quorl {

WeaponPhase weapon_phase(double mt) {
  WeaponPhase p;
  if (mt < 0.4) return p;
  if (mt < 2.4) {
    p.fire = true;
    return p;
  }
  if (mt < 2.8) {
    p.read_held = true;
    return p;
  }
  // Taps start at 2.8, 3.1, 3.4, 3.7, 4.0 and 4.3, each held for 0.1 s. Nothing here wraps `mt` at
  // WEAPON_CYCLE.
  p.fire = std::fmod(mt - 2.8, 0.3) < 0.1;
  return p;
}

NetCommand netplay_command(const std::string& role, double mt, std::optional<NetFoe> foe, float aim_blend, float yaw,
                           float pitch) {
  NetCommand c;
  c.yaw = yaw;
  c.pitch = pitch;
  if (role == "runner") {
    c.yaw = PI / 2.0f;
    c.pitch = 0.0f;
    c.move = Vec2(std::fmod(mt, 1.6) < 0.8 ? 1.0f : -1.0f, 0.0f);
    return c;
  }
  if (foe) {
    const Vec3 d = foe->delta;
    c.yaw = std::atan2(-d.x, -d.z);
    c.pitch = std::clamp(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), -ActorCommands::PITCH_LIMIT,
                         ActorCommands::PITCH_LIMIT);
  }
  if (role == "shooter") {
    c.ads = true;
    c.fire = foe.has_value() && aim_blend > 0.95f && std::fmod(mt, 0.2) < 0.05;
    return c;
  }
  const double in5 = std::fmod(mt, 5.0);
  c.move = Vec2(static_cast<float>(std::sin(0.9 * mt)), in5 < 3.5 ? 1.0f : -0.3f);
  c.sprint = in5 < 2.0;
  // Counts sixtieths of a second: mt 5.0 gives n = 300, and 300 % 600 == 300 throws a grenade.
  const int64_t n = static_cast<int64_t>(std::floor(60.0 * mt));
  c.jump = n % 170 == 0;
  c.stance_tap = n % 230 == 100;
  c.grenade = n % 600 == 300;
  c.fire = foe.has_value() && foe->dist < 40.0f;
  return c;
}

int open_yaw_index(std::span<const float> free_dist) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(free_dist.size()); ++i)
    if (free_dist[static_cast<size_t>(i)] > free_dist[static_cast<size_t>(best)]) best = i;
  return best;
}

}  // namespace quorl
