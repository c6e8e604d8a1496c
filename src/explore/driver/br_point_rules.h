// What an interaction point says and where a random exit leads: pure rules
// the driver's prompt and use read, kept apart so they can be checked alone.
#pragma once

#include "engine/math/math.h"
#include "explore/levels/br_exit_def.h"

#include <array>
#include <string>

namespace quorl::br_pts {

inline constexpr const char* NO_POWER = "NO POWER: START A GENERATOR FIRST";

// The level a "rand" exit leads to for the hash h of its position.
std::string rand_band(double h);
// The same for an exit at p.
std::string rand_target(const Vec3& p);
// The key under which a used point is remembered: its position doubled and
// rounded per axis.
std::array<int, 3> used_key(const Vec3& p);
// The prompt of a point found in reach.
std::string prompt_of(const BrExitDef& def, bool used, double power_t);
// Whether using this act spends the point for the rest of the level's visit.
bool is_supply(const std::string& act);
// The restocking fridge's text by time on the level.
std::string fridge_text(double t_level);

}  // namespace quorl::br_pts
