// Plain records of an actor. ActorState is the movement state that a client
// rewinds to the server's values and replays its own frames from: saving and
// restoring it is an assignment (Actor::save_state / restore_state), and the
// private snapshot record carries exactly these fields. CarriedWeapon is one
// weapon an actor carries.
#pragma once

#include "core/config/g.h"
#include "core/config/weapon_data.h"
#include "engine/math/math.h"

#include <string>

namespace quorl {

struct ActorState {
  Vec3 pos{0.0f};  // feet point
  Vec3 vel{0.0f};
  G::Stance stance = G::Stance::STAND;
  bool grounded = true;      // on the floor after the last movement step
  bool was_on_floor = true;  // the same at the end of the step before
  bool sprinting = false;
  float stamina = 7.0f;      // seconds of sprint left
  float slide_t = 0.0f;      // seconds of slide left
  Vec3 slide_dir{0.0f, 0.0f, -1.0f};  // horizontal unit direction
  float slide_cd = 0.0f;     // seconds until a new slide may start
  bool diving = false;
  float dive_recover = 0.0f;
  float vault_t = -1.0f;     // seconds into a vault or mantle, -1 while none runs
  float vault_dur = 0.4f;
  Vec3 vault_from{0.0f};
  Vec3 vault_to{0.0f};
  bool vault_mantle = false;
  float vault_top = 0.0f;    // height of the climbed top

  bool operator==(const ActorState&) const = default;
};

struct CarriedWeapon {
  std::string id;                   // kept as given, even when it is no weapon id
  const WeaponData* d = nullptr;    // G::wdata(id); never null once made
  int mag = 0;
  int reserve = 0;
};

}  // namespace quorl
