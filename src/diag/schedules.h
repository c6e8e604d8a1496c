// The timetables of the scripted scenarios as pure functions of their clock,
// so the runner and its tests read the same schedule.
#pragma once

#include "engine/math/math.h"

#include <optional>
#include <span>
#include <string>

namespace quorl {

// The fire-rate cycle of one weapon: idle, held for 2 s, a pause in which the
// held count is read and the magazine refilled, then six taps.
struct WeaponPhase {
  bool fire = false;
  bool read_held = false;  // the pause: held count = shots so far, refill, no reload
};
constexpr double WEAPON_CYCLE = 4.6;
WeaponPhase weapon_phase(double mt);

// The network driver's commands for one step.
struct NetFoe {
  Vec3 delta{0.0f};  // foe chest minus own eyes
  float dist = 0.0f;
};
struct NetCommand {
  Vec2 move{0.0f};
  bool fire = false;
  bool ads = false;
  bool sprint = false;
  bool jump = false;
  bool stance_tap = false;
  bool grenade = false;
  float yaw = 0.0f;
  float pitch = 0.0f;
};
// `yaw` and `pitch` are the current aim, kept when there is no foe.
NetCommand netplay_command(const std::string& role, double mt, std::optional<NetFoe> foe, float aim_blend, float yaw,
                           float pitch);

// The ray of 16 with the longest free distance; the first of equal ones.
int open_yaw_index(std::span<const float> free_dist);
constexpr int OPEN_YAW_RAYS = 16;
constexpr float OPEN_YAW_REACH = 60.0f;

}  // namespace quorl
