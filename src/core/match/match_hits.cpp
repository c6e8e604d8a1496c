// What a bullet or a knife swing hits: the world by ray, soldiers by their
// hit shapes (never by physics), sentry turrets by their box; and the pose
// history from which a server puts enemies back where a remote shooter saw
// them.
#include "core/api/fx_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

// Traces one bullet or one knife swing through the match. hitscan carries a single shrinking
// distance `best` past the wall, then the enemies, then the turrets, so the nearest thing wins and
// a tie stays with the earlier kind. When a remote shooter fires on the server, enemies are tested
// at poses interpolated from their history, while walls and turrets are tested where they stand
// now. melee uses the same enemy filter and rewind but chooses by distance and angle. Damage is
// applied only under `authority`, effects only outside the server role.
constexpr float FAR_EXIT = 1e9f;
constexpr float FLAT_DIR = 1e-6f;
constexpr float BROAD_LIFT = 0.9f;     // the broad test aims at this point above the feet
constexpr float BROAD_BEHIND = -1.0f;
constexpr float BROAD_BEYOND = 2.0f;
constexpr float BROAD_RADIUS = 1.8f;
constexpr float MELEE_LIFT = 1.1f;
constexpr float MELEE_MIN_LEN = 0.01f;
constexpr float TURRET_LIFT = 0.5f;

// Slab test of a box given by centre and half extents; entry distance (0
// from inside), or -1 on a miss.
float slab(const Vec3& o, const Vec3& d, const Vec3& c, const Vec3& half) {
  // Starting at 0 rather than at minus infinity rejects boxes behind the origin: their exit is
  // negative and so falls below `enter`. It also makes a start inside the box return 0.
  float enter = 0.0f;
  float exit = FAR_EXIT;
  for (int i = 0; i < 3; ++i) {
    const float lo = c[i] - half[i];
    const float hi = c[i] + half[i];
    // A ray parallel to this pair of faces never crosses them, and dividing by the tiny component
    // could give infinity or NaN. It stays within the slab for its whole length or misses
    // outright.
    if (std::fabs(d[i]) < FLAT_DIR) {
      if (o[i] < lo || o[i] > hi) return -1.0f;
      continue;
    }
    float t1 = (lo - o[i]) / d[i];
    float t2 = (hi - o[i]) / d[i];
    // With a negative direction component the high face is met first, so the two distances swap to
    // keep t1 as the entry.
    if (t1 > t2) std::swap(t1, t2);
    enter = std::max(enter, t1);
    exit = std::min(exit, t2);
    if (enter > exit) return -1.0f;
  }
  return enter;
}

// Turns a vector by -yaw about the vertical axis: world to body frame.
Vec3 unturn(const Vec3& v, float yaw) {
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

}  // namespace

// --- shapes --------------------------------------------------------------------------

float Match::_ray_box(const Vec3& origin, const Vec3& dir, const Vec3& centre, const Vec3& half) {
  return slab(origin, dir, centre, half);
}

// The shapes are stored in the body frame with the feet at the origin, so the ray is moved there
// instead of turning the shapes. Turning keeps lengths, so the distances found also hold in the
// world. `dir` must have unit length, as the sphere test below leaves out the squared length of
// the direction.
std::optional<ZoneHit> Match::ray_hit(const Vec3& origin, const Vec3& dir, const Vec3& pos, float yaw,
                                      G::Stance stance) {
  if (!is_finite(origin) || !is_finite(dir) || !is_finite(pos) || !std::isfinite(yaw)) return std::nullopt;
  const Actor::HitShapes& h = Actor::HITS[static_cast<size_t>(std::clamp(static_cast<int>(stance), 0, 2))];
  const Vec3 o = unturn(origin - pos, yaw);
  const Vec3 d = unturn(dir, yaw);

  std::optional<ZoneHit> best;
  // Head sphere; a ray starting inside it passes on to the boxes.
  const Vec3 oc = o - h.head;
  const float b = glm::dot(oc, d);
  const float c = glm::dot(oc, oc) - Actor::HEAD_RADIUS * Actor::HEAD_RADIUS;
  // The sphere equation in its halved form, with roots -b ± sqrt(disc). For a head centred 10 m
  // straight ahead with radius r, b = -10, c = 100 - r², disc = r², and the near root is 10 - r.
  const float disc = b * b - c;
  if (disc >= 0.0f) {
    const float t = -b - std::sqrt(disc);
    if (t > 0.0f) best = ZoneHit{t, 0};
  }
  // On ties the earlier zone stays: head, body, legs.
  const float body = slab(o, d, h.body, h.body_size * 0.5f);
  if (body >= 0.0f && (!best || body < best->dist)) best = ZoneHit{body, 1};
  const float legs = slab(o, d, h.legs, h.legs_size * 0.5f);
  if (legs >= 0.0f && (!best || legs < best->dist)) best = ZoneHit{legs, 2};
  return best;
}

// --- pose history --------------------------------------------------------------------

void Match::record_history(Actor& a, int64_t at_tick) {
  // Samples must go in by rising tick, because rewound takes the back as the newest and searches
  // on that order.
  a.hist.push_back(ActorPoseSample{at_tick, a.feet(), a.yaw, a.stance});
}

// `t` is a fractional tick. Nothing is extrapolated: a time past either end of the history gives
// the pose at that end, a non-finite time gives the newest one, and an actor without history is
// taken where it is now.
HitPose Match::rewound(const Actor& a, double t) {
  const auto pose = [](const ActorPoseSample& s) { return HitPose{s.pos, s.yaw, s.stance}; };
  if (a.hist.empty()) return HitPose{a.feet(), a.yaw, a.stance};
  if (!std::isfinite(t) || t >= static_cast<double>(a.hist.back().tick)) return pose(a.hist.back());
  for (size_t i = a.hist.size() - 1; i > 0; --i) {
    const ActorPoseSample& older = a.hist[i - 1];
    const ActorPoseSample& newer = a.hist[i];
    if (t < static_cast<double>(older.tick)) continue;
    // The floor keeps two samples of the same tick from dividing by zero. For samples at ticks 100
    // and 102, t = 100.5 gives k = 0.25.
    const double span = std::max(static_cast<double>(newer.tick - older.tick), 0.001);
    const float k = static_cast<float>(std::clamp((t - static_cast<double>(older.tick)) / span, 0.0, 1.0));
    // Yaw along the shorter arc: 3.1 to -3.1 passes through pi.
    const float turn = wrap_angle(newer.yaw - older.yaw);
    // A stance cannot be blended, so the newer one holds for the whole span between two samples.
    return HitPose{lerp(older.pos, newer.pos, k), wrap_angle(older.yaw + turn * k), newer.stance};
  }
  return pose(a.hist.front());
}

// The view tick is known only modulo VIEW_TICK_WRAP, so this picks the lap that lands nearest the
// server's tick. If the wrap were 1000, a view tick of 990 at server tick 2005 would give
// round(1.015) = 1 lap, hence 1990.
double Match::unwrap_view_tick(double view_tick, int64_t server_tick) {
  if (!std::isfinite(view_tick)) return static_cast<double>(server_tick);
  const double laps = std::round((static_cast<double>(server_tick) - view_tick) / VIEW_TICK_WRAP);
  return view_tick + laps * VIEW_TICK_WRAP;
}

double Match::_rewind_tick(const Actor& shooter) const {
  const double t = static_cast<double>(tick);
  // The clamp bounds what a shooter's reported tick can do: no later than the present and no
  // further back than MAX_REWIND ticks.
  return std::clamp(unwrap_view_tick(shooter.view_tick, tick), t - MAX_REWIND, t);
}

// --- damage of one bullet -----------------------------------------------------------

float Match::falloff_damage(const WeaponData& d, float dist) {
  // Full damage up to rng[0], then a straight line down to dmg[1] at rng[1], constant beyond. With
  // rng {10, 30} and dmg {40, 20}, a hit at 20 m has k = 0.5 and deals 30. The 0.01 floor covers
  // equal ranges.
  const float k = clampf((dist - d.rng[0]) / std::max(d.rng[1] - d.rng[0], 0.01f), 0.0f, 1.0f);
  return d.dmg[0] + (d.dmg[1] - d.dmg[0]) * k;
}

float Match::shot_damage(const Actor& shooter, const WeaponData& d, float dist, int zone) const {
  float dmg = falloff_damage(d, dist) * d.mult[static_cast<size_t>(std::clamp(zone, 0, 2))];
  if (shooter.is_bot) dmg *= bot_dmg;
  return dmg;
}

void Match::_damage_turret(size_t i, float dmg, Actor* /*by*/) {
  if (!authority || i >= turrets.size()) return;
  turrets[i].hp -= dmg;
  if (turrets[i].hp > 0.0f) return;
  // The id is copied before the removal, since slot i need not hold this turret afterwards.
  const int64_t tid = turrets[i].id;
  _remove_turret(tid, true);
  _broadcast(Ev::TURRET, Value::array({tid}));
}

// --- hit-scan ------------------------------------------------------------------------

Vec3 Match::hitscan(Actor& attacker, const Vec3& origin, const Vec3& dir_in, const WeaponData& d, int wi) {
  if (!is_finite(origin)) return origin;
  // Unit length makes `best` a distance in metres and meets the precondition of ray_hit.
  const Vec3 dir = safe_normalized(dir_in);
  if (dir == Vec3(0.0f)) return origin;
  const bool shows = !is_server();
  FxApi* fx_out = shows ? fx_api() : nullptr;

  // 1. the world
  float best = RAY_LEN;
  std::optional<RayHit> wall;
  if (const PhysicsWorld* pw = PhysicsWorld::find(world())) {
    wall = pw->intersect_ray(origin, origin + dir * RAY_LEN, G::L_WORLD);
    if (wall) best = glm::distance(origin, wall->position);
  }

  // 2-4. enemies, put back where a remote shooter saw them
  const bool rewind = is_server() && attacker.ctl == Actor::Ctl::INPUT && !G::has_arg("nolagcomp");
  const double at = rewind ? _rewind_tick(attacker) : 0.0;
  Actor* victim = nullptr;
  int zone = 1;
  for (Actor* e : actor_list) {
    if (e == &attacker || !e->alive || e->in_backrooms || !are_enemies(attacker, *e)) continue;
    const HitPose p = rewind ? rewound(*e, at) : HitPose{e->feet(), e->yaw, e->stance};
    const Vec3 to = p.pos + Vec3(0.0f, BROAD_LIFT, 0.0f) - origin;
    const float along = glm::dot(to, dir);
    // A cheap rejection before the exact test: too far behind the origin, too far past the nearest
    // hit, or too far off the line. With best = 20, an enemy 22.5 m along is skipped. Hit shapes
    // that outgrow these margins would lose hits here.
    if (along < BROAD_BEHIND || along > best + BROAD_BEYOND) continue;
    if (glm::length(to - dir * along) > BROAD_RADIUS) continue;
    const std::optional<ZoneHit> h = ray_hit(origin, dir, p.pos, p.yaw, p.stance);
    if (h && h->dist < best) {
      best = h->dist;
      victim = e;
      zone = h->zone;
    }
  }

  // 5. sentry turrets
  std::optional<size_t> turret;
  for (size_t i = 0; i < turrets.size(); ++i) {
    const TurretEntry& t = turrets[i];
    // Shots pass through the turrets of one's own team, or outside team modes through one's own. A
    // turret whose owner has left has owner -1 and can then be hit by everyone.
    if (teams ? t.team == attacker.team : t.owner == attacker.actor_id) continue;
    const float h = _ray_box(origin, dir, t.pos + Vec3(0.0f, TURRET_LIFT, 0.0f), TURRET_HALF);
    if (h > 0.0f && h < best) {
      best = h;
      turret = i;
      // A nearer turret takes the hit from the soldier behind it, so one bullet damages at most
      // one target.
      victim = nullptr;
    }
  }

  const Vec3 end = origin + dir * best;
  if (turret) {
    if (fx_out) fx_out->impact(end, -dir);
    // Turrets have no zones, so they take the plain falloff damage without the zone or bot factor.
    if (authority) _damage_turret(*turret, falloff_damage(d, best), &attacker);
    return end;
  }
  if (victim) {
    const float dmg = shot_damage(attacker, d, best, zone);
    if (fx_out) fx_out->blood(end, dir);
    if (authority) apply_damage(*victim, &attacker, dmg, zone, wi, origin);
    return end;
  }
  if (wall) {
    if (fx_out) fx_out->impact(wall->position, wall->normal);
    return wall->position;
  }
  return origin + dir * RAY_LEN;
}

// --- knife ---------------------------------------------------------------------------

void Match::melee(Actor& attacker) {
  if (!authority) return;
  const Vec3 dir = attacker.aim_dir();
  const Vec3 eye = attacker.eye_pos();
  // A swing is rewound for remote humans whatever "nolagcomp" says.
  const bool rewind = is_server() && attacker.ctl == Actor::Ctl::INPUT;
  const double at = rewind ? _rewind_tick(attacker) : 0.0;
  Actor* target = nullptr;
  float best = MELEE_REACH;
  for (Actor* e : actor_list) {
    if (e == &attacker || !e->alive || e->in_backrooms || !are_enemies(attacker, *e)) continue;
    const Vec3 p = rewind ? rewound(*e, at).pos : e->feet();
    const Vec3 to = p + Vec3(0.0f, MELEE_LIFT, 0.0f) - eye;
    const float len = glm::length(to);
    // Written as a negation so that a NaN length is rejected too.
    if (!(len < best)) continue;
    // `best` shrinks only after this cone test, so a closer enemy outside the cone does not hide
    // one inside it.
    if (glm::dot(dir, to) / std::max(len, MELEE_MIN_LEN) <= MELEE_COS) continue;
    best = len;
    target = e;
  }
  // No ray: walls do not stop a swing.
  if (target) apply_damage(*target, &attacker, MELEE_DAMAGE, 1, W_KNIFE, eye);
}

}  // namespace quorl
