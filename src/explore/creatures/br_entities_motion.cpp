// The step: each creature's update in order, its motion and facing, the
// relight, the threat it adds and its contact with the lead.
#include "core/actor/actor.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "engine/physics/character_body.h"
#include "explore/creatures/br_ent_math.h"
#include "explore/creatures/br_entities.h"
#include "explore/creatures/br_model.h"
#include "explore/driver/backrooms.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr float BASE_Y = float(Backrooms::BASE_Y);
// Seconds between two moves of a clay-look creature, which gives twelve moves a second.
constexpr float STOP_MOTION = 1.0f / 12.0f;

using br_ent::hdist;
using br_ent::passes;

// Eases the rig's yaw toward `to` along the shorter way round.
void ease_yaw(Node3D* rig, float to, float k) {
  if (!rig) return;
  const float from = rig->rotation().y;
  rig->set_rotation(Vec3(0.0f, from + wrap_angle(to - from) * k, 0.0f));
}

}  // namespace

// For the FACELING and CLAY behaviours the table's flag is not read: the first depends on the
// creature's state, the second on the level's night.
bool BrEntities::hostile(const BrCreature& e) const {
  if (e.spec->ai == BrAi::FACELING) return e.state == 1;
  if (e.spec->ai == BrAi::CLAY) return br->night;
  return e.spec->hostile;
}

void BrEntities::tick(double delta, const Actor& lead) { tick(delta, BrLead::of(lead)); }

void BrEntities::tick(double delta, const BrLead& lead) {
  const float dt = float(delta);
  // While frozen, figures keep moving on the spot and stay lit, but nothing spawns, travels or
  // touches the lead, and _threat keeps its last value.
  if (frozen) {
    for (auto& e : list) {
      br_animate(*e, dt, 1.0f);
      if (e->node) br_set_amb(*e, br->light_at(e->node->global_position()));
    }
    return;
  }
  _spawning(dt, lead);
  _threat = 0.0f;
  // _update can erase from the list, which would break a loop over it. The pass therefore walks a
  // copy of the pointers, and the check below compares each one with the list before it is
  // dereferenced.
  std::vector<BrCreature*> order;
  order.reserve(list.size());
  for (auto& e : list) order.push_back(e.get());
  for (BrCreature* e : order) {
    // an earlier update may have removed it
    if (std::none_of(list.begin(), list.end(), [&](const auto& p) { return p.get() == e; })) continue;
    _update(*e, dt, lead);
    // Once a fade target is set, the remaining creatures and the horde are skipped for this tick.
    if (!br->_fade_to.empty()) return;
  }
  if (br->L.chase) _horde_step(dt);
}

bool BrEntities::_update(BrCreature& e, float delta, const BrLead& lead) {
  const Vec3 p = e.node ? e.node->global_position() : Vec3(0.0f);
  if (!e.node || hdist(p, lead.feet) > 75.0f || p.y < BASE_Y - 40.0f) {
    // remove destroys e, so nothing may touch it after this call.
    remove(e);
    return false;
  }
  e.t += delta;
  e.life += delta;
  _sight(e, delta, lead);
  Vec3 want(0.0f);
  bool face = false;
  if (!_behave(e, delta, lead, want, face)) return false;
  _motion(e, delta, want, face, lead);
  _contact(e, delta, lead);
  return true;
}

void BrEntities::_motion(BrCreature& e, float delta, const Vec3& want, bool face, const BrLead& lead) {
  CharacterBody* b = e.node.get();
  const BrLook& look = e.spec->look;
  Vec3 vel = b->velocity();
  if (look.fly) {
    vel = lerp(vel, want, std::min(1.0f, 3.0f * delta));
  } else {
    vel.x = want.x;
    vel.z = want.z;
    // On the floor a steady -2 keeps the body pressed down so that floor contact holds; in the air
    // the fall gains 22 m/s each second.
    vel.y = b->is_on_floor() ? -2.0f : vel.y - 22.0f * delta;
  }
  auto move = [&](const Vec3& v) {
    const BrWorld::Move m = _wq->slide(e, v, delta);
    b->set_velocity(m.vel);
    b->set_on_floor(m.floor);
    if (m.wall) e.wt = 0.0f;  // a wall ends the wander's choice
  };
  if (e.spec->ai == BrAi::GRAB) {
    b->set_velocity(Vec3(0.0f));
  } else if (look.clay) {
    b->set_velocity(vel);
    e.step_t += delta;
    // Time is saved up and spent in one move. At 60 steps a second the fifth step reaches 1/12 s,
    // k is 5, and the horizontal speed is multiplied by 5 to cover the distance of all five steps.
    // The small tolerance keeps rounding from delaying the move to a sixth step.
    if (e.step_t >= STOP_MOTION - 1e-6f) {
      const float k = delta > 0.0f ? e.step_t / delta : 0.0f;
      move(Vec3(vel.x * k, vel.y, vel.z * k));
      e.step_t = 0.0f;
    }
  } else {
    move(vel);
  }

  const Vec3 v = b->velocity();
  const float hv = std::hypot(v.x, v.z);
  const Vec3 p = b->global_position();
  if (face) {
    // Yaw 0 looks along -z, hence both negated arguments: a lead straight ahead on -z gives
    // atan2(0, positive) = 0.
    ease_yaw(e.rig.get(), std::atan2(-(lead.feet.x - p.x), -(lead.feet.z - p.z)), std::min(1.0f, 6.0f * delta));
  } else if (hv >= 0.1f) {
    ease_yaw(e.rig.get(), std::atan2(-v.x, -v.z), std::min(1.0f, 8.0f * delta));
  }
  br_animate(e, delta, hv);

  e.amb_t -= delta;
  if (e.amb_t <= 0.0f) {
    e.amb_t = 0.3f;
    br_set_amb(e, br->light_at(p));
  }
}

void BrEntities::_contact(BrCreature& e, float delta, const BrLead& lead) {
  if (!hostile(e)) return;
  const Vec3 p = e.node->global_position();
  const float d = hdist(p, lead.feet);
  // The threat is the strongest single one, not a sum, and counts only creatures that see the
  // lead. At 8 m it is 0.5, from 16 m on it is 0. tick clears it before the pass.
  if (e.see) _threat = std::max(_threat, std::clamp(1.0f - d / 16.0f, 0.0f, 1.0f));
  const BrKind& k = *e.spec;
  // Fliers never make contact. The height limit keeps a creature on another storey from reaching a
  // lead directly above or below it.
  if (k.look.fly || d >= (k.ai == BrAi::GRAB ? 1.6f : 1.05f) || std::abs(p.y - lead.feet.y) >= 2.2f) return;
  // Damage takes precedence over a catch: a kind with dmg wears the lead down over time, and its
  // msg is not read here.
  if (k.dmg > 0.0f) {
    br->hurt(delta * k.dmg, e.type == "rat" ? "the rats got to you" : "the wretch pulled you down");
    if (passes(2.0f * e.t, 2.0f * delta, 1.0f)) {
      SoundService::play_flat("hurt", -6.0f);
      G::haptic(60, 0.8f);
    }
  } else if (!k.msg.empty()) {
    SoundService::play_flat("hurt", 0.0f, 0.8f);
    br->caught(std::string(k.msg));
  }
}

}  // namespace quorl
