// The hazards that make a whole level: the sea, pitch darkness, the glass
// courtyard, the automatic points, supply crates, and the ambient noises
// every level plays.
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/mesh_instance_3d.h"
#include "explore/driver/backrooms.h"
#include "explore/driver/br_hazard_rules.h"
#include "explore/driver/br_point_rules.h"

#include <array>
#include <cmath>

namespace quorl {

using namespace br_haz;

// Depths are measured down from SEA_Y, so both are negative while the lead is out of the water.
// _swell is a two-way clock: above zero it counts down to the next swell, below zero it holds
// minus the seconds since the swell began. Everything after the early return therefore belongs to
// a running swell.
void Backrooms::_sea(BrHazStep& s) {
  Actor& a = *s.lead;
  const double feet = SEA_Y - a.feet().y;  // depth of the feet
  const double d = SEA_Y - a.eye_pos().y;  // depth of the eyes
  if (feet > 1.3) a.br_swim = true;
  if (feet > 0.0) {
    // Wading costs 0.004 a second, and 0.011 once the eyes are under.
    hurt(s.dt * (d > 0.0 ? 0.011 : 0.004), "the cold took you");
    say_once("cold", "the water is close to freezing");
  }
  if (d > 0.0) {
    const Vec4 u = sea_under(d);
    fx.set("under", Value::array({u.r, u.g, u.b, u.a}));
    _ease_fog(0.06, s.dt);
    // Taking the minimum keeps a tighter cap that is already set.
    a.br_cap = std::min(a.br_cap, 2.8f);
    _bubble_t -= s.dt;
    if (_bubble_t <= 0.0) {
      _bubble_t = 1.0 / 0.7;
      SoundService::play_flat("bubbles", -10.0f);
    }
    if (d > 6.0) say_once("bubbles", "a steady stream of bubbles rises from somewhere far below");
    if (d > 32.0) caught("something vast rose from the trench");
  } else {
    _ease_fog(_level_fog(), s.dt);
  }
  const double before = _swell;
  // The value from before the subtraction is kept so that the step that crosses zero can be told
  // from later ones. That step alone has before >= 0, so the roar plays once a swell.
  _swell -= s.dt;
  if (_swell >= 0.0) return;
  const double st = -_swell;
  if (before >= 0.0) {
    SoundService::play_flat("roar", -14.0f, 0.5f);
    say_once("swell", "the sea swelled, and then it was calm again");
  }
  const double ang = 0.05 * t_level;
  const Vec3 ahead(static_cast<float>(std::cos(ang)), 0.0f, static_cast<float>(std::sin(ang)));
  const Vec3 aside(-ahead.z, 0.0f, ahead.x);
  const float amount = static_cast<float>(swell_amount(st));
  // The shape passes the lead 45 to the side: 120 ahead at st = 0, 50 ahead at st = 5, level at
  // about 8.6 and 118 behind at 17. It is placed from the lead's current feet, so swimming away
  // does not change the gap.
  Vec3 at = a.feet() + ahead * static_cast<float>(120.0 - 14.0 * st) + aside * 45.0f;
  at.y = static_cast<float>(SEA_Y) - 6.0f + 6.0f * amount;
  if (thing) {
    thing->set_visible(true);
    thing->set_position(at);
  }
  if (water_mat) water_mat->set_param("swell", Value(Vec3(at.x, at.z, amount)));
  // This must come after the block that shows and places the shape, or the last step would leave
  // it visible. A positive _swell starts the next gap.
  if (st > SWELL_LEN) {
    _swell = _uni(35.0, 80.0);
    if (thing) thing->set_visible(false);
    if (water_mat) water_mat->set_param("swell", Value(Vec3(0.0f)));
  }
}

// Serves both the thin floors and the whispering furnace. A hazard the level lacks leaves its tag
// empty, and its half of the loop then never matches.
void Backrooms::_auto_points(BrHazStep& s) {
  Actor& a = *s.lead;
  const Vec3 p = a.feet();
  const auto thin = L.has_haz("thin") ? L.tag_exit("thin") : std::nullopt;
  const auto furnace = L.has_haz("whisper") ? L.tag_exit("furnace") : std::nullopt;
  // Copied: a thin floor builds a chunk, which may grow `chunks`.
  std::vector<BrExitPoint> pts;
  for (const auto& [key, ch] : chunks) pts.insert(pts.end(), ch.exits.begin(), ch.exits.end());
  for (const BrExitPoint& ep : pts) {
    const float d = glm::length(ep.pos - p);
    if (thin && ep.exit == *thin && d < 1.3f) {
      const auto key = br_pts::used_key(ep.pos);
      if (_used.count(key)) continue;
      // The point is marked before the fall, so the same spot cannot give way twice. The return
      // matters too: after the fall p no longer holds the lead's position, and the remaining
      // points would be measured from the old place.
      _used.insert(key);
      _thin_floor(s);
      return;
    }
    // The odds of dt / 6 give about one whisper in six seconds for a furnace point within reach,
    // whatever the step length.
    if (furnace && ep.exit == *furnace && d < 4.0f && _chance(s.dt / 6.0)) {
      SoundService::play_at("whisper", ep.pos, -4.0f, 1.0f, 14.0f);
      say_once("furnace", "the furnace is whispering");
    }
  }
}

void Backrooms::_thin_floor(BrHazStep& s) {
  Actor& a = *s.lead;
  SoundService::play_flat("crack");
  G::haptic(200, 1.0f);
  hurt(0.3, "the floor gave way and you fell a long time");
  // The injury comes first, and if a fade is pending after it, the lead is not moved.
  if (!_fade_to.empty()) return;
  const double cell = probe ? probe->cell : L.cell;
  const float ang = _rand().randf_range(0.0f, TAU);
  // The landing cell is about 9 cells away in a random direction, rounded on each axis. At 45
  // degrees 9 * 0.707 = 6.36, which gives an offset of (6, 6).
  const int ci = s.c.first + static_cast<int>(std::lround(9.0 * std::cos(ang)));
  const int cj = s.c.second + static_cast<int>(std::lround(9.0 * std::sin(ang)));
  const Vec3 to(static_cast<float>((ci + 0.5) * cell), static_cast<float>(BASE_Y + 0.2),
                static_cast<float>((cj + 0.5) * cell));
  // 9 cells may lie past the loaded square: its floor must be there first.
  _build_now(key_of(to));
  a.teleport(to);
  // Without this the speed from before the fall would carry on at the landing place.
  a.vel = Vec3(0.0f);
  if (PlayerViewApi* v = a.view()) v->fade_opaque();
  say("the floor gave way. you are somewhere lower");
}

void Backrooms::_darkness(BrHazStep& s) {
  Actor& a = *s.lead;
  const Vec3 p = a.feet();
  const float fdt = static_cast<float>(s.dt);
  fx.set("phos", std::min(1.0, t_level / 20.0));
  // At this rate a full sanity of 1 lasts about 286 seconds.
  sanity = std::max(0.0f, sanity - 0.0035f * fdt);
  say_once("pitch", "your flashlight does nothing here. feel for the walls. listen for water");
  _touch_t = std::max(0.0, _touch_t - s.dt);
  // The timer limits a lead who slides along a wall to one touch every 0.6 seconds.
  if (a.is_on_wall() && _touch_t <= 0.0) {
    _touch_t = 0.6;
    SoundService::play_flat("touch", -10.0f);
    G::haptic(35, 0.5f);
    // The hash takes the cell and a constant, not the generator, so a wall with a pipe still has
    // it when the lead comes back.
    if (G::hash01(s.c.first, s.c.second, 55) < 0.3)
      say("a pipe runs along the wall here. it is warm", 2.5f);
    else
      say_once("metal", "smooth, cold, hard. like metal");
  }
  // The nearest exit point sounds like water.
  const BrExitPoint* best = nullptr;
  float bd = 0.0f;
  for (const auto& [key, ch] : chunks)
    for (const BrExitPoint& ep : ch.exits) {
      const float d = glm::length(ep.pos - p);
      // The null test lets the first point in, since bd starts at 0 and no distance could be below
      // it.
      if (!best || d < bd) {
        best = &ep;
        bd = d;
      }
    }
  if (best)
    _beacon_play("waves", best->pos, 4.0, 1.0);
  else
    _beacon_stop();
  // Nothing is heard in the first 25 seconds. After that the mean gap shrinks with sanity: 14
  // seconds at 1, 9 at 0.5 and 4 at 0.
  if (t_level <= 25.0 || !_chance(s.dt / pitch_period(sanity))) return;
  static const std::array<const char*, 5> NOISES = {"breath", "scuttle", "whisper", "pipewater", "heart"};
  const int i = static_cast<int>(_rand().randi_range(0, 4));
  const std::string id = NOISES[static_cast<size_t>(i)];
  const double dist = id == "breath" ? 1.2 : _uni(2.0, 6.0);
  SoundService::play_at(id, _around(p, dist, 0.4), 0.0f, 1.0f, 20.0f);
  if (id == "breath") say_once("breath", "something is breathing right beside you. or nothing is");
}

// Here _swell times the courtyard's events: when it runs out, a coin toss picks a bang or 18
// seconds of gramophone. The shortest gap is 25 seconds, so the music has ended before the next
// toss.
void Backrooms::_courtyard(BrHazStep& s) {
  const Vec3 p = s.lead->feet();
  const float fdt = static_cast<float>(s.dt);
  _swell -= s.dt;
  if (_swell <= 0.0) {
    _swell = _uni(25.0, 60.0);
    if (_chance(0.5)) {
      const double x = _uni(-20.0, 20.0);
      SoundService::play_at("bang", Vec3(static_cast<float>(x), static_cast<float>(BASE_Y) + 12.0f, -21.0f), 6.0f,
                            1.0f, 120.0f);
    } else {
      _gram_t = 18.0;
    }
  }
  if (_gram_t > 0.0) {
    _gram_t -= s.dt;
    _beacon_play("swing", Vec3(-20.0f, static_cast<float>(BASE_Y) + 12.0f, 18.0f), 0.0, 0.84);
    sanity = std::max(0.0f, sanity - 0.012f * fdt);
    say_once("gramophone", "a gramophone has started playing somewhere you cannot see");
    // The stop has to follow the play call above, which would otherwise start the beacon again on
    // the last step.
    if (_gram_t <= 0.0) _beacon_stop();
  }
  if (at_glass(p.x, p.z, _gram_t > 0.0)) {
    // Time near the glass adds up and drains at the same rate, so a short step back does not clear
    // it. After 1.5 seconds near and 1 second away 0.5 is left, and just over 1.7 more seconds
    // reach the limit.
    _linger += s.dt;
    sanity = std::max(0.0f, sanity - 0.1f * fdt);
    fx.set("wobble", 0.8);
    say_once("glass", "the figure behind the blinds has turned toward you. step back from the glass");
    if (_linger > GLASS_HOLD) caught("you stood too close to the glass");
  } else {
    _linger = std::max(0.0, _linger - s.dt);
  }
}

// Picks a random point on a level circle of radius dist around c, raised by up.
Vec3 Backrooms::_around(const Vec3& c, double dist, double up) {
  const float ang = _rand().randf_range(0.0f, TAU);
  return c + Vec3(std::cos(ang) * static_cast<float>(dist), static_cast<float>(up), std::sin(ang) * static_cast<float>(dist));
}

void Backrooms::_ambience(double dt, Actor& lead) {
  _noise_t -= dt;
  if (_noise_t > 0.0) return;
  // The timer is drawn anew before the tests below, so a turn that plays nothing still uses up its
  // gap.
  _noise_t = L.drips ? _uni(6.0, 16.0) : _uni(20.0, 45.0);
  const Vec3 p = lead.feet();
  if ((L.sound || L.drips) && !L.has_haz("glass")) {
    static const std::array<const char*, 3> FAR = {"door", "land", "bounce"};
    const std::string id = L.drips ? "drip" : FAR[static_cast<size_t>(_rand().randi_range(0, 2))];
    const double dist = _uni(8.0, 24.0);
    const Vec3 at = _around(p, dist, 1.0);
    const double pitch = _uni(0.6, 1.1);
    SoundService::play_at(id, at, -3.0f, static_cast<float>(pitch), 60.0f);
  }
  // This is separate from the far noise above, so a level without one can still whisper at a lead
  // whose sanity is below half.
  if (sanity < 0.5f && _chance(0.6)) {
    static const std::array<const char*, 3> NEAR = {"whisper", "breath", "scuttle"};
    const std::string id = NEAR[static_cast<size_t>(_rand().randi_range(0, 2))];
    SoundService::play_at(id, _around(p, 3.0, 0.0), -4.0f, 1.0f, 12.0f);
  }
}

void Backrooms::_crates(BrHazStep& s) {
  const Vec3 p = s.lead->feet();
  _crate_t -= s.dt;
  // Counting down keeps the indexes still to come valid if a drop takes entry i out of _dyn, and
  // an empty list ends the loop without wrapping the unsigned index.
  for (size_t i = _dyn.size(); i-- > 0;) {
    _dyn[i].life -= static_cast<float>(s.dt);
    // A crate past its life stays until the lead is more than 9 away, so it does not vanish in
    // plain view.
    if (_dyn[i].life <= 0.0f && glm::length(_dyn[i].pos - p) > 9.0f) _drop_crate(i);
  }
  // Two crates stop new ones. The timer runs on below zero meanwhile, so a place that frees up may
  // be tried at once.
  if (_dyn.size() > 1 || _crate_t > 0.0) return;
  _crate_t = _uni(25.0, 60.0);
  const int dx = static_cast<int>(_rand().randi_range(-4, 4));
  const int dz = static_cast<int>(_rand().randi_range(-4, 4));
  // Leaves the cells 3 or 4 steps away on the longer axis: (2, -3) passes, (2, 2) does not. A
  // rejected draw waits for the next 25 to 60 seconds, as the timer is already set.
  if (std::max(std::abs(dx), std::abs(dz)) < 3 || !probe) return;
  const int ci = s.c.first + dx, cj = s.c.second + dz;
  const auto tag = L.tag_exit("crate");
  if (!tag || !probe->used(ci, cj) || probe->zone(ci, cj) != Z_NONE) return;
  const double cell = probe->cell;
  const Vec3 at(static_cast<float>((ci + 0.3) * cell), static_cast<float>(BASE_Y + 0.3),
                static_cast<float>((cj + 0.3) * cell));
  BrDynCrate c;
  c.pos = at;
  c.life = static_cast<float>(_uni(60.0, 140.0));
  c.exit = BrExitPoint{at, *tag, std::nullopt};
  c.node = _crate_node(at);
  _dyn.push_back(std::move(c));
}
}  // namespace quorl
