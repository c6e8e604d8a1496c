// CharacterBody: a kinematic body of one upright convex shape (a capsule or a
// sphere) that moves by sliding along what it meets. Actors own one each and
// call move_and_slide once per fixed step.
//
// The shape stands on the feet point, which is the node's origin: its centre
// lies half its height above it, along +y. The body keeps `safe_margin` of
// clearance from everything it touches (it rests that far above a floor).
//
// The body finds its collision world through the nearest World3D
// (PhysicsWorld::of); without one it moves freely. A move depends only on the
// body's state, its inputs and the bodies in that world, so equal starts and
// equal inputs give bit-equal results (prediction replays rely on it).
#pragma once

#include "engine/physics/convex_shape.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/node3d.h"

#include <memory>

namespace quorl {

class PhysicsWorld;

class CharacterBody : public Node3D {
 public:
  explicit CharacterBody(std::string name = "CharacterBody");
  ~CharacterBody() override;

  static constexpr Vec3 UP{0.0f, 1.0f, 0.0f};

  // set-up
  // Swaps the shape; the feet point stays, so the centre moves with the
  // shape's height. Boxes are accepted too (upright, unturned).
  void set_shape(const ConvexShape& shape);
  const ConvexShape& shape() const { return _shape; }
  // The layers this body is found on by others (0: by nobody, the default)
  // and the layers it collides with.
  void set_collision_layer(uint32_t layer);
  uint32_t collision_layer() const { return _layer; }
  void set_collision_mask(uint32_t mask);
  uint32_t collision_mask() const { return _mask; }
  void set_max_slides(int n) { _max_slides = n < 1 ? 1 : (n > 16 ? 16 : n); }
  int max_slides() const { return _max_slides; }
  // Steepest slope, in radians from level, that counts as floor.
  void set_floor_max_angle(float radians);
  float floor_max_angle() const { return _floor_max_angle; }
  // How far down the body follows a floor it stood on (steps, slopes).
  void set_floor_snap_length(float metres);
  float floor_snap_length() const { return _snap; }
  void set_safe_margin(float metres);
  float safe_margin() const { return _margin; }
  // Standing still on a slope does not slide the body down it.
  void set_floor_stop_on_slope(bool on) { _stop_on_slope = on; }
  // A floating body (fliers) meets no floor: every surface is slid along
  // like a wall, and it never snaps down.
  void set_floating(bool on);
  bool floating() const { return _floating; }

  // per step
  // Moves by velocity * dt, sliding along walls, floors and ceilings, up to
  // max_slides times; then, when it stood on a floor before the move and is
  // not moving up, follows the floor down by up to the snap length. Returns
  // the velocity corrected by what it met (also velocity()): walls and
  // ceilings take away what runs into them, a floor takes away the downward
  // part only (walking up a slope gives no upward speed). A non-finite
  // velocity counts as zero and a non-finite or negative dt as no time.
  Vec3 move_and_slide(const Vec3& velocity, float dt);
  const Vec3& velocity() const { return _velocity; }
  void set_velocity(const Vec3& v) { _velocity = is_finite(v) ? v : Vec3(0.0f); }
  // After a teleport: whether the next move counts the body as standing on a
  // floor (it snaps down to one then).
  void set_on_floor(bool on);

  // results of the last move
  bool is_on_floor() const { return _on_floor; }
  bool is_on_wall() const { return _on_wall; }
  bool is_on_ceiling() const { return _on_ceiling; }
  Vec3 floor_normal() const { return _floor_normal; }  // zero when not on a floor
  Vec3 wall_normal() const { return _wall_normal; }    // zero when not on a wall
  Vec3 last_motion() const { return _last_motion; }    // how far the move took the body
  int slide_count() const { return _slides; }          // collisions met in the last move

  // queries
  // The shape's placement for feet at `feet` (the current feet when omitted).
  Transform shape_transform(const Vec3& feet) const;
  Transform shape_transform() const { return shape_transform(global_position()); }
  // The body's own entry in its world (NO_BODY before its first move or
  // outside a world), for excluding it from queries.
  BodyId body_id() const { return _body; }
  // The world this body collides with, or nullptr.
  PhysicsWorld* physics() const;

 protected:
  void _exit_tree() override;

 private:
  struct Contact;
  enum class Surface { FLOOR, WALL, CEILING };

  Surface _classify(const Vec3& n) const;
  PhysicsWorld* _sync_world();
  void _drop_body();
  void _update_body(const Vec3& feet);
  Vec3 _recover(PhysicsWorld& pw, Vec3 feet);
  Vec3 _recover_uncached(PhysicsWorld& pw, Vec3 feet) const;
  SweepResult _sweep(PhysicsWorld& pw, const Vec3& feet, const Vec3& motion);
  bool _memo_current(const PhysicsWorld& pw) const;
  Vec3 _snap_down(PhysicsWorld& pw, Vec3 feet);
  Vec3 _centre_offset() const { return UP * (0.5f * _shape.height()); }

  ConvexShape _shape = ConvexShape::capsule(0.4f, 1.8f);
  ConvexShape _swept;  // _shape grown by the safe margin
  uint32_t _layer = 0;
  uint32_t _mask = 1;
  int _max_slides = 4;
  float _floor_max_angle = deg_to_rad(45.0f);
  float _floor_cos = 0.0f;
  float _snap = 0.1f;
  float _margin = 0.02f;
  bool _stop_on_slope = true;
  bool _floating = false;

  Vec3 _velocity{0.0f};
  bool _on_floor = false;
  bool _on_wall = false;
  bool _on_ceiling = false;
  Vec3 _floor_normal{0.0f};
  Vec3 _wall_normal{0.0f};
  Vec3 _last_motion{0.0f};
  int _slides = 0;

  std::weak_ptr<PhysicsWorld> _world;
  BodyId _body = NO_BODY;
  // Where _update_body last put the body's shape: a body at rest is not
  // placed again.
  BodyId _placed_body = NO_BODY;
  Vec3 _placed_centre{0.0f};

  // The last recovery and the last sweep, with what they were asked: a body
  // at rest asks the same again each step, and while the world's bodies on
  // its mask stand still the answer is the same to the bit.
  struct Memo {
    const PhysicsWorld* world = nullptr;
    uint64_t revision = 0;
    BodyId body = NO_BODY;
    bool recover_valid = false;
    Vec3 recover_from{0.0f}, recover_to{0.0f};
    bool sweep_valid = false;
    Vec3 sweep_feet{0.0f}, sweep_motion{0.0f};
    SweepResult sweep;
  };
  Memo _memo;
  void _forget() { _memo.recover_valid = _memo.sweep_valid = false; }
};

}  // namespace quorl
