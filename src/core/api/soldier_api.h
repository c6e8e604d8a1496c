// SoldierApi: what an actor needs of its third-person soldier (the models
// layer's HumanModel, a Node child of the actor). Core cannot build one, so
// the actor asks Actor::soldier_factory, which the program fills in; without
// a factory, and always in the server role, an actor has no model.
#pragma once

#include "core/config/g.h"
#include "engine/math/math.h"

#include <string_view>

namespace quorl {

class SoldierApi {
 public:
  virtual ~SoldierApi() = default;

  // set-up
  virtual void setup(int team, bool teams, const Vec3& color) = 0;
  virtual void set_layers(uint32_t layers) = 0;  // render layer bits
  virtual void set_gun(std::string_view wid) = 0;

  // per step
  virtual void animate(float dt, G::Stance stance, float speed, float pitch, bool sprinting, bool sliding,
                       bool on_floor) = 0;
  // Turns the soldier to face `yaw` about the vertical axis.
  virtual void set_yaw(float yaw) = 0;
  virtual void set_shown(bool shown) = 0;
  virtual bool is_shown() const = 0;

  // death
  virtual void start_death() = 0;
  virtual void reset_pose() = 0;

  // queries
  virtual Vec3 muzzle_world() const = 0;
};

}  // namespace quorl
