#include "engine/physics/character_body.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cstring>

namespace quorl {

namespace {

constexpr int MAX_PLANES = 16;
constexpr int RECOVER_ITERATIONS = 4;
// Slopes a hair steeper than the limit still count as floor, so a floor of
// exactly the limit is not lost to rounding.
constexpr float FLOOR_ANGLE_SLACK = 0.01f;
constexpr float SAME_PLANE = 0.999f;
// A slid motion leaves its surface by this much, so the next sweep does not
// stop on the same contact again.
constexpr float NUDGE = 1e-5f;

bool same_bits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// Removes from v what runs into the plane n; when that drives it into an
// earlier plane, keeps to the crease of the two, and stops in a corner of three.
// Earlier planes almost equal to n are the same surface met again.
Vec3 clip(const Vec3& v, const Vec3& n, const Vec3* planes, int count) {
  float into = glm::dot(v, n);
  Vec3 r = into < 0.0f ? v - n * into : v;
  for (int i = 0; i < count; ++i) {
    if (glm::dot(planes[i], n) > SAME_PLANE || glm::dot(r, planes[i]) >= -1e-6f) continue;
    Vec3 crease = safe_normalized(glm::cross(planes[i], n));
    if (crease == Vec3(0.0f)) return Vec3(0.0f);  // facing planes: pinned
    r = crease * glm::dot(v, crease);
    for (int j = 0; j < count; ++j)
      if (j != i && glm::dot(planes[j], n) <= SAME_PLANE && glm::dot(r, planes[j]) < -1e-6f) return Vec3(0.0f);
    return r;
  }
  return r;
}

}  // namespace

CharacterBody::CharacterBody(std::string name) : Node3D(std::move(name)) {
  set_floor_max_angle(_floor_max_angle);
  _swept = _shape.grown(_margin);
}

CharacterBody::~CharacterBody() { _drop_body(); }

void CharacterBody::_exit_tree() { _drop_body(); }

void CharacterBody::set_shape(const ConvexShape& shape) {
  if (!shape.valid()) return;
  _shape = shape;
  _swept = _shape.grown(_margin);
  _forget();
  if (auto w = _world.lock(); w && _body != NO_BODY) w->set_body_shape(_body, _shape);
  _update_body(global_position());
}

void CharacterBody::set_collision_layer(uint32_t layer) {
  _layer = layer;
  if (auto w = _world.lock(); w && _body != NO_BODY) w->set_body_layer(_body, layer);
}

void CharacterBody::set_collision_mask(uint32_t mask) {
  _mask = mask;
  _forget();
}

void CharacterBody::set_floor_max_angle(float radians) {
  if (!std::isfinite(radians)) return;
  _floor_max_angle = clampf(radians, 0.0f, PI);
  _floor_cos = std::cos(std::min(_floor_max_angle + FLOOR_ANGLE_SLACK, PI));
}

void CharacterBody::set_floor_snap_length(float metres) {
  if (std::isfinite(metres)) _snap = std::max(0.0f, metres);
}

void CharacterBody::set_safe_margin(float metres) {
  if (!std::isfinite(metres) || metres < 0.0f) return;
  _margin = metres;
  _swept = _shape.grown(_margin);
  _forget();
}

void CharacterBody::set_floating(bool on) {
  _floating = on;
  if (on) set_on_floor(false);
}

void CharacterBody::set_on_floor(bool on) {
  on = on && !_floating;
  _on_floor = on;
  _floor_normal = on ? UP : Vec3(0.0f);
}

Transform CharacterBody::shape_transform(const Vec3& feet) const { return Transform(feet + _centre_offset()); }

PhysicsWorld* CharacterBody::physics() const { return PhysicsWorld::find(world()); }

CharacterBody::Surface CharacterBody::_classify(const Vec3& n) const {
  if (_floating) return Surface::WALL;
  float up = glm::dot(n, UP);
  if (up >= _floor_cos) return Surface::FLOOR;
  if (-up >= _floor_cos) return Surface::CEILING;
  return Surface::WALL;
}

PhysicsWorld* CharacterBody::_sync_world() {
  World3D* w = world();
  PhysicsWorld* pw = w ? &PhysicsWorld::of(*w) : nullptr;
  if (_world.lock().get() != pw) {
    _drop_body();
    if (pw) _world = pw->weak_from_this();
  }
  return pw;
}

void CharacterBody::_drop_body() {
  if (auto w = _world.lock(); w && _body != NO_BODY) w->remove_body(_body);
  _body = NO_BODY;
  _placed_body = NO_BODY;
  _world.reset();
  _forget();
}

void CharacterBody::_update_body(const Vec3& feet) {
  auto w = _world.lock();
  if (!w || !is_finite(feet)) return;
  const Transform at = shape_transform(feet);
  if (_body != NO_BODY && _body == _placed_body && same_bits(at.origin, _placed_centre) && w->has_body(_body)) return;
  if (_body != NO_BODY && w->has_body(_body)) {
    if (!w->set_body_transform(_body, at)) return;
  } else {
    _body = w->add_convex(_shape, at, _layer, id());
    if (_body == NO_BODY) return;
  }
  _placed_body = _body;
  _placed_centre = at.origin;
}

bool CharacterBody::_memo_current(const PhysicsWorld& pw) const {
  return _memo.world == &pw && _memo.body == _body && _memo.revision == pw.revision(_mask);
}

Vec3 CharacterBody::_recover(PhysicsWorld& pw, Vec3 feet) {
  if (!_memo_current(pw)) {
    _forget();
    _memo.world = &pw;
    _memo.body = _body;
    _memo.revision = pw.revision(_mask);
  }
  if (_memo.recover_valid && same_bits(_memo.recover_from, feet)) return _memo.recover_to;
  const Vec3 to = _recover_uncached(pw, feet);
  _memo.recover_valid = true;
  _memo.recover_from = feet;
  _memo.recover_to = to;
  return to;
}

// Set up by _recover, which every move asks first.
SweepResult CharacterBody::_sweep(PhysicsWorld& pw, const Vec3& feet, const Vec3& motion) {
  if (_memo.sweep_valid && same_bits(_memo.sweep_feet, feet) && same_bits(_memo.sweep_motion, motion))
    return _memo.sweep;
  const BodyId self[] = {_body};
  _memo.sweep = pw.sweep_shape(_swept, shape_transform(feet), feet + _centre_offset() + motion, _mask, self);
  _memo.sweep_valid = true;
  _memo.sweep_feet = feet;
  _memo.sweep_motion = motion;
  return _memo.sweep;
}

// Pushes the grown shape out of whatever it sinks into (rounding, bodies
// that moved into it), deepest contact first.
Vec3 CharacterBody::_recover_uncached(PhysicsWorld& pw, Vec3 feet) const {
  const BodyId self[] = {_body};
  for (int it = 0; it < RECOVER_ITERATIONS; ++it) {
    auto contacts = pw.intersect_shape(_swept, shape_transform(feet), _mask, self, 8);
    if (contacts.empty()) break;
    Vec3 push(0.0f);
    for (const ShapeContact& c : contacts) {
      float left = c.depth - glm::dot(push, c.normal);
      if (left > 0.0f) push += c.normal * left;
    }
    if (!is_finite(push) || push == Vec3(0.0f)) break;
    feet += push;
  }
  return feet;
}

// Follows the floor down by up to the snap length. The round bottom of the
// shape may meet a step's edge first: it then rolls off the edge, and the
// snap counts only when it ends on a floor.
Vec3 CharacterBody::_snap_down(PhysicsWorld& pw, Vec3 feet) {
  Vec3 at = feet;
  Vec3 motion = -UP * _snap;
  Vec3 planes[MAX_PLANES];
  int nplanes = 0;
  for (int i = 0; i < _max_slides; ++i) {
    if (!(glm::dot(motion, motion) > 1e-12f)) break;
    SweepResult r = _sweep(pw, at, motion);
    if (!r.hit) break;
    at += motion * r.fraction;
    if (_classify(r.normal) == Surface::FLOOR) {
      _on_floor = true;
      _floor_normal = r.normal;
      return at;
    }
    motion = clip(motion * (1.0f - r.fraction), r.normal, planes, nplanes);
    if (nplanes < MAX_PLANES) planes[nplanes++] = r.normal;
  }
  return feet;
}

Vec3 CharacterBody::move_and_slide(const Vec3& velocity, float dt) {
  Vec3 vel = is_finite(velocity) ? velocity : Vec3(0.0f);
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  const bool was_on_floor = _on_floor;
  _on_floor = _on_wall = _on_ceiling = false;
  _floor_normal = _wall_normal = Vec3(0.0f);
  _last_motion = Vec3(0.0f);
  _slides = 0;

  const Vec3 start = global_position();
  if (!is_finite(start)) {
    _velocity = vel;
    return vel;
  }
  PhysicsWorld* pw = _sync_world();
  Vec3 feet = start;
  if (!pw || !_swept.valid()) {
    feet = start + vel * dt;
  } else {
    _update_body(start);
    feet = _recover(*pw, start);
    Vec3 motion = vel * dt;
    Vec3 planes[MAX_PLANES];  // every surface met, for the motion
    Vec3 walls[MAX_PLANES];   // walls and ceilings, for the velocity
    int nplanes = 0, nwalls = 0;
    for (int i = 0; i < _max_slides; ++i) {
      if (!(glm::dot(motion, motion) > 1e-12f)) break;
      SweepResult r = _sweep(*pw, feet, motion);
      if (!r.hit) {
        feet += motion;
        break;
      }
      feet += motion * r.fraction;
      ++_slides;
      const Vec3 n = r.normal;
      const Vec3 rest = motion * (1.0f - r.fraction);
      Vec3 slide_n = n;
      Surface s = _classify(n);
      if (s == Surface::FLOOR) {
        _on_floor = true;
        _floor_normal = n;
        float down = glm::dot(vel, UP);
        if (_stop_on_slope) {
          Vec3 across = vel - UP * down;
          if (down < 0.0f && glm::length(across) <= 0.01f * glm::length(vel)) {
            // straight down onto a floor: stay put instead of creeping down the slope
            vel = across;
            break;
          }
        }
        // a floor stops the fall but keeps the walk: the motion follows the
        // slope, the velocity only loses its downward part (no hop at the top)
        if (down < 0.0f) vel -= UP * down;
      } else {
        if (s == Surface::CEILING) {
          _on_ceiling = true;
        } else {
          _on_wall = true;
          _wall_normal = n;
          // a steep slope must not lift the body: slide as on an upright wall
          float into = glm::dot(rest, n);
          Vec3 slid = into < 0.0f ? rest - n * into : rest;
          if (!_floating && glm::dot(slid, UP) > std::max(glm::dot(rest, UP), 0.0f) + 1e-7f) {
            Vec3 level = safe_normalized(n - UP * glm::dot(n, UP));
            if (level != Vec3(0.0f)) slide_n = level;
          }
        }
        vel = clip(vel, slide_n, walls, nwalls);
        if (nwalls < MAX_PLANES) walls[nwalls++] = slide_n;
      }
      motion = clip(rest, slide_n, planes, nplanes);
      if (motion != Vec3(0.0f)) motion += slide_n * NUDGE;
      if (nplanes < MAX_PLANES) planes[nplanes++] = slide_n;
    }
    if (was_on_floor && !_on_floor && _snap > 0.0f && glm::dot(vel, UP) <= 0.0f) feet = _snap_down(*pw, feet);
  }
  if (!is_finite(feet)) feet = start;
  if (!is_finite(vel)) vel = Vec3(0.0f);
  if (feet != start) set_global_position(feet);
  _last_motion = feet - start;
  _velocity = vel;
  _update_body(feet);
  return vel;
}

}  // namespace quorl
