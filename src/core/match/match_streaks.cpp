// Scorestreaks: readiness, requests and grants, and the three streaks: the
// recon drone's sweeps and reveals, the artillery barrage and the sentry
// turret's aim and gun. The authority grants calls, drops shells, fires the
// turrets and removes them; every machine announces calls, times strikes,
// sweeps for its own views and turns its turret heads.
#include "core/bots/bot_brain.h"
#include "core/api/fx_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/api/sound_service.h"
#include "core/match/telemetry.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl {

namespace {

constexpr float SENTRY_RAY_UP = 1.5f;
constexpr float SENTRY_RAY_DOWN = 3.0f;
constexpr float SHELL_RAY_TOP = 40.0f;
constexpr float SHELL_RAY_BOTTOM = -1.0f;
constexpr float SHELL_LIFT = 0.3f;
constexpr float TURRET_BOOM_LIFT = 0.5f;
constexpr float TURRET_FLASH = 0.7f;
constexpr float TURRET_SND_PITCH = 0.8f;
constexpr float TURRET_SND_RANGE = 90.0f;
constexpr float STREAK_DB = -5.0f;
constexpr float FLAT_HORIZON = 1e-6f;

// Hit between two points on the L_WORLD layer alone; nothing off that layer blocks the line. A
// missing physics world gives the same empty answer as a clear line, so turrets then see through
// walls and shells burst at the target's own height.
std::optional<RayHit> world_ray(const Match& m, const Vec3& from, const Vec3& to) {
  const PhysicsWorld* pw = PhysicsWorld::find(m.world());
  if (!pw) return std::nullopt;
  return pw->intersect_ray(from, to, G::L_WORLD);
}

// Standard normal draw from two uniform draws (Box-Muller).
float normal_draw(Rng& rng) {
  // The floor keeps log away from zero, which would make the draw infinite. It also caps a draw at
  // about 5.7 either way, from sqrt(-2 * ln 1e-7).
  const float u1 = std::max(rng.randf(), 1e-7f);
  const float u2 = rng.randf();
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(TAU * u2);
}

bool streak_index_ok(int idx) { return idx >= 0 && static_cast<size_t>(idx) < G::STREAKS.size(); }

// The angles live in the entry, so a turret without a model still aims; only the visible head is
// skipped.
void set_head(const TurretEntry& t) {
  if (Node3D* h = t.head.get()) h->set_rotation(Vec3(t.pitch, t.yaw, 0.0f));
}

}  // namespace

// --- readiness and calls -------------------------------------------------------------

int Match::ready_streak(const Actor& a) const {
  // Searched from the highest index down: with streaks 0 and 2 ready the answer is 2, and -1 means
  // none is ready.
  for (int i = static_cast<int>(G::STREAKS.size()) - 1; i >= 0; --i)
    if (a.streak_ready(i)) return i;
  return -1;
}

void Match::use_streak(Actor& a) { use_streak(a, -1, std::nullopt); }

void Match::use_streak(Actor& a, int idx, std::optional<Vec3> target) {
  // Any negative index asks for the highest ready streak, and it stays negative if there is none,
  // which the next check turns away.
  if (idx < 0) idx = ready_streak(a);
  if (idx < 0 || !streak_index_ok(idx) || !a.alive) return;
  if (!target) {
    // A call without a target falls back on what the caller knows: a bot uses its last seen
    // position, anyone else the ground they stand on.
    if (auto* b = BotBrain::of(a.brain.get()))
      target = b->last_seen_pos;
    else
      target = a.feet();
  }
  if (authority) {
    activate_streak(a, idx, *target);
    return;
  }
  if (net_mode != "client"sv || !is_finite(*target)) return;
  // Marked at once; a refusal leaves the mark until the next spawn.
  a.streak_used[static_cast<size_t>(idx)] = true;
  // The pair of index and target is the exact shape `_client_streak_req` accepts; the authority
  // then decides whether the call is granted.
  if (Net* net = Net::get()) net->send_client_event(static_cast<int>(Ev::STREAK_REQ), Value::array({idx, *target}));
}

// Grants a call on the authority. All refusals come before the first change, so a false return
// leaves the match untouched; after that the streak is spent, its details are fixed, and the
// result is applied here and broadcast.
bool Match::activate_streak(Actor& a, int idx, const Vec3& target_in) {
  if (!authority || state != "play"sv || !a.alive || a.in_backrooms) return false;
  if (!is_finite(target_in) || !a.streak_ready(idx)) return false;
  a.streak_used[static_cast<size_t>(idx)] = true;

  Value extra = Value::array();
  if (idx == 2) {
    const Vec3 ahead = a.feet() + yaw_dir(a.yaw) * SENTRY_AHEAD;
    // Looks for a floor from 1.5 above the spot to 3 below it, so the turret can stand on a step
    // or a lower level; with no floor found it stays level with the caller's feet.
    const std::optional<RayHit> ground = world_ray(*this, ahead + Vec3(0.0f, SENTRY_RAY_UP, 0.0f),
                                                   ahead - Vec3(0.0f, SENTRY_RAY_DOWN, 0.0f));
    // Id, ground point and yaw are settled once here and sent along, so machines agree on the
    // turret. The id matters most, because removal finds a turret by it.
    extra = Value::array({next_turret, ground ? ground->position : ahead, a.yaw});
    next_turret += 1;
  }

  Vec3 target = target_in;
  // Only x and z are pulled into the arena; the height is kept. With bounds from -50 to 50, an x
  // of 80 becomes 50. Taking min and max of the corners keeps the clamp valid even for a negative
  // size.
  const Vec3 lo = arena.bounds_pos;
  const Vec3 hi = arena.bounds_pos + arena.bounds_size;
  target.x = clampf(target.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x));
  target.z = clampf(target.z, std::min(lo.z, hi.z), std::max(lo.z, hi.z));

  int64_t kills = 0;
  for (const Actor* o : actor_list) kills += o->kills;
  // The caller counts in the average and must be strictly under it. With kills of 4, 1 and 1 the
  // average is 2, so a caller with 1 kill is below; a caller exactly at the average is not.
  const double avg = static_cast<double>(kills) / static_cast<double>(std::max<size_t>(actor_list.size(), 1));
  const bool below = static_cast<double>(a.kills) < avg;
  m_streaks[0] += 1;
  if (below) m_streaks[1] += 1;
  tele(Value::map({{"ev", "streak"},
                   {"avg_kills", Telemetry::round_to(avg, 0.01)},
                   {"below_avg_kills", below},
                   {"bot", a.is_bot},
                   {"id", a.actor_id},
                   {"kills", a.kills},
                   {"name", a.actor_name},
                   {"score", a.score},
                   {"streak", G::STREAKS[static_cast<size_t>(idx)].id}}));

  // Applied here first, then broadcast with the same clamped target and extra data, so the
  // authority and the receivers work from identical values.
  _streak_local(a.actor_id, idx, target, extra);
  _broadcast(Ev::STREAK, Value::array({a.actor_id, idx, target, extra}));
  return true;
}

// Turns a client's untyped request into a call. Malformed data is refused before it is used;
// readiness and match state are left to `activate_streak`.
bool Match::_client_streak_req(Actor& a, const Value& data) {
  if (!authority || !data.is_array() || data.size() != 2) return false;
  const Value& iv = data.at(0);
  const Value& tv = data.at(1);
  if (!iv.is_number() || !tv.is_vec3()) return false;
  const Vec3 target = tv.as_vec3();
  if (!is_finite(target)) return false;
  // A real index saturates on its way to a whole number, then is clamped;
  // NaN has no whole number.
  if (iv.is_float() && std::isnan(iv.as_float())) return false;
  const int64_t raw = iv.as_int();
  // An index out of range is moved to the nearest valid one, not refused: with three streaks, 9
  // becomes 2 and -4 becomes 0.
  const int idx = static_cast<int>(std::clamp<int64_t>(raw, 0, static_cast<int64_t>(G::STREAKS.size()) - 1));
  if (!a.alive || a.in_backrooms) return false;
  return activate_streak(a, idx, target);
}

// The part of a call that every machine repeats: mark the streak used, announce it, then start its
// effect. It does not check readiness, since that was decided when the call was granted.
void Match::_streak_local(int64_t aid, int idx, const Vec3& target, const Value& extra) {
  Actor* a = actor_by_id(aid);
  if (!a || !streak_index_ok(idx)) return;
  a->streak_used[static_cast<size_t>(idx)] = true;
  const G::Streak& s = G::STREAKS[static_cast<size_t>(idx)];

  char text[128];
  std::snprintf(text, sizeof text, "%s  //  %s", a->actor_name.c_str(), s.name.c_str());
  announce.push_back(AnnounceEntry{now, text, actor_color(*a)});
  if (!is_server()) SoundService::play_flat("streak", STREAK_DB);

  switch (idx) {
    case 0:
      // In team play the whole team shares one end time, otherwise it belongs to the caller. A
      // second call replaces the end time with a full RECON_TIME from now; the remainders do not
      // add up.
      if (teams) {
        const size_t t = a->team == 1 ? 1 : 0;
        recon_until[t] = now + RECON_TIME;
        recon_owner[t] = aid;
      } else {
        recon_actor[aid] = now + RECON_TIME;
      }
      // Zero makes the next `_tick_recon` sweep at once instead of waiting out the current
      // interval.
      recon_sweep_t = 0.0;
      break;
    case 1:
      if (!is_finite(target)) return;
      strikes.push_back(StrikeEntry{aid, target, STRIKE_DELAY, 0});
      if (!is_server()) SoundService::play_flat("jet", 0.0f);
      break;
    case 2:
      // The types are checked before they are read. If they do not fit, the announcement stands
      // but no turret appears.
      if (extra.is_array() && extra.size() == 3 && extra.at(0).is_int() && extra.at(1).is_vec3() &&
          extra.at(2).is_number()) {
        const float yaw = static_cast<float>(extra.at(2).as_float());
        if (std::isfinite(yaw)) _spawn_turret(extra.at(0).as_int(), aid, extra.at(1).as_vec3(), yaw);
      }
      break;
    default:
      break;
  }
}

// --- sentry turrets ------------------------------------------------------------------

bool Match::_spawn_turret(int64_t tid, int64_t owner_id, const Vec3& pos, float yaw) {
  Actor* owner = actor_by_id(owner_id);
  if (!owner || !is_finite(pos) || !std::isfinite(yaw)) return false;
  for (const TurretEntry& t : turrets)
    if (t.id == tid) return false;
  TurretEntry t;
  t.id = tid;
  t.owner = owner_id;
  t.team = owner->team;
  t.pos = pos;
  t.yaw = yaw;
  t.hp = TURRET_HP;
  t.t = TURRET_LIFE;
  // The model is optional. Without it the entry still scans, turns and expires, and the node
  // references just stay empty.
  if (!is_server() && hooks.make_equipment) {
    if (std::unique_ptr<Node3D> v = hooks.make_equipment(*this, MatchHooks::Equipment::TURRET, actor_color(*owner))) {
      v->set_position(pos);
      auto* node = static_cast<Node3D*>(add_child(std::move(v)));
      t.node = node;
      t.head = dynamic_cast<Node3D*>(node->find_child("Head", true));
    }
  }
  set_head(t);
  turrets.push_back(std::move(t));
  return true;
}

void Match::_remove_turret(int64_t tid, bool boom) {
  for (size_t k = turrets.size(); k-- > 0;) {
    if (turrets[k].id != tid) continue;
    // Copied before the erase, because the explosion needs the position after the entry is gone.
    const Vec3 at = turrets[k].pos;
    if (Node3D* v = turrets[k].node.get()) v->queue_free();
    turrets.erase(turrets.begin() + static_cast<std::ptrdiff_t>(k));
    if (boom && !is_server())
      if (FxApi* f = fx_api()) f->explosion(at + Vec3(0.0f, TURRET_BOOM_LIFT, 0.0f));
  }
}

void Match::_tick_turrets(float delta) {
  // Last first; a turret leaves the list only at its own index, and every
  // step re-reads it by index after a call that may change the lists.
  for (size_t k = turrets.size(); k-- > 0;) {
    // Damage dealt by a turret handled earlier in this loop may have shortened the list below k.
    if (k >= turrets.size()) continue;
    TurretEntry* t = &turrets[k];
    t->t -= delta;
    t->cd -= delta;
    t->scan -= delta;
    const Vec3 muzzle = t->pos + Vec3(0.0f, TURRET_MUZZLE, 0.0f);

    if (t->scan <= 0.0f) {
      t->scan = TURRET_SCAN;
      t->target = -1;
      // `best` starts at the full range and shrinks with each accepted enemy, so the nearest
      // visible one wins and a tie keeps the earlier actor. The wall ray comes last, so it is cast
      // only for enemies nearer than the best so far.
      float best = TURRET_RANGE;
      for (const Actor* e : actor_list) {
        if (!e->alive || e->in_backrooms || e->actor_id == t->owner) continue;
        if (teams && e->team == t->team) continue;
        const Vec3 chest = e->chest_pos();
        const float d = glm::distance(chest, muzzle);
        if (!(d < best)) continue;
        if (world_ray(*this, muzzle, chest)) continue;
        best = d;
        t->target = e->actor_id;
      }
    }

    // Looked up by id each step, so an actor that has left gives null instead of a stale pointer.
    // Between scans the target is kept even if it steps behind cover; the wall test of the shot
    // then stops the bullet.
    Actor* target = t->target >= 0 ? actor_by_id(t->target) : nullptr;
    bool aimed = false;
    Vec3 to{0.0f};
    if (target && target->alive) {
      to = target->chest_pos() - muzzle;
      const float want = yaw_of(to.x, to.z);
      // Wrapping the difference picks the short way round: from -3.0 to 3.0 the raw gap is 6.0,
      // but the head turns about -0.28. The clamp limits the turn to TURRET_TURN radians per
      // second.
      const float turn = clampf(wrap_angle(want - t->yaw), -TURRET_TURN * delta, TURRET_TURN * delta);
      t->yaw = wrap_angle(t->yaw + turn);
      const float flat = std::sqrt(to.x * to.x + to.z * to.z);
      // A target right at the muzzle has no direction, so the old pitch is kept.
      if (flat > FLAT_HORIZON || std::fabs(to.y) > FLAT_HORIZON)
        t->pitch = clampf(std::atan2(to.y, flat), TURRET_PITCH_MIN, TURRET_PITCH_MAX);
      set_head(*t);
      aimed = std::fabs(wrap_angle(want - t->yaw)) <= TURRET_AIM;
    }

    // `aimed` is set only with a living target, so `target` is not null here. The cooldown runs on
    // below zero while idle, which lets the first shot go as soon as the head lines up.
    if (authority && state == "play"sv && t->cd <= 0.0f && aimed) {
      t->cd = TURRET_CD;
      const int64_t tid = t->id;
      const Vec3 aim = safe_normalized(to);
      // Noise on each axis, scaled by the spread, bends the aim line; normalising again keeps
      // distances along `dir` true.
      const Vec3 dir = safe_normalized(aim + Vec3(normal_draw(rng), normal_draw(rng), normal_draw(rng)) * TURRET_SPREAD);
      float reach = TURRET_REACH;
      if (std::optional<RayHit> wall = world_ray(*this, muzzle, muzzle + dir * TURRET_REACH))
        reach = glm::distance(muzzle, wall->position);
      Actor* hit = nullptr;
      // Only the chosen target is tested, so other actors in the line neither stop nor take the
      // shot. It must be nearer than the wall to count.
      if (std::optional<ZoneHit> h = ray_hit(muzzle, dir, target->feet(), target->yaw, target->stance);
          h && h->dist < reach) {
        reach = h->dist;
        hit = target;
      }
      const Vec3 end = muzzle + dir * reach;
      const Vec3 start = muzzle + dir * TURRET_MUZZLE;
      // The zone is fixed at 1 wherever the ray struck, so the struck part does not change what is
      // passed on. The owner is credited as the attacker.
      if (hit) apply_damage(*hit, actor_by_id(t->owner), TURRET_DAMAGE, 1, W_SENTRY, muzzle);
      turret_fire_fx(start, end);
      if (is_server()) fire_out.push_back(FireOut{TURRET_SHOOTER, 0, {start, end}, -1});
      // The damage may have changed the lists: find this turret again.
      t = nullptr;
      for (size_t i = 0; i < turrets.size(); ++i)
        if (turrets[i].id == tid) {
          // Moving k to the new index keeps the loop going down from this turret's present place.
          k = i;
          t = &turrets[i];
        }
      if (!t) continue;
    }

    // Only the authority ends a turret's life; elsewhere the timer may run past zero until the
    // removal event arrives. It leaves without an explosion.
    if (authority && t->t <= 0.0f) {
      const int64_t tid = t->id;
      _remove_turret(tid, false);
      _broadcast(Ev::TURRET, Value::array({tid}));
    }
  }
}

void Match::turret_fire_fx(const Vec3& muzzle, const Vec3& end) {
  if (is_server()) return;
  if (FxApi* f = fx_api()) {
    f->tracer(muzzle, end);
    f->flash(muzzle, TURRET_FLASH);
  }
  SoundService::play_at("smg", muzzle, 0.0f, TURRET_SND_PITCH, TURRET_SND_RANGE);
}

// --- artillery -----------------------------------------------------------------------

void Match::_tick_strikes(float delta) {
  for (size_t k = strikes.size(); k-- > 0;) {
    if (k >= strikes.size()) continue;
    StrikeEntry& s = strikes[k];
    s.t -= delta;
    if (s.t > 0.0f) continue;
    s.n += 1;
    // The gap is set afresh, not added to the overrun, so a long step drops one shell and never
    // several at once. Clients count shells too, which is how their copy of the strike ends.
    s.t = STRIKE_GAP;
    const int shells = s.n;
    if (authority) {
      const float angle = rng.randf() * TAU;
      // The square root spreads shells evenly over the disc. A draw of 0.25 gives half the radius,
      // so a quarter of them land in the inner half, which holds a quarter of the area.
      const float r = STRIKE_RADIUS * std::sqrt(rng.randf());
      const Vec3 c = s.pos;
      const Vec3 p(c.x + std::cos(angle) * r, c.y, c.z + std::sin(angle) * r);
      // Cast from high above, so a roof over the point takes the shell. Without a hit the target's
      // height is used.
      const std::optional<RayHit> ground =
          world_ray(*this, Vec3(p.x, SHELL_RAY_TOP, p.z), Vec3(p.x, SHELL_RAY_BOTTOM, p.z));
      const Vec3 at = ground ? ground->position : p;
      // Own shells hurt the caller too.
      explode(at + Vec3(0.0f, SHELL_LIFT, 0.0f), s.owner, W_ARTY, SHELL_RADIUS, SHELL_DAMAGE);
    }
    // `s` may be stale after the blast; the strike is still at index k.
    if (shells >= STRIKE_SHELLS && k < strikes.size()) strikes.erase(strikes.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

// --- recon ---------------------------------------------------------------------------

void Match::_tick_recon(float delta) {
  if (is_server()) return;
  recon_sweep_t -= delta;
  if (recon_sweep_t > 0.0) return;
  recon_sweep_t = RECON_SWEEP;
  for (const Actor* a : actor_list) {
    if (!a->view()) continue;
    // Team play keeps one sweep per team under key 0 or 1, otherwise one per actor; `recon_dots`
    // must build its key the same way.
    const int64_t key = teams ? int64_t{a->team == 1 ? 1 : 0} : a->actor_id;
    ReconSweep sweep;
    if (recon_active(*a)) {
      for (const Actor* e : actor_list) {
        if (e == a || !e->alive || e->in_backrooms || e->perk == "offgrid"sv || !are_enemies(*a, *e)) continue;
        sweep[e->actor_id] = ReconPing{e->feet(), now};
      }
    }
    // Stored even when recon is off: the empty sweep wipes the old dots. Pings hold the position
    // at sweep time, so dots stand still until the next sweep.
    recon_pings[key] = std::move(sweep);
  }
}

bool Match::recon_active(const Actor& viewer) const {
  if (teams) return recon_until[viewer.team == 1 ? 1 : 0] > now;
  auto it = recon_actor.find(viewer.actor_id);
  return it != recon_actor.end() && it->second > now;
}

Match::ReconSweep Match::recon_dots(const Actor& viewer) const {
  const int64_t key = teams ? int64_t{viewer.team == 1 ? 1 : 0} : viewer.actor_id;
  auto it = recon_pings.find(key);
  return it == recon_pings.end() ? ReconSweep{} : it->second;
}

// Firing reveals an enemy to everyone for REVEAL_TIME, whatever the recon state, so the viewer
// plays no part.
bool Match::is_revealed(const Actor& enemy, const Actor& /*viewer*/) const {
  return now - enemy.last_fire_time < REVEAL_TIME;
}

// --- the step and resets -------------------------------------------------------------

void Match::_tick_equipment(float delta) {
  _tick_nades(delta);
  _tick_drops(delta);
  _tick_turrets(delta);
  _tick_strikes(delta);
  _tick_recon(delta);
  while (!announce.empty() && now - announce.front().t > ANNOUNCE_LIFE) announce.erase(announce.begin());
}

// Models are freed before the entries that refer to them are dropped. Recon is separate and needs
// `_reset_recon`.
void Match::_clear_streaks() {
  for (const TurretEntry& t : turrets)
    if (Node3D* v = t.node.get()) v->queue_free();
  turrets.clear();
  strikes.clear();
}

void Match::_reset_recon() {
  // An end time of -1 counts as expired for any match time from zero up.
  recon_until = {-1.0, -1.0};
  recon_owner = {-1, -1};
  recon_actor.clear();
  recon_pings.clear();
  recon_sweep_t = 0.0;
}

}  // namespace quorl
