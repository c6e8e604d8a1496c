// The movement step of Actor: one short function per rule, run in the order
// that _move writes down once.
#include "core/actor/actor.h"

#include "core/api/sound_service.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr Vec3 UP{0.0f, 1.0f, 0.0f};

// forward input, needed for sprinting
constexpr float FWD_Y = 0.5f;
constexpr float FWD_X = 0.75f;
constexpr float BACK_Y = -0.3f;
constexpr float BACK_FACTOR = 0.85f;
// From rest to the standing speed of 5.5 m/s takes about 0.09 s.
constexpr float GROUND_ACCEL = 62.0f;
constexpr float AIR_ACCEL = 14.0f;
constexpr float WISH_MIN = 0.1f;
constexpr float ADS_SPEED = 0.6f;
constexpr float FLEET_SPEED = 1.08f;
constexpr float STAMINA_REFILL = 1.6f;
constexpr float SPRINT_START = 1.0f;
constexpr float SPRINT_KEEP = 0.05f;
constexpr float SPRINT_OUT = 0.2f;
constexpr float SLIDE_END_SPEED = 4.6f;
constexpr float SLIDE_EXTRA_SPEED = 5.0f;
constexpr float SLIDE_STEER = 1.6f;
constexpr float SLIDE_COOLDOWN = 0.3f;
constexpr float SLIDE_FROM_VELOCITY = 0.5f;
constexpr float DIVE_FORWARD = 8.8f;
constexpr float DIVE_UP = 4.3f;
constexpr float DIVE_KEEP = 0.25f;
constexpr float DIVE_RECOVER = 0.35f;
constexpr float DIVE_BRAKE = 30.0f;
constexpr float SWIM_UP = 3.2f;
constexpr float SWIM_SINK = 4.0f;
constexpr float SWIM_MAX_SINK = 1.6f;
constexpr float HARD_LANDING = 6.0f;
constexpr float FALL_DAMAGE_FROM = 17.0f;
constexpr float FALL_DAMAGE_PER = 9.0f;
constexpr float STEP_WALK = 2.2f;
constexpr float STEP_SPRINT = 2.7f;
constexpr float STEP_RANGE = 26.0f;
// Raises the tested capsule slightly, so the floor it stands on does not count as an obstacle.
constexpr float ROOM_LIFT = 0.03f;

// vault and mantle probes
constexpr float WALL_LOW = 0.35f;
constexpr float WALL_HIGH = 0.95f;
constexpr float WALL_REACH = 1.05f;
constexpr float STEEP_MAX_UP = 0.5f;
constexpr float PROBE_BEYOND = 0.18f;
constexpr float REACH_EXTRA = 0.45f;
constexpr float CLEAR_FIRST = 0.5f;
constexpr float CLEAR_STEP = 0.14f;
// Probes run from 0.5 to 0.5 + 12 * 0.14 = 2.18 m, just past CLIMB_MAX.
constexpr int CLEAR_COUNT = 13;
constexpr float TOP_ABOVE = 0.02f;
constexpr float TOP_LOWEST = 0.2f;
constexpr float CLIMB_MIN = 0.4f;
constexpr float CLIMB_MAX = 2.1f;
constexpr float LANE_ABOVE = 0.45f;
constexpr float VAULT_OVER_MAX = 1.12f;
constexpr std::array<float, 3> VAULT_DISTANCES{1.15f, 1.55f, 1.95f};
constexpr float VAULT_GROUND_BELOW = 1.5f;
constexpr float VAULT_DROP_MIN = 0.3f;
constexpr float MANTLE_BEYOND_PROBE = 0.3f;
constexpr float VAULT_BASE_DUR = 0.3f;
constexpr float VAULT_DUR_PER_M = 0.2f;
constexpr float MANTLE_HUMP = 0.12f;
constexpr float VAULT_ARC_ABOVE = 0.3f;
constexpr float VAULT_EXIT_SPEED = 3.2f;

Vec3 horizontal(const Vec3& v) { return {v.x, 0.0f, v.z}; }

float clean(float v) { return std::isfinite(v) ? v : 0.0f; }

// Moves `from` toward `to` by at most `step` (length of the change).
Vec3 move_toward(const Vec3& from, const Vec3& to, float step) {
  Vec3 d = to - from;
  float l = glm::length(d);
  // The negated test also catches a NaN length, and returning `to` avoids both overshoot and
  // division by zero. Going from speed 2.2 toward 0 with a step of 0.5 gives 1.7.
  if (!(l > step) || l <= 0.0f) return to;
  return from + d * (step / l);
}

}  // namespace

// The movement step. Being on the floor means `grounded` as the previous
// step left it, throughout.
void Actor::_move(float dt) {
  _blocked = false;
  _clean_commands();
  pos = feet();
  slide_cd = std::max(0.0f, slide_cd - dt);
  // A running vault replaces the rest of the step: no stance change, gravity or sweep applies
  // until it ends.
  if (vault_t >= 0.0f) {
    _vault_step(dt);
    _blocked = true;
    return;
  }
  dive_recover = std::max(0.0f, dive_recover - dt);
  const bool on_floor = grounded;
  // A diagonal of (0.7, 0.7) still counts as forward; (0.8, 0.6) is too far sideways.
  const bool fwd = c_move.y > FWD_Y && std::fabs(c_move.x) < FWD_X;

  if (c_stance_tap) _stance_tap(on_floor);
  if (c_stance_hold) _stance_hold(on_floor);
  const bool jump_used = _swim_up();
  if (c_jump && !jump_used && !diving && _jump(on_floor)) {
    _blocked = true;  // a vault or mantle has just started
    return;
  }
  _sprint(fwd, on_floor);
  _stamina(dt);

  const Vec3 wish = _wish_dir();
  const Vec3 hv = _horizontal(dt, wish, _wish_speed(), fwd, on_floor);
  vel.x = hv.x;
  vel.z = hv.z;
  _vertical(dt);

  // Taken before the sweep, because contact with the floor removes the falling speed that _land
  // needs.
  const float pre_vy = vel.y;
  // The body's own contact flag is set from the state, so a replayed step starts from the restored
  // contact and not from a later one.
  set_on_floor(grounded);
  vel = move_and_slide(vel, dt);
  pos = feet();
  grounded = is_on_floor();

  // A replay repeats the motion but must not repeat sounds, damage or rescue. was_on_floor still
  // advances, or the next live step could report a landing twice.
  if (replaying) {
    was_on_floor = grounded;
    _blocked = diving;
    return;
  }
  _land(pre_vy);
  was_on_floor = grounded;
  _footsteps(dt, hv);
  _out_of_world();
  _blocked = diving;
}

// Commands from outside may carry anything: non-finite values count as zero.
void Actor::_clean_commands() {
  // Clamps each axis alone; _wish_dir limits the combined length.
  c_move.x = clampf(clean(c_move.x), -1.0f, 1.0f);
  c_move.y = clampf(clean(c_move.y), -1.0f, 1.0f);
  yaw = clean(yaw);
  pitch = clampf(clean(pitch), -PITCH_LIMIT, PITCH_LIMIT);
}

// Uses `sprinting` as the previous step left it, since _sprint runs later. A sprinting tap slides
// if the cooldown is over; otherwise standing goes to crouch, crouch to standing and prone to
// crouch. Rising can fail for lack of room.
void Actor::_stance_tap(bool on_floor) {
  if (sprinting && on_floor && stance == Stance::STAND && slide_cd <= 0.0f) {
    _start_slide();
  } else if (stance == Stance::STAND) {
    _set_stance(Stance::CROUCH);
  } else if (stance == Stance::CROUCH) {
    // A tap during a slide is ignored, so the slide keeps its low capsule.
    if (slide_t <= 0.0f) _try_stance(Stance::STAND);
  } else {
    _try_stance(Stance::CROUCH);
  }
}

void Actor::_stance_hold(bool on_floor) {
  if (sprinting && stance == Stance::STAND && on_floor) {
    _start_dive();
  } else if (stance == Stance::PRONE) {
    // Takes the tallest stance that fits, and stays prone if neither does.
    if (!_try_stance(Stance::STAND)) _try_stance(Stance::CROUCH);
  } else if (on_floor) {
    slide_t = 0.0f;
    _set_stance(Stance::PRONE);
  }
}

bool Actor::_swim_up() {
  // Returning true uses up the press, so _move tries neither a jump nor a vault with it.
  if (!(in_backrooms && br_swim && c_jump)) return false;
  vel.y = SWIM_UP;
  return true;
}

// Returns whether a vault or mantle started.
bool Actor::_jump(bool on_floor) {
  if (slide_t > 0.0f) {
    slide_t = 0.0f;
    slide_cd = SLIDE_COOLDOWN;
  }
  // From crouch or prone the press is spent on standing up; leaving the ground takes another
  // press.
  if (stance != Stance::STAND) {
    _try_stance(Stance::STAND);
    return false;
  }
  // Tried before the floor test, so a ledge can also be caught in mid-air.
  if (_try_vault()) return true;
  if (on_floor) {
    // Against gravity of 22 this rises about 6.7 * 6.7 / 44, or 1.02 m.
    vel.y = JUMP_V;
    if (is_local() && _audible()) SoundService::play_flat("whoosh", -16.0f, 1.3f);
  }
  return false;
}

void Actor::_sprint(bool fwd, bool on_floor) {
  // Standing up first lets the test below see the new stance, so the sprint can start in the same
  // step.
  if (c_sprint && fwd && stance == Stance::CROUCH && slide_t <= 0.0f && !diving && on_floor)
    _try_stance(Stance::STAND);
  const bool allowed = stance == Stance::STAND && fwd && !c_ads && !c_fire && slide_t <= 0.0f && !diving;
  const bool was = sprinting;
  // Starting needs more stamina than continuing. With a single threshold, a drained actor holding
  // sprint would flicker between running and refilling.
  sprinting = c_sprint && allowed && stamina > (was ? SPRINT_KEEP : SPRINT_START);
  if (was && !sprinting && !replaying) sprint_out = SPRINT_OUT;
}

void Actor::_stamina(float dt) {
  if (sprinting) {
    stamina -= dt;
  } else {
    // Up to the maximum, and back to it from above (a state restored from outside).
    stamina = std::min(_stamina_max(), stamina + STAMINA_REFILL * dt);
  }
}

// The wished direction from c_move turned by yaw, at most unit length.
Vec3 Actor::_wish_dir() const {
  const float c = std::cos(yaw), s = std::sin(yaw);
  // At yaw 0 forward input (0, 1) gives (0, 0, -1); at a quarter turn counter-clockwise it gives
  // (-1, 0, 0).
  Vec3 d(c_move.x * c - c_move.y * s, 0.0f, -c_move.x * s - c_move.y * c);
  // Shorter vectors keep their length, so a half-pushed stick walks slower.
  if (glm::dot(d, d) > 1.0f) d = safe_normalized(d);
  return d;
}

float Actor::_wish_speed() const {
  float speed = sprinting ? SPRINT_SPEED : SPEEDS[static_cast<size_t>(std::clamp(static_cast<int>(stance), 0, 2))];
  speed *= wd().move;
  if (perk == "fleet"sv) speed *= FLEET_SPEED;
  // Factors multiply: standing, fully aimed and walking backwards gives 5.5 * 0.6 * 0.85, about
  // 2.8 m/s before weapon and perk. The cap for in_backrooms comes last, so no factor can lift the
  // speed above it.
  speed *= lerp(1.0f, ADS_SPEED, clampf(ads_amt, 0.0f, 1.0f));
  if (c_move.y < BACK_Y) speed *= BACK_FACTOR;
  if (in_backrooms) speed = std::min(speed, br_cap);
  return speed;
}

// The horizontal velocity by the first case that applies.
Vec3 Actor::_horizontal(float dt, const Vec3& wish, float speed, bool fwd, bool on_floor) {
  Vec3 hv = horizontal(vel);
  const float wish_len = glm::length(wish);
  if (slide_t > 0.0f) {
    slide_t -= dt;
    if (wish_len > WISH_MIN) {
      Vec3 steered = safe_normalized(slide_dir + (wish - slide_dir) * (dt * SLIDE_STEER));
      // Steering that cancels out to zero keeps the old direction, because the slide speed needs a
      // unit vector.
      if (steered != Vec3(0.0f)) slide_dir = steered;
    }
    const float k = clampf(slide_t / SLIDE_TIME, 0.0f, 1.0f);
    // Speed falls evenly with the time left: about 9.6 m/s at the start, 7.1 halfway, 4.6 at the
    // end.
    hv = slide_dir * (SLIDE_END_SPEED + SLIDE_EXTRA_SPEED * k);
    if (slide_t <= 0.0f) {
      slide_t = 0.0f;
      slide_cd = SLIDE_COOLDOWN;
      if (c_sprint && fwd) _try_stance(Stance::STAND);
    }
  } else if (diving) {
    // on_floor is still true in the step that starts the dive; the upward speed of 4.3 keeps the
    // dive from ending at once.
    if (on_floor && vel.y <= 0.0f) {
      diving = false;
      dive_recover = DIVE_RECOVER;
      // A full dive of 8.8 m/s drops to 2.2, which the braking case below then takes to 0 within
      // the recovery time.
      hv *= DIVE_KEEP;
      if (!replaying) {
        land_kick = 1.0f;
        _sound_at("land", -4.0f);
        _rumble(40, 0.7f);
      }
    }
  } else if (dive_recover > 0.0f) {
    hv = move_toward(hv, Vec3(0.0f), DIVE_BRAKE * dt);
  } else if (on_floor) {
    hv = move_toward(hv, wish * speed, GROUND_ACCEL * dt);
  } else if (wish_len > WISH_MIN) {
    const float before = glm::length(hv);
    hv += wish * (AIR_ACCEL * dt);
    // Air input may turn the motion but not push it past the larger of the walking speed and the
    // speed already held. A 9 m/s leap with a wish of 5.5 stays capped at 9.
    const float cap = std::max(speed, before);
    if (glm::length(hv) > cap) hv = safe_normalized(hv) * cap;
  }
  return hv;
}

void Actor::_vertical(float dt) {
  if (in_backrooms && br_swim)
    vel.y = std::max(vel.y - SWIM_SINK * dt, -SWIM_MAX_SINK);
  else
    vel.y -= GRAVITY * dt;
}

void Actor::_land(float pre_vy) {
  // Passes just in the step that goes from air to floor, and only above 6 m/s.
  if (!grounded || was_on_floor || !(pre_vy < -HARD_LANDING)) return;
  const float fall = -pre_vy;
  land_kick = clampf(fall / 14.0f, 0.3f, 1.2f);
  _sound_at("land", -8.0f);
  _rumble(25, 0.4f);
  ActorHost* g = game();
  // Landing at 20 m/s costs 9 * (20 - 17) = 27 health. Only the authority applies it, so a
  // client's own step deals no damage.
  if (fall > FALL_DAMAGE_FROM && g && g->host_authority())
    g->apply_damage(*this, nullptr, FALL_DAMAGE_PER * (fall - FALL_DAMAGE_FROM), 1, ActorHost::W_WORLD, pos);
}

void Actor::_footsteps(float dt, const Vec3& hv) {
  if (!grounded || slide_t > 0.0f || stance == Stance::PRONE) return;
  // Counts distance, not time, so the rhythm follows the speed: at 5.5 m/s a step of 2.2 m falls
  // due about every 0.4 s.
  step_acc += glm::length(hv) * dt;
  if (!(step_acc > (sprinting ? STEP_SPRINT : STEP_WALK))) return;
  step_acc = 0.0f;
  if (stance != Stance::STAND || !_audible() || !SoundService::get()) return;
  // Draws from the shared generator, because the actor's own rng is seeded per command frame for
  // pellets and an extra draw would shift their spread.
  const float p = G::rng.randf_range(0.9f, 1.1f);
  if (is_local()) {
    ActorHost* g = game();
    const std::string id = (in_backrooms && g) ? g->host_step_snd() : std::string("step");
    SoundService::play_flat(id, sprinting ? -14.0f : -18.0f, p);
  } else {
    SoundService::play_at("step", pos, sprinting ? -4.0f : -9.0f, p, STEP_RANGE);
  }
}

void Actor::_out_of_world() {
  ActorHost* g = game();
  if (pos.y < OUT_OF_WORLD_Y && !in_backrooms && g && g->host_authority()) g->rescue(*this);
}

// --- stances

bool Actor::_has_room(Stance st, const Vec3& at) const {
  PhysicsWorld* pw = physics();
  // Without a world there is nothing to collide with, so the stance change is allowed.
  if (!pw || !is_finite(at)) return true;
  const ConvexShape& shape = capsule(st);
  const Transform placed(at + UP * (0.5f * shape.height() + ROOM_LIFT));
  // The actor's own body is left out, as it would overlap the tested capsule; the list is empty
  // when it has no body.
  const BodyId self[] = {body_id()};
  return !pw->overlaps(shape, placed, G::L_WORLD, std::span<const BodyId>(self, body_id() == NO_BODY ? 0 : 1));
}

bool Actor::_try_stance(Stance st) {
  // A lower index is a taller stance, so room is checked just when growing. Shrinking succeeds
  // without a test.
  if (static_cast<int>(st) < static_cast<int>(stance) && !_has_room(st, feet())) return false;
  _set_stance(st);
  return true;
}

void Actor::_set_stance(Stance st) {
  stance = st;
  _apply_stance_shapes();
}

void Actor::_apply_stance_shapes() { set_shape(capsule(stance)); }

// --- slide and dive

void Actor::_start_slide() {
  const Vec3 hv = horizontal(vel);
  // Follows the actual motion, and falls back to the facing direction when nearly still, where
  // normalizing would give no useful direction.
  slide_dir = glm::length(hv) > SLIDE_FROM_VELOCITY ? safe_normalized(hv) : yaw_dir(yaw);
  slide_t = SLIDE_TIME;
  sprinting = false;
  _set_stance(Stance::CROUCH);
  _sound_at("slide", -5.0f);
  _rumble(60, 0.35f);
}

void Actor::_start_dive() {
  vel = yaw_dir(yaw) * DIVE_FORWARD + UP * DIVE_UP;
  diving = true;
  sprinting = false;
  _set_stance(Stance::PRONE);
  _sound_at("whoosh", -6.0f);
}

// --- vault and mantle

std::optional<RayHit> Actor::_ray(const Vec3& from, const Vec3& to) const {
  PhysicsWorld* pw = physics();
  if (!pw) return std::nullopt;
  const BodyId self[] = {body_id()};
  return pw->intersect_ray(from, to, G::L_WORLD, std::span<const BodyId>(self, body_id() == NO_BODY ? 0 : 1));
}

// Finds a wall ahead, the lowest free height above it and the surface of its top, then picks a
// landing spot. Low obstacles are vaulted over if there is lower ground behind; otherwise the
// actor climbs onto the top. Probes change no state, so a failed attempt leaves an ordinary jump
// possible.
bool Actor::_try_vault() {
  if (stance == Stance::PRONE || vault_t >= 0.0f) return false;
  const Vec3 fwd = yaw_dir(yaw);
  const Vec3 at = feet();

  std::optional<RayHit> wall = _ray(at + UP * WALL_LOW, at + UP * WALL_LOW + fwd * WALL_REACH);
  if (!wall) wall = _ray(at + UP * WALL_HIGH, at + UP * WALL_HIGH + fwd * WALL_REACH);
  // A normal this upright belongs to a slope of less than 60 degrees, which is treated as ground
  // and not as a wall.
  if (!wall || wall->normal.y > STEEP_MAX_UP) return false;
  const Vec3 w = wall->position;
  const Vec3 probe = w + fwd * PROBE_BEYOND;
  const float reach = glm::length(horizontal(w - at)) + REACH_EXTRA;

  float clear = -1.0f;
  for (int i = 0; i < CLEAR_COUNT; ++i) {
    const float hgt = CLEAR_FIRST + CLEAR_STEP * static_cast<float>(i);
    const Vec3 from = at + UP * hgt;
    // For a wall 1.0 m high the rays at 0.5, 0.64, 0.78 and 0.92 hit and the one at 1.06 passes.
    // The downward ray from 1.08 then finds the top at 1.0.
    if (!_ray(from, from + fwd * reach)) {
      clear = hgt;
      break;
    }
  }
  if (clear < 0.0f) return false;

  const std::optional<RayHit> top_hit =
      _ray(Vec3(probe.x, at.y + clear + TOP_ABOVE, probe.z), Vec3(probe.x, at.y + TOP_LOWEST, probe.z));
  if (!top_hit) return false;
  const float top = top_hit->position.y;
  const float h = top - at.y;
  if (h < CLIMB_MIN || h > CLIMB_MAX) return false;
  const float lane = top + LANE_ABOVE;
  const Vec3 lane_from(at.x, lane, at.z);

  bool mantle = true;
  Vec3 target(0.0f);
  if (h <= VAULT_OVER_MAX) {
    for (float d : VAULT_DISTANCES) {
      const Vec3 p = w + fwd * d;
      const Vec3 above(p.x, lane, p.z);
      // A blocked lane ends the search, since farther spots lie behind the same obstruction.
      if (_ray(lane_from, above)) break;
      const std::optional<RayHit> ground = _ray(above, Vec3(p.x, at.y - VAULT_GROUND_BELOW, p.z));
      // Ground less than 0.3 m below the top could still be the obstacle itself, so it does not
      // count as the far side.
      if (ground && ground->position.y < top - VAULT_DROP_MIN && _has_room(Stance::CROUCH, ground->position)) {
        target = ground->position;
        mantle = false;
        break;
      }
    }
  }
  if (mantle) {
    const Vec3 p = probe + fwd * MANTLE_BEYOND_PROBE;
    target = Vec3(p.x, top, p.z);
    if (_ray(lane_from, Vec3(target.x, lane, target.z)) || !_has_room(Stance::CROUCH, target)) return false;
  }

  vault_from = at;
  vault_to = target;
  vault_mantle = mantle;
  vault_top = top;
  // A 1.0 m obstacle takes 0.3 + 0.2 = 0.5 s.
  vault_dur = VAULT_BASE_DUR + VAULT_DUR_PER_M * h;
  // Any value from 0 up marks a running vault, so the next _move goes to _vault_step.
  vault_t = 0.0f;
  sprinting = false;
  slide_t = 0.0f;
  vel = Vec3(0.0f);
  _sound_at("whoosh", -5.0f, 0.9f);
  _rumble(35, 0.4f);
  return true;
}

void Actor::_vault_step(float dt) {
  vault_t += dt;
  const float t = vault_dur > 0.0f ? clampf(vault_t / vault_dur, 0.0f, 1.0f) : 1.0f;
  Vec3 p;
  if (vault_mantle) {
    // Height leads and forward motion lags, which lifts the body over the edge first: at t = 0.5
    // it has covered 75% of the rise but 25% of the distance.
    const float th = t * t;
    const float tv = 1.0f - (1.0f - t) * (1.0f - t);
    p.x = vault_from.x + (vault_to.x - vault_from.x) * th;
    p.z = vault_from.z + (vault_to.z - vault_from.z) * th;
    p.y = vault_from.y + (vault_to.y - vault_from.y) * tv + MANTLE_HUMP * std::sin(PI * t);
  } else {
    p = lerp(vault_from, vault_to, t);
    // The parabola 4t(1 - t) peaks at 1 halfway. With both ends at height 0 and a top of 1.0, the
    // feet pass at 1.3 m.
    p.y += 4.0f * t * (1.0f - t) * (vault_top + VAULT_ARC_ABOVE - std::min(vault_from.y, vault_to.y));
  }
  _place(is_finite(p) ? p : vault_to);
  if (t < 1.0f) return;
  vault_t = -1.0f;
  vel = safe_normalized(horizontal(vault_to - vault_from)) * VAULT_EXIT_SPEED;
  // The landing spot was tested for a crouched body alone, so standing room is checked here, after
  // _place has updated pos.
  _set_stance(_has_room(Stance::STAND, pos) ? Stance::STAND : Stance::CROUCH);
  // Marks the end as settled contact, so the next step neither plays a landing nor counts as
  // airborne.
  was_on_floor = grounded = true;
  set_on_floor(true);
}

}  // namespace quorl
