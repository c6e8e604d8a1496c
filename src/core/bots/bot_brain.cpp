/*
 * Plays a bot by filling in its actor's command fields and view angles. Each step counts down to
 * the next round of thinking, which picks a target, weapon actions and a path. Steering then turns
 * the path or fight into a move and a wanted heading, aiming turns the view toward it and decides
 * on fire, and a last pass bounds the results. Actors are held by id and looked up again when
 * needed, and every random draw comes from the brain's own generator.
 */
#include "core/bots/bot_brain.h"

#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

float horizontal_length(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

Vec3 horizontal(const Vec3& v) { return {v.x, 0.0f, v.z}; }

float finite_or(float v, float def) { return std::isfinite(v) ? v : def; }

// Pitch of a direction: positive looks up.
float pitch_of(const Vec3& d) { return std::atan2(d.y, horizontal_length(d)); }

}  // namespace

// Skill is clamped to 0..2 because it indexes the reaction, aim error and turn tables unchecked.
// The seed mixes in the actor id, so bots made from the same match state still draw differently,
// and the random first delay spreads their thinking over several steps.
BotBrain::BotBrain(Actor& a, Match& game, int64_t sk) : Node("BotBrain"), _game(&game) {
  skill = static_cast<int>(std::clamp<int64_t>(sk, 0, 2));
  actor_id = a.actor_id;
  rng.set_seed(game.rng.state() ^ (static_cast<uint64_t>(a.actor_id) * 0x9E3779B97F4A7C15ULL));
  think_t = rng.randf_range(0.0f, 0.2f);
  last_p = a.feet();
  want_yaw = a.yaw;
}

Match* BotBrain::game() const { return _game.get(); }

// Null once the match is gone or no longer knows the id, so callers test the result.
Actor* BotBrain::a() const {
  Match* m = game();
  return m ? m->actor_by_id(actor_id) : nullptr;
}

// Id 0 stands for no target, and a dead target counts as none even before the next round of
// thinking clears it.
Actor* BotBrain::target_actor() const {
  Match* m = game();
  if (!m || target == 0) return nullptr;
  Actor* t = m->actor_by_id(target);
  return t && t->alive ? t : nullptr;
}

// A normally distributed value with mean 0 and deviation 1; `_aim` scales it by the error wanted.
float BotBrain::_normal() {
  // Box-Muller; the first draw kept off 0 so the logarithm stays finite
  const float u1 = 1.0f - rng.randf();
  const float u2 = rng.randf();
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(TAU * u2);
}

// --- the step ------------------------------------------------------------------------

void BotBrain::tick(float delta) {
  if (Actor* me = a()) tick(*me, delta);
}

// A bad or negative delta becomes 0, so no timer runs backwards or turns into NaN. Outside play,
// or when dead, the held commands are released and the timers stand still.
void BotBrain::tick(Actor& me, float delta) {
  Match* m = game();
  if (!m) return;
  if (!std::isfinite(delta) || delta < 0.0f) delta = 0.0f;
  if (!me.alive || m->state != "play"sv) {
    me.c_move = Vec2(0.0f);
    me.c_fire = me.c_ads = me.c_sprint = false;
    return;
  }
  think_t -= delta;
  if (think_t <= 0.0f) {
    think_t = THINK_EVERY + rng.randf_range(0.0f, THINK_JITTER);
    _think(me);
  }
  // Nothing in steering or aiming changes the target: looked up once.
  const Actor* tgt = target_actor();
  // Order matters: steering sets the wanted heading out of combat, aiming turns toward it in the
  // same step, and the clean-up must see what both have written.
  _steer(me, tgt, delta);
  _aim(me, tgt, delta);
  _clean(me);
}

// Forgets the last life's target, path and sighting. With the sighting at -99, even a clock at 0
// gives an age of 99 seconds, well outside the grenade window.
void BotBrain::on_spawn() {
  target = 0;
  path.clear();
  path_i = 0;
  has_goal = false;
  last_seen_t = -99.0;
  stuck_n = 0;
  if (Actor* me = a()) {
    last_p = me->feet();
    want_yaw = me->yaw;
  }
}

// A hit only gives a place to look at, and only while there is no living target. Becoming a target
// still takes the sight test in `_think`.
void BotBrain::on_damaged(const Actor* attacker) {
  if (!attacker || target_actor()) return;
  const Vec3 at = attacker->feet();
  if (!is_finite(at)) return;
  alert_pos = at;
  alert_dir_t = ALERT_TIME;
}

// Whatever went wrong upstream, nothing non-finite leaves the brain.
void BotBrain::_clean(Actor& me) {
  if (!std::isfinite(me.c_move.x) || !std::isfinite(me.c_move.y)) me.c_move = Vec2(0.0f);
  const float len = glm::length(me.c_move);
  if (len > 1.0f) me.c_move /= len;
  me.yaw = wrap_angle(me.yaw);
  me.pitch = std::isfinite(me.pitch) ? clampf(me.pitch, -PITCH_LIMIT, PITCH_LIMIT) : 0.0f;
  want_yaw = finite_or(want_yaw, me.yaw);
  want_pitch = finite_or(want_pitch, 0.0f);
  // The error is built up from its own previous value, so a single NaN would stay in it for good
  // unless reset here.
  if (!std::isfinite(aim_err.x) || !std::isfinite(aim_err.y)) aim_err = Vec2(0.0f);
}

// --- sight ---------------------------------------------------------------------------

bool BotBrain::_visible(const Actor& me, const Actor& e) const {
  const Vec3 eye = me.eye_pos();
  const Vec3 chest = e.chest_pos();
  const Vec3 to = chest - eye;
  const float dist = glm::length(to);
  if (!std::isfinite(dist) || dist > SIGHT_RANGE) return false;
  const Match* m = game();
  const double now = m ? m->now : 0.0;
  // Recent gunfire nearby excuses an enemy from the view cone, but not from the wall test below.
  const bool heard = now - e.last_fire_time <= HEAR_TIME && dist <= HEAR_RANGE;
  const float cosine = glm::dot(safe_normalized(me.aim_dir()), safe_normalized(to));
  // Written as a negated >= so that a NaN cosine counts as outside the cone. The current target is
  // exempt, so turning away does not lose it.
  if (!(cosine >= VIEW_COS) && dist > NEAR_SENSE && !heard && e.actor_id != target) return false;
  const PhysicsWorld* pw = m ? PhysicsWorld::find(m->world()) : nullptr;
  if (!pw) return true;  // nothing to hide behind
  // The chest is tried first, then the eyes, so an enemy looking over low cover is still seen.
  if (!pw->ray_blocked(eye, chest, G::L_WORLD)) return true;
  return !pw->ray_blocked(eye, e.eye_pos(), G::L_WORLD);
}

// --- think ---------------------------------------------------------------------------

void BotBrain::_think(Actor& me) {
  // Dereferenced without a test: `tick` has already checked that the match is there.
  Match& m = *game();
  const Vec3 feet = me.feet();

  // 1. target: the nearest enemy that passes the sight test (the earlier in
  // the roster of two as near). Sight costs rays, so the nearest are tried
  // first and the first seen is the one.
  Actor* best = nullptr;
  float best_d = 0.0f;
  _near.clear();
  for (Actor* e : m.actor_list) {
    if (e == &me || !e->alive || e->in_backrooms || !m.are_enemies(me, *e)) continue;
    const float d = glm::distance(feet, e->feet());
    // A NaN distance would break the ordering that the sort relies on.
    if (std::isfinite(d)) _near.push_back({d, e});
  }
  std::stable_sort(_near.begin(), _near.end(), [](const Near& a, const Near& b) { return a.d < b.d; });
  for (const Near& n : _near) {
    if (!_visible(me, *n.e)) continue;
    best = n.e;
    best_d = n.d;
    break;
  }
  if (best) {
    // The delay is drawn only when the target changes, not on every sighting. It is halved when
    // the old target is still in the roster, dead or alive; after a round without a target the
    // full delay applies.
    if (best->actor_id != target) {
      const bool switching = target != 0 && m.actor_by_id(target) != nullptr;
      react_t = REACT[static_cast<size_t>(skill)] * rng.randf_range(0.8f, 1.3f);
      if (switching) react_t *= 0.5f;
    }
    target = best->actor_id;
    last_seen_pos = best->feet();
    last_seen_t = m.now;
  } else {
    // Only the id is dropped. The last seen place and time stay, and drive the chase and the
    // grenade below.
    target = 0;
  }
  Actor* tgt = best;

  const CarriedWeapon& w = me.cur();
  const WeaponData& d = me.wd();
  // 2. reload between fights
  if (!tgt && static_cast<float>(w.mag) < 0.5f * static_cast<float>(d.mag) && !me.reloading) me.c_reload = true;
  // 3. an empty weapon with nothing left to load
  if (w.mag <= 0 && w.reserve <= 0 && me.weapons.size() > 1) me.c_switch = true;
  // 4. knife
  if (tgt && best_d < KNIFE_RANGE) me.c_melee = true;
  // 5. scorestreaks: artillery only with a fresh sighting to aim at
  const double since = m.now - last_seen_t;
  if (me.streak_ready(0) || me.streak_ready(2) || (me.streak_ready(1) && since < ARTY_SIGHTING)) me.c_streak = true;
  // 6. a grenade where the enemy was last seen
  if (!tgt && since > 0.7 && since < 2.5 && me.grenades > 0 && me.gren_cd <= 0.0f) {
    const Vec3 eye = me.eye_pos();
    const float dist = glm::distance(eye, last_seen_pos);
    if (dist > 8.0f && dist < 26.0f && rng.randf() < 0.18f) {
      _face(me, last_seen_pos);
      me.yaw = want_yaw;
      me.pitch = clampf(0.12f + 0.012f * dist, 0.1f, 0.5f);
      me.c_grenade = true;
    }
  }
  // 7. paths
  repath_t -= REPATH_STEP;
  // The path timer drops by a fixed amount per round of thinking, not by delta, and limits how
  // often a path is searched for. Roaming ignores it and waits until the path is used up.
  if (tgt) {
    if (repath_t <= 0.0f) {
      _set_goal(me, tgt->feet());
      repath_t = REPATH_TARGET;
    }
  } else if (since < CHASE_MEMORY) {
    if (repath_t <= 0.0f) {
      _set_goal(me, last_seen_pos);
      repath_t = REPATH_LAST_SEEN;
    }
  } else if (!has_goal || path_i >= path.size()) {
    _roam(me);
  }
}

void BotBrain::_roam(Actor& me) {
  Match& m = *game();
  std::vector<const Actor*> enemies;
  for (const Actor* e : m.actor_list)
    if (e != &me && e->alive && !e->in_backrooms && m.are_enemies(me, *e)) enemies.push_back(e);
  // The enemy is picked from all living ones, seen or not, and the random offset keeps the goal
  // from being its exact place.
  if (!enemies.empty() && rng.randf() < ROAM_NEAR_ENEMY) {
    const auto i = static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(enemies.size()) - 1));
    const float ox = rng.randf_range(-ROAM_SPREAD, ROAM_SPREAD);
    const float oz = rng.randf_range(-ROAM_SPREAD, ROAM_SPREAD);
    _set_goal(me, enemies[i]->feet() + Vec3(ox, 0.0f, oz));
  } else {
    _set_goal(me, m.nav ? m.nav->random_point(rng) : Vec3(0.0f));
  }
}

void BotBrain::_set_goal(Actor& me, const Vec3& to) {
  Match& m = *game();
  has_goal = true;
  goal = to;
  path = m.nav && is_finite(to) ? m.nav->find_path(me.feet(), to) : std::vector<Vec3>{};
  // Starting at the second point keeps the bot from heading for the first one. An empty path
  // counts as already walked, so `_steer` drops the goal.
  path_i = path.size() > 1 ? 1 : 0;
}

void BotBrain::_face(const Actor& me, const Vec3& point) {
  const Vec3 d = point - me.eye_pos();
  // straight above or below has no heading: keep the one there is
  if (horizontal_length(d) > 1e-4f && is_finite(d)) want_yaw = yaw_of(d);
}

// --- steer ---------------------------------------------------------------------------

void BotBrain::_steer(Actor& me, const Actor* tgt, float delta) {
  const bool combat = tgt != nullptr;
  const Vec3 feet = me.feet();

  // 1. strafe rhythm
  if (combat) {
    strafe_t -= delta;
    if (strafe_t <= 0.0f) {
      strafe_t = rng.randf_range(0.5f, 1.4f);
      if (rng.randf() < 0.7f) strafe = -strafe;
      if (rng.randf() < 0.2f) crouch_t = rng.randf_range(0.6f, 1.5f);
    }
  }

  // 2. hold and strafe near the preferred range, else 3. walk the path
  Vec3 move(0.0f);
  bool holding = false;
  if (combat) {
    // the weapon only counts in a fight: a walking bot does not read it
    const WeaponData& d = me.wd();
    const float pref = d.bot_range;
    const Vec3 to = tgt->feet() - feet;
    const float dist = glm::length(to);
    if (std::isfinite(dist) && dist <= ADVANCE_FACTOR * pref) {
      holding = true;
      // With a scoped weapon at long range the move stays zero, yet `holding` is set, so the bot
      // stands still instead of walking its path.
      if (!(d.scope && dist > SCOPE_HOLD)) {
        // a target straight above or below gives no sideways direction: no move
        Vec3 m = safe_normalized(Vec3(-to.z, 0.0f, to.x)) * strafe;
        // The sideways vector is the horizontal direction turned by a right angle: (3, 0, 4) gives
        // (-4, 0, 3). Too close, a share of the opposite direction is added, and normalising again
        // keeps the length at 1.
        if (dist < BACK_FACTOR * pref) m -= BACK_WEIGHT * safe_normalized(to);
        move = safe_normalized(m);
      }
    }
  }
  if (!holding) {
    while (path_i < path.size() && horizontal_length(path[path_i] - feet) < WAYPOINT_REACH) ++path_i;
    if (path_i < path.size()) {
      move = safe_normalized(horizontal(path[path_i] - feet));
    } else {
      has_goal = false;
    }
  }
  move_dir = move;

  // 4. stuck check
  stuck_t += delta;
  if (stuck_t > STUCK_EVERY) {
    stuck_t = 0.0f;
    // Only a bot that wants to move can be stuck, so one standing still on purpose resets the
    // count. The distance is measured from the place noted at the previous check.
    if (glm::length(move) > 0.1f && glm::distance(feet, last_p) < STUCK_MOVED) {
      ++stuck_n;
      me.c_jump = true;
      if (stuck_n >= STUCK_LIMIT) {
        stuck_n = 0;
        strafe = -strafe;
        if (!combat) _roam(me);
      }
    } else {
      stuck_n = 0;
    }
    last_p = feet;
  }

  // 5. stance
  crouch_t -= delta;
  // Crouching starts only while holding a position. A crouched bot asks to rise when the timer
  // ends or the fight is over, but not during a slide.
  if (combat && holding && crouch_t > 0.0f && me.stance == G::Stance::STAND) {
    me.c_stance_tap = true;
  } else if (me.stance == G::Stance::CROUCH && me.slide_t <= 0.0f && (crouch_t <= 0.0f || !combat)) {
    me.c_stance_tap = true;
  } else if (me.stance == G::Stance::PRONE) {
    me.c_stance_hold = true;
  }

  // 6. the move in the bot's own frame: x right, y forward
  const bool moving = glm::length(move) > 0.05f;
  if (moving) {
    // At yaw 0, right is +x and forward is -z, so a move of (0, 0, -1) becomes (0, 1), straight
    // ahead. At a yaw of 90 degrees the same move becomes (1, 0), a step to the right.
    const float c = std::cos(me.yaw), s = std::sin(me.yaw);
    const Vec3 right(c, 0.0f, -s), fwd(-s, 0.0f, -c);
    me.c_move = Vec2(glm::dot(move, right), glm::dot(move, fwd));
  } else {
    me.c_move = Vec2(0.0f);
  }

  // 7. sprint on long walks
  const size_t left = path_i < path.size() ? path.size() - path_i : 0;
  Match* m = game();
  const double now = m ? m->now : 0.0;
  me.c_sprint = !combat && left > static_cast<size_t>(SPRINT_WAYPOINTS) && now - me.last_hurt_time > SPRINT_UNHURT &&
                std::fabs(wrap_angle(me.yaw - want_yaw)) < SPRINT_YAW && !me.reloading;

  // 8. facing out of combat
  if (!combat) {
    if (moving) {
      // For a while after a hit the bot walks on but looks toward the attacker's noted place
      // instead of along its path.
      if (alert_dir_t > 0.0f) {
        _face(me, alert_pos);
        alert_dir_t -= delta;
      } else {
        want_yaw = yaw_of(move);
      }
      want_pitch = 0.0f;
    } else if (alert_dir_t > 0.0f) {
      _face(me, alert_pos);
      alert_dir_t -= delta;
    }
  }
}

// --- aim -----------------------------------------------------------------------------

void BotBrain::_aim(Actor& me, const Actor* tgt, float delta) {
  const auto sk = static_cast<size_t>(skill);
  bool fire = false;
  bool ads = false;
  if (tgt) {
    // 1. aim point with a wandering error
    Vec3 point = tgt->chest_pos();
    if (skill == 2 && tgt->stance == G::Stance::STAND) point.y += HEAD_BIAS;
    err_t -= delta;
    if (err_t <= 0.0f) {
      err_t = rng.randf_range(0.25f, 0.5f);
      const float speed = finite_or(horizontal_length(tgt->vel), 0.0f);
      // A moving target is harder to hit: at 5 m/s the error is 1 + 1.1 = 2.1 times the base.
      const float e = AIM_ERR[sk] * (1.0f + 0.22f * speed);
      const float ey = _normal() * e;
      const float ep = _normal() * 0.7f * e;
      aim_err_goal = Vec2(ey, ep);
    }
    // Closes a part of the gap per step, a tenth at 60 steps a second. The cap at 1 prevents
    // overshooting when a step is long.
    aim_err += (aim_err_goal - aim_err) * std::min(1.0f, 6.0f * delta);
    const Vec3 to = point - me.eye_pos();
    const float dist = glm::length(to);
    // straight above or below: keep the heading there is
    const float true_yaw = horizontal_length(to) > 1e-4f ? yaw_of(to) : me.yaw;
    const float true_pitch = pitch_of(to);
    want_yaw = true_yaw + aim_err.x;
    want_pitch = true_pitch + aim_err.y;

    // 2. reaction and whether the aim is on target
    react_t -= delta;
    // Compares the view with the true direction, not with the wanted one that carries the error,
    // so a large error also holds back fire.
    const bool on_target =
        std::fabs(wrap_angle(me.yaw - true_yaw)) + std::fabs(me.pitch - true_pitch) < ON_TARGET;
    ads = dist > ADS_RANGE;

    // 3. bursts for automatic weapons, taps for the rest
    if (react_t <= 0.0f && on_target) {
      const WeaponData& d = me.wd();
      if (d.mode == "auto"sv) {
        burst_t -= delta;
        if (burst_t <= 0.0f) {
          burst_on = !burst_on;
          if (burst_on) {
            burst_t = rng.randf_range(0.35f, 0.9f);
          } else {
            const float pause = rng.randf_range(0.1f, 0.3f);
            // Pauses grow with distance: 0.2 s becomes 0.4 s at 30 m.
            burst_t = pause * (1.0f + dist / 30.0f);
          }
        }
        fire = burst_on;
      } else {
        tap_t -= delta;
        if (tap_t <= 0.0f) {
          fire = true;
          // Fire is true for one step only and then false until this timer ends, which releases
          // the trigger between shots.
          tap_t = d.shot_interval() + rng.randf_range(0.08f, 0.22f);
          if (d.mode == "burst"sv) tap_t += 0.25f;
        }
      }
    }
  }

  // 5. turn toward the wanted look
  const float turn = TURN[sk];
  // Wrapping picks the shorter way round: from -3.0 to 3.0 rad is a turn of about -0.28, not 6.
  const float dy = wrap_angle(want_yaw - me.yaw);
  // The limit grows with the angle left, so a bot 1 rad off turns at twice the base rate and slows
  // as it closes in.
  const float max_yaw = turn * delta * (1.0f + std::fabs(dy));
  me.yaw = wrap_angle(me.yaw + clampf(dy, -max_yaw, max_yaw));
  const float wp = clampf(finite_or(want_pitch, 0.0f), -PITCH_LIMIT, PITCH_LIMIT);
  const float max_pitch = 0.7f * turn * delta;
  me.pitch += clampf(wp - me.pitch, -max_pitch, max_pitch);
  me.c_fire = fire;
  me.c_ads = ads;
}

}  // namespace quorl
