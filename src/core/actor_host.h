// ActorHost: what an actor asks of the match it belongs to. Match implements
// it; an actor resolves its host through the node it was set up with, so a
// test can drive actors with a small fake host instead of a whole match.
#pragma once

#include "engine/math/math.h"

#include <string>

namespace quorl {

class Actor;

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
};

}  // namespace quorl
