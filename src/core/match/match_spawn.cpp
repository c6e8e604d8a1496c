// Where and how actors (re)appear: spawn choice by zone, distance, sight and
// crowding; the side swap of team modes; the fixed duel points.
#include "core/bots/bot_brain.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorl {

namespace {

// Scores candidate points and brings an actor back at the chosen one. pick_spawn goes through
// groups of points in order of preference and stops at the first that offers a point far from
// enemies and out of their sight; otherwise it uses a fallback remembered across all groups.
// _respawn may replace that choice with a duel point, then resets the actor, wakes its brain and
// reports the spawn. Picking is not a pure query: it draws from the match's `rng` and in team
// modes may swap `team_zone`.
constexpr float EYE_OF_SPAWN = 1.4f;  // enemies are tested against this point above a spawn
constexpr float NO_ENEMY_DIST = 999.0f;
constexpr int NAV_SPAWN_CANDIDATES = 24;

}  // namespace

bool Match::_seen_from(const Actor& enemy, const Vec3& c) const {
  const PhysicsWorld* pw = PhysicsWorld::find(world());
  if (!pw) return true;  // no collision at all: nothing hides the point
  return !pw->ray_blocked(enemy.eye_pos(), c + Vec3(0.0f, EYE_OF_SPAWN, 0.0f), G::L_WORLD);
}

SpawnPick Match::pick_spawn(Actor& a) {
  std::vector<const Actor*> enemies;
  for (const Actor* e : actor_list)
    if (e != &a && e->alive && !e->in_backrooms && are_enemies(a, *e)) enemies.push_back(e);

  const int own_side = team_zone[a.team == 1 ? 1 : 0];
  if (teams && now >= _flip_lock) {
    int own = 0, other = 0;
    for (const Actor* e : enemies) {
      const int z = arena.zone_of(e->feet());
      if (z == own_side) ++own;
      else if (z == 1 - own_side) ++other;
    }
    // The sides swap once at least two enemies hold this team's zone and outnumber those in the
    // other: 3 against 1 swaps, 2 against 2 does not. The lock keeps the next respawns from
    // swapping straight back.
    if (own >= 2 && own > other) {
      std::swap(team_zone[0], team_zone[1]);
      _flip_lock = now + ZONE_FLIP_LOCK;
    }
  }

  std::vector<std::vector<Vec3>> groups;
  if (teams) {
    // Read again, because the swap above may have made `own_side` stale.
    const int side = team_zone[a.team == 1 ? 1 : 0];
    groups.push_back(arena.spawns[static_cast<size_t>(side)]);
    groups.push_back(arena.spawns[static_cast<size_t>(1 - side)]);
  } else {
    std::vector<Vec3> all = arena.spawns[0];
    all.insert(all.end(), arena.spawns[1].begin(), arena.spawns[1].end());
    groups.push_back(std::move(all));
  }
  // Random walkable points as a last resort. An empty grid has none to
  // offer (its zero vector is no place).
  if (nav && !nav->empty()) {
    std::vector<Vec3> extra;
    extra.reserve(NAV_SPAWN_CANDIDATES);
    for (int i = 0; i < NAV_SPAWN_CANDIDATES; ++i) extra.push_back(nav->random_point(rng) + Vec3(0.0f, 0.1f, 0.0f));
    groups.push_back(std::move(extra));
  }

  Vec3 fallback(0.0f);
  float fallback_s = -1.0f;
  for (const std::vector<Vec3>& group : groups) {
    Vec3 choice(0.0f);
    float choice_s = -1.0f;
    for (const Vec3& c : group) {
      float md = NO_ENEMY_DIST;
      bool seen = false;
      for (const Actor* e : enemies) {
        const float d = glm::distance(c, e->feet());
        md = std::min(md, d);
        // A ray is cast only for enemies within SPAWN_SIGHT_DIST and only until one of them sees
        // the point, which spares physics queries.
        if (!seen && d <= SPAWN_SIGHT_DIST && _seen_from(*e, c)) seen = true;
      }
      float crowd = 0.0f;
      for (const Actor* o : actor_list) {
        // Friends crowd a point just as enemies do.
        if (o != &a && o->alive && glm::distance(c, o->feet()) < SPAWN_CROWD_DIST) {
          crowd = 50.0f;
          break;
        }
      }
      const float chance = rng.randf_range(0.0f, 3.0f);
      // Distance counts up to a cap, and up to 3 random points vary the choice among similar
      // places. With the nearest enemy at 20 m, below the cap, and a chance of 1.5 the score is
      // 21.5, or -28.5 if the point is crowded.
      const float s = std::min(md, SPAWN_DIST_CAP) + chance - crowd;
      // The fallback is updated before the safety test, so it can be a point that is seen or close
      // to an enemy.
      if (s > fallback_s) {
        fallback = c;
        fallback_s = s;
      }
      if (md < SPAWN_SAFE_DIST || seen) continue;
      if (s > choice_s) {
        choice = c;
        choice_s = s;
      }
    }
    // With -z as forward, this yaw faces the map's origin: at (10, 0, 0) it is pi/2, which looks
    // along -x.
    if (choice_s > 0.0f) return {choice, std::atan2(choice.x, choice.z), _spawn_index(choice)};
  }
  return {fallback, std::atan2(fallback.x, fallback.z), _spawn_index(fallback)};
}

int Match::_spawn_index(const Vec3& pos) const { return arena.spawn_number(pos); }

void Match::_respawn(Actor& a) {
  SpawnPick sp = pick_spawn(a);
  if (G::has_arg("duel") && !a.is_bot) {
    const int t = a.team == 1 ? 1 : 0;
    const float yaw = t == 0 ? -PI / 2.0f : PI / 2.0f;
    Vec3 at(0.0f);
    if (arena.map_id == "freight") {
      at = t == 0 ? Vec3(-12.0f, 0.1f, 10.5f) : Vec3(12.0f, 0.1f, 10.5f);
    } else if (arena.spawns[static_cast<size_t>(t)].size() > 3) {
      at = arena.spawns[static_cast<size_t>(t)][3];
    }
    // -1 marks a place that did not come from the spawn choice.
    sp = {at, yaw, -1};
  }
  a.spawn(sp.pos, sp.yaw);
  a.spawn_idx = sp.number;
  a.damage_first.clear();
  a.in_q.clear();
  if (auto* b = BotBrain::of(a.brain.get())) b->on_spawn();
  if (is_server()) {
    const int wi = a.weapons.empty() ? 0 : std::max(0, G::weapon_index(a.weapons.front().id));
    _broadcast(Ev::SPAWN, Value::array({a.actor_id, sp.pos, static_cast<double>(sp.yaw), wi}));
  }
  if (telemetry.is_open()) {
    // Enemies inside the exploration mode count here too.
    float nearest = NO_ENEMY_DIST;
    for (const Actor* e : actor_list)
      if (e != &a && e->alive && are_enemies(a, *e)) nearest = std::min(nearest, glm::distance(sp.pos, e->feet()));
    // Rounds to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    const auto tenth = [](double v) { return std::round(v * 10.0) / 10.0; };
    tele(Value::map({{"ev", "spawn"},
                     {"bot", a.is_bot},
                     {"id", a.actor_id},
                     {"name", a.actor_name},
                     {"nearest_enemy_m", tenth(nearest)},
                     {"spawn_idx", sp.number},
                     {"team", a.team},
                     {"x", tenth(sp.pos.x)},
                     {"z", tenth(sp.pos.z)}}));
  }
}

}  // namespace quorl
