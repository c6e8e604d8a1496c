// Sight and gaze, heading toward a target over the grid, wandering, and the
// behaviour of each kind.
#include "core/api/sound_service.h"
#include "explore/creatures/br_ent_math.h"
#include "explore/creatures/br_entities.h"
#include "explore/driver/backrooms.h"
#include "engine/physics/character_body.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace quorl {

namespace {

constexpr float BASE_Y = float(Backrooms::BASE_Y);
// Furthest the search goes from its start, in cells on each axis. That square holds 23 x 23 = 529
// cells, so on open ground PATH_VISITS can end the search first.
constexpr int PATH_SPAN = 11;
constexpr int PATH_VISITS = 500;

using br_ent::hdist;
using br_ent::passes;

// A creature whose body is gone reads as standing at the origin.
Vec3 pos_of(const BrCreature& e) { return e.node ? e.node->global_position() : Vec3(0.0f); }

}  // namespace

bool BrEntities::moving_fast(const BrLead& lead) {
  // Only ground speed counts, so falling is not moving fast.
  return lead.sprinting || std::hypot(lead.vel.x, lead.vel.z) > 5.0f;
}

// Cosine of the angle between the lead's aim and a point 60% up the creature: 1 is dead centre,
// negative is behind.
float BrEntities::look(const BrCreature& e, const BrLead& lead) const {
  const Vec3 at = pos_of(e) + Vec3(0.0f, 0.6f * e.spec->h, 0.0f);
  return glm::dot(lead.aim, safe_normalized(at - lead.eye));
}

// 0.78 is a cone of about 39 degrees around the aim. It also needs e.see, so breaking the line of
// sight ends the watching.
bool BrEntities::watched(const BrCreature& e, const BrLead& lead) const { return e.see && look(e, lead) > 0.78f; }

void BrEntities::_sight(BrCreature& e, float delta, const BrLead& lead) {
  e.see_t -= delta;
  if (e.see_t > 0.0f) return;
  // Five tests a second, so e.see can be up to 0.2 s old everywhere it is read.
  e.see_t = 0.2f;
  const Vec3 p = pos_of(e);
  // Distance comes first and spares the ray for creatures out of range. The ray starts no higher
  // than 1.3 above the body's position, however tall the kind.
  e.see = hdist(p, lead.feet) < e.spec->sense &&
          !_wq->ray(p + Vec3(0.0f, std::min(1.3f, e.spec->h), 0.0f), lead.eye).has_value();
}

std::optional<Vec3> BrEntities::_waypoint(const Vec3& from, const Vec3& to) {
  BrOut* q = br->probe.get();
  // Without a grid to search, the creature heads straight for the target.
  if (!_grid() || !q) return to;
  return grid_waypoint(from, to, q->cell, [q](int gi, int gj, int dx, int dz) { return q->passable(gi, gj, dx, dz); });
}

std::optional<Vec3> BrEntities::grid_waypoint(const Vec3& from, const Vec3& to, double cs, const Passable& passable) {
  using C = std::pair<int, int>;
  // floor, not a plain cast: with 4 m cells, x = -0.5 must fall in cell -1, while truncation would
  // merge it with cell 0.
  const C a{int(std::floor(from.x / cs)), int(std::floor(from.z / cs))};
  const C b{int(std::floor(to.x / cs)), int(std::floor(to.z / cs))};
  if (a == b) return to;
  static constexpr int STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  // Maps each reached cell to the one it was reached from. The start maps to itself, which marks
  // it as visited.
  std::map<C, C> came{{a, a}};
  std::deque<C> open{a};
  bool found = false;
  for (int taken = 0; !open.empty() && taken < PATH_VISITS; ++taken) {
    const C c = open.front();
    open.pop_front();
    if (c == b) {
      found = true;
      break;
    }
    for (const auto& s : STEPS) {
      const C n{c.first + s[0], c.second + s[1]};
      if (std::abs(n.first - a.first) > PATH_SPAN || std::abs(n.second - a.second) > PATH_SPAN) continue;
      if (came.count(n) || !passable(c.first, c.second, s[0], s[1])) continue;
      came[n] = c;
      open.push_back(n);
    }
  }
  // The goal is walled off, out of span or beyond the visit limit; _toward then stands still until
  // its next plan.
  if (!found) return std::nullopt;
  // Walks back from the goal to the cell right after the start. It relies on a != b, settled
  // above.
  C s = b;
  while (came[s] != a) s = came[s];
  auto centre = [&](const C& c) { return Vec3(float((c.first + 0.5) * cs), from.y, float((c.second + 0.5) * cs)); };
  // The middle of the edge shared by the two cells. With 4 m cells, going from (0,0) to (1,0), the
  // centres are at x 2 and 6, so it aims for x 4 and lines up with the opening, then for x 6 once
  // within 0.5 m.
  const Vec3 mid = (centre(a) + centre(s)) * 0.5f;
  return hdist(from, mid) < 0.5f ? centre(s) : mid;
}

Vec3 BrEntities::_toward(BrCreature& e, const Vec3& target, float speed, float delta) {
  e.path_t -= delta;
  const Vec3 p = pos_of(e);
  if (e.path_t <= 0.0f) {
    e.path_t = 0.35f;
    // Between plans it keeps heading for where the target was, up to 0.35 s ago. In sight it goes
    // straight, without a search.
    e.way = e.see ? std::optional<Vec3>(target) : _waypoint(p, target);
  }
  // Stopping within 5 cm keeps it from jittering back and forth over the waypoint.
  if (!e.way || hdist(p, *e.way) < 0.05f) return Vec3(0.0f);
  return safe_normalized(Vec3(e.way->x - p.x, 0.0f, e.way->z - p.z)) * speed;
}

Vec3 BrEntities::_wander(BrCreature& e, float speed, float delta) {
  e.wt -= delta;
  if (e.wt <= 0.0f) {
    e.wt = rng.randf_range(2.0f, 6.0f);
    const float ang = rng.randf_range(0.0f, TAU);
    // Three choices in ten are a pause. The speed is fixed at the choice, so a different `speed`
    // only shows at the next one.
    const float s = rng.randf() < 0.7f ? speed : 0.0f;
    e.wander = Vec3(std::cos(ang), 0.0f, std::sin(ang)) * s;
  }
  return e.wander;
}

// Some branches leave want alone to mean standing still, so the caller must pass it in as zero.
// After remove(e) the code returns false at once and does not touch e again.
bool BrEntities::_behave(BrCreature& e, float delta, const BrLead& lead, Vec3& want, bool& face) {
  const BrKind& k = *e.spec;
  const Vec3 p = pos_of(e);
  const float d = hdist(p, lead.feet);
  const bool fast = moving_fast(lead);
  const bool mild = _mild();
  Rng& r = rng;
  auto pursue = [&](float speed) { want = _toward(e, lead.feet, speed, delta); };
  // Sight keeps the alert topped up at `keep`; once sight is lost it runs down, so pursuit lasts
  // about `keep` seconds more.
  auto fall = [&](float keep) {
    if (e.see) e.alert = keep;
    e.alert -= delta;
  };

  switch (k.ai) {
    case BrAi::CHASE:
      fall(7.0f);
      if (e.alert > 0.0f) pursue(k.speed);
      else want = _wander(e, 0.8f, delta);
      break;

    case BrAi::HOUND:
      if (e.state == 0) {
        want = _wander(e, 1.0f, delta);
        if (e.see) {
          e.state = 1;
          e.t = 0.0f;
          SoundService::play_at("growl", p + Vec3(0.0f, 0.6f, 0.0f), 2.0f, r.randf_range(0.85f, 1.1f), 40.0f);
          br->say_once("hound", "a low growl. hold its eye, then back away. do not bolt");
        }
      } else if (e.state == 1) {
        face = true;
        const float m = mild ? 2.0f : 1.0f;
        const bool w = watched(e, lead);
        // How long the standoff lasts: 2.8 s under the lead's gaze, 0.7 s without it, 0.4 s if the
        // lead runs. Mild doubles the first two, not the last.
        if ((w && e.t > 2.8f * m) || (!w && e.t > 0.7f * m) || (fast && e.t > 0.4f)) {
          e.state = 2;
          e.alert = 8.0f;
        }
      } else {
        fall(8.0f);
        pursue(k.speed * (mild ? 0.75f : 1.0f));
        if (e.alert <= 0.0f) e.state = 0;
      }
      break;

    case BrAi::FACELING:
      face = d < 6.0f;
      if (e.state == 0) {
        want = _wander(e, k.speed, delta);
        // Fills while the lead is within 1.5 m and drains at the same rate outside: 2 s close,
        // then 1 s away, leaves 1.
        e.crowd = d < 1.5f ? e.crowd + delta : std::max(0.0f, e.crowd - delta);
        if (e.crowd > (mild ? 5.0f : 2.5f)) {
          e.state = 1;
          e.t = 0.0f;
          SoundService::play_at("hurt", p, 0.0f, 0.6f, 30.0f);
        }
      } else {
        pursue(4.7f);
        if (e.t > 9.0f) {
          e.state = 0;
          e.crowd = 0.0f;
        }
      }
      break;

    case BrAi::STALK:
      if (e.state == 0) {
        if (e.see || e.alert > 0.0f) pursue(k.speed);
        else want = _wander(e, 1.0f, delta);
        if (e.see) {
          e.alert = 6.0f;
          // Fires once each time e.t crosses a multiple of 4 s, as in the step from 3.99 to 4.01.
          if (d < 12.0f && passes(e.t, delta, 4.0f)) {
            SoundService::play_at("garble", p + Vec3(0.0f, 1.6f, 0.0f), 0.0f, r.randf_range(0.8f, 1.1f), 26.0f);
            br->say_once("skin", "it keeps repeating the same word. walk away calmly");
          }
        }
        e.alert -= delta;
        if (e.see && (d < 4.5f || (d < 14.0f && fast))) {
          e.state = 1;
          e.alert = 7.0f;
        }
      } else {
        fall(7.0f);
        pursue(5.8f);
        if (e.alert <= 0.0f) e.state = 0;
      }
      break;

    case BrAi::PEEK:
      if (e.state == 0) {
        face = true;
        if (watched(e, lead)) {
          // Not reset when the lead looks away, so short glances add up to the 4 s that set it
          // off.
          e.seen_t += delta;
          br->say_once("peek", "something tall is standing at the corner. back away and break line of sight");
        } else if (d > 9.0f) {
          pursue(2.6f);
        }
        if (d < 9.0f || e.seen_t > 4.0f) {
          e.state = 1;
          e.alert = 5.0f;
          SoundService::play_at("shriek", p + Vec3(0.0f, 2.0f, 0.0f), 6.0f, r.randf_range(0.9f, 1.05f), 90.0f);
        }
        if (e.life > 70.0f && !e.see) {
          remove(e);
          return false;
        }
      } else {
        fall(5.0f);
        pursue(k.speed);
        if (e.alert <= 0.0f) {
          remove(e);
          return false;
        }
      }
      break;

    case BrAi::CREEP:
    case BrAi::STATUE:
      // Moves only while unwatched, and for up to 12 s after it last saw the lead.
      if (!watched(e, lead) && (e.see || e.alert > 0.0f)) pursue(k.speed);
      if (e.see) {
        e.alert = 12.0f;
        if (k.ai == BrAi::STATUE) br->say_once("statue", "that statue was not there before. do not take your eyes off it");
      }
      e.alert -= delta;
      if (e.life > 120.0f && !e.see) {
        remove(e);
        return false;
      }
      break;

    case BrAi::FOLLOW: {
      face = true;
      // Yaw 0 faces -z, so this points to +z, 2.6 m behind the lead. Starting only beyond 3.2 m
      // keeps it from shuffling at each small move.
      const Vec3 behind = lead.feet + Vec3(std::sin(lead.yaw), 0.0f, std::cos(lead.yaw)) * 2.6f;
      if (d > 3.2f) want = _toward(e, behind, k.speed, delta);
      br->say_once("kitty", "it is three metres tall and has no face. it only follows");
      break;
    }

    case BrAi::CLAY:
      if (br->night) {
        fall(7.0f);
        if (e.alert > 0.0f) pursue(k.speed);
        else want = _wander(e, 1.2f, delta);
      } else {
        want = _wander(e, 1.2f, delta);
      }
      break;

    case BrAi::SMILER: {
      face = true;
      const bool torch = br->torch_on;
      const bool calm = !torch && !fast;
      const bool w = watched(e, lead);
      // The torch alone passes 1 in about 2.2 s, torch and running together in under 1 s. Only
      // calm while holding its gaze brings it down.
      e.aggr += delta * ((torch ? 0.45f : 0.0f) + (fast ? 0.6f : 0.0f) - (calm && w ? 0.3f : 0.0f));
      e.aggr = std::max(0.0f, e.aggr);
      if (e.see) br->say_once("smiler", "a grin in the dark. kill your light, hold its gaze, back away slowly");
      if (e.aggr > 1.0f) pursue(k.speed);
      else if (!w && d > 4.0f) pursue(0.5f);
      const Vec3 c = br->light_at(p);
      // Once aggression is above 1, neither calm nor light makes it leave.
      if ((calm && e.life > 16.0f && e.aggr < 0.3f) || (c.r + c.g + c.b > 0.5f && e.aggr <= 1.0f)) {
        remove(e);
        return false;
      }
      break;
    }

    case BrAi::MOTH: {
      if ((br->torch_on || fast) && d < k.sense) {
        const Vec3 to = lead.feet + Vec3(0.0f, 1.6f, 0.0f) - p;
        // Measured in 3D to a point 1.6 m above the feet; acid kinds hover 2.8 m off, the rest
        // close to 0.8 m.
        want = glm::length(to) < (k.look.acid ? 2.8f : 0.8f) ? Vec3(0.0f) : safe_normalized(to) * k.speed;
      } else {
        want = _wander(e, 1.5f, delta);
        // A slow bob plus a pull toward 1.9 m above BASE_Y, capped at 1 m/s: at 4 m up the pull is
        // -1, not -2.1.
        want.y = std::sin(1.7f * e.t + e.phase) * 0.6f + std::clamp(BASE_Y + 1.9f - p.y, -1.0f, 1.0f);
      }
      if (k.look.acid && d < 4.5f && std::abs(p.y - lead.feet.y) < 3.0f && e.see) {
        br->hurt(delta * 0.13, "the deathmoth's acid ate through you");
        br->say_once("moth", "a deathmoth, spitting acid. put your light out and get away from it");
        // Doubling both the clock and the step makes this fire twice a second.
        if (passes(2.0f * e.t, 2.0f * delta, 1.0f)) SoundService::play_at("steamhit", p, -4.0f, 1.5f, 20.0f);
      }
      if (d < 14.0f && passes(3.0f * e.t, 3.0f * delta, 1.0f))
        SoundService::play_at("flutter", p, -8.0f, r.randf_range(0.8f, 1.2f) / std::max(0.5f, k.look.scale), 18.0f);
      if (e.life > 90.0f && d > 20.0f) {
        remove(e);
        return false;
      }
      break;
    }

    case BrAi::GRAB:
      // This kind sets no velocity here; it only makes a sound every 0.67 s while the lead is
      // within 4 m.
      if (d < 4.0f && passes(1.5f * e.t, 1.5f * delta, 1.0f)) SoundService::play_at("scuttle", p, -6.0f, 0.7f, 12.0f);
      break;
  }
  return true;
}

}  // namespace quorl
