// EquipmentModels: the drawn pieces of match equipment (a frag grenade, an
// ammunition box, a sentry turret), made from plain boxes and primitives with
// the gun models' shared materials. CPU mesh data only; static functions.
//
// Origins: a grenade's is its centre; a box's and a turret's is their ground
// point. A turret carries the child "Head" 0.7 m up, facing -z, which the
// match turns.
#pragma once

#include "core/match/match_hooks.h"
#include "engine/math/math.h"
#include "engine/scene/node3d.h"

#include <memory>

namespace quorl {

class Match;

class EquipmentModels {
 public:
  static std::unique_ptr<Node3D> grenade();
  static std::unique_ptr<Node3D> ammo_box();
  // `colour` is the owner's colour, shown on the head's lamp.
  static std::unique_ptr<Node3D> turret(const Vec3& colour);

  // The match's make_equipment hook: the model of `kind`, or nothing for a
  // match in the server role.
  static std::unique_ptr<Node3D> make(const Match& match, MatchHooks::Equipment kind, const Vec3& colour);

  static constexpr float HEAD_HEIGHT = 0.7f;
};

}  // namespace quorl
