// ActorHost: what an actor asks of the match it belongs to. Match implements
// it; an actor resolves its host through the node it was set up with, so a
// test can drive actors with a small fake host instead of a whole match.
#pragma once

#include "engine/math/math.h"

#include <string>
#include <vector>

namespace quorl {

class Actor;
struct WeaponData;

class ActorHost {
 public:
  // DamageSource of hard landings and of the fall below the world.
  static constexpr int W_WORLD = 254;

  virtual ~ActorHost() = default;

  // rules and role
  // Role "off" or "server": this process decides damage and rescues.
  virtual bool host_authority() const = 0;
  // Role "server": actors play no sound and show no effect.
  virtual bool host_server_role() const = 0;
  virtual bool host_gun_game() const = 0;  // mode "gun"
  virtual bool host_teams() const = 0;
  virtual double host_now() const = 0;     // the match clock
  // Footstep sound of the exploration mode's current level.
  virtual std::string host_step_snd() const { return "step"; }

  // calls of the movement step (authoritative match only)
  // `attacker` may be null; `zone` 0 head, 1 body, 2 legs; `wi` a DamageSource.
  virtual void apply_damage(Actor& victim, Actor* attacker, float dmg, int zone, int wi, const Vec3& from) = 0;
  // The actor fell below the world: lethal W_WORLD damage.
  virtual void rescue(Actor& a) = 0;

  // calls of the weapon step (every role; on a client they give feedback
  // only and deal no damage). The defaults hit nothing and do nothing.
  // One pellet of a shot from `origin` along the unit vector `dir`: resolves
  // it (world ray of RAY_LEN m, rewound enemies, sentry turrets) and returns
  // where it ends. `wi` is the shooter's weapon index (Actor::widx_global,
  // -1 for an id outside the table).
  static constexpr float RAY_LEN = 300.0f;
  virtual Vec3 hitscan(Actor& /*shooter*/, const Vec3& origin, const Vec3& dir, const WeaponData& /*d*/, int /*wi*/) {
    return origin + dir * RAY_LEN;
  }
  // Once per shot, after all its pellets, with their end points in pellet
  // order (tracers, shot sound, casing; on a server the fire message).
  virtual void on_actor_fired(Actor& /*shooter*/, const std::vector<Vec3>& /*ends*/) {}
  // A knife swing of `a` starts.
  virtual void melee(Actor& /*a*/) {}
  // `a` throws a frag grenade from `origin` with `velocity` (m/s); the
  // actor has already spent the grenade and started its cooldown.
  virtual void throw_grenade(Actor& /*a*/, const Vec3& /*origin*/, const Vec3& /*velocity*/) {}
  // `a` asks for a scorestreak; the host picks the highest ready one.
  virtual void use_streak(Actor& /*a*/) {}
};

}  // namespace quorl
