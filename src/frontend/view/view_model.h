// The first-person gun's pose as a pure function of the actor's state, so
// that tests and benchmarks can drive it without a tree. PlayerView feeds it
// every rendered frame and eases the gun toward the result.
#pragma once

#include "engine/math/math.h"

namespace quorl {

class Actor;

struct ViewModelInput {
  float aim = 0.0f;  // the actor's aim-down-sights amount
  bool pistol = false;
  float sight_y = 0.0f;
  bool on_floor = true;
  bool sliding = false;
  float anim_speed = 0.0f;  // smoothed speed that drives the bob phase
  float speed = 0.0f;       // horizontal speed now
  Vec2 sway{0.0f};
  float kick = 0.0f;
  float sprint = 0.0f;
  bool reloading = false;
  float reload_left = 0.0f;
  float reload_total = 1.0f;
  float switch_left = 0.0f;
  bool lowered = false;      // vaulting or diving
  float actor_melee = 0.0f;  // the actor's swing timer
  float view_melee = 0.0f;   // the view's own swing timer
  float land_kick = 0.0f;
};

struct ViewModelPose {
  Vec3 pos{0.0f};
  Vec3 rot{0.0f};        // Euler angles
  float mag_drop = 0.0f;  // metres below the magazine's rest point
};

class ViewModel {
 public:
  // Where a new gun starts before it eases into its pose.
  static constexpr Vec3 ENTRY{0.2f, -0.6f, -0.4f};
  static constexpr float SCOPE_HIDE = 0.92f;

  // The pose for one frame; `bob_t` is the view's bob phase, advanced here.
  static ViewModelPose pose(const ViewModelInput& in, float dt, float& bob_t);
  // The reload's arc and magazine fraction for progress p (0..1 of the reload).
  static float reload_arc(float p);
  static float mag_out(float p);
  // The actor's state as the pose reads it.
  static ViewModelInput input_of(const Actor& a, bool pistol, float sight_y);
  // Eases `cur` toward `want` by the pose's rates for a frame of `dt`.
  static void ease(Vec3& cur_pos, Vec3& cur_rot, const ViewModelPose& want, float dt);
};

}  // namespace quorl
