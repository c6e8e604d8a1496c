// The hazards of a level, run in the order its record lists them. Each rule
// reads the step (delta, lead, cell, power so far), may draw from the
// driver's generator and may set a pending collapse through caught().
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "explore/driver/backrooms.h"
#include "explore/driver/br_hazard_rules.h"

#include <cmath>
#include <cstdio>

namespace quorl {

using namespace br_haz;

// Rules pass dt / T to get one hit in T seconds on average. With a step of 0.02 and T = 50 the
// odds are 0.0004.
bool Backrooms::_chance(double p) { return static_cast<double>(_rand().randf()) < p; }

double Backrooms::_uni(double lo, double hi) {
  return static_cast<double>(_rand().randf_range(static_cast<float>(lo), static_cast<float>(hi)));
}

// Made to be called on every step: position, volume and pitch are refreshed, but the stream is
// changed only for a new id, so a running sound is not restarted. There is one beacon for all
// rules, and the last call in a step decides what it plays.
void Backrooms::_beacon_play(const std::string& id, const Vec3& pos, double db, double pitch) {
  if (!beacon) return;
  if (_beacon_id != id || !beacon->has_stream()) {
    beacon->stop();
    beacon->set_stream(id);
    _beacon_id = id;
  }
  beacon->set_position(pos);
  beacon->set_volume_db(static_cast<float>(db));
  beacon->set_pitch(static_cast<float>(pitch));
  if (!beacon->playing()) beacon->play();
}

void Backrooms::_beacon_stop() {
  // _beacon_id is kept, so playing the same id later needs no new stream.
  if (beacon && beacon->playing()) beacon->stop();
}

double Backrooms::_level_fog() const { return L.fog ? L.fog->density : 0.0; }

// k is the share of the remaining distance covered in this step, so callers scale it by the step
// length. From 0 toward 0.06 with k = 0.02 the density moves by 0.0012. approach clamps k, so a
// very long step lands on the target and does not overshoot.
void Backrooms::_ease_fog(double to, double k) {
  if (env) env->fog.density = static_cast<float>(approach(env->fog.density, to, k));
}

void Backrooms::_ease_amb(double to_db, double k) {
  if (amb_player) amb_player->set_volume_db(static_cast<float>(approach(amb_player->volume_db(), to_db, k)));
}

void Backrooms::_fx_at_least(const char* key, double v) {
  // Keeps a stronger value set earlier: a wobble of 0.8 is not lowered by a rule that asks for
  // 0.7.
  fx.set(key, std::max(fx.get(key).as_float(), v));
}

// Looks up each of the level's keywords in the table and runs its rule; a word not in the table is
// passed over. Rules share the step, so where two write s.pw the later one in the level's list
// wins. To add a hazard, add its keyword and method here.
void Backrooms::_hazards(BrHazStep& s, const std::vector<Actor*>& /*inside*/) {
  using Rule = void (Backrooms::*)(BrHazStep&);
  static const std::pair<std::string_view, Rule> RULES[] = {
      {"transit", &Backrooms::_hz_transit}, {"hum", &Backrooms::_hz_hum},
      {"red", &Backrooms::_hz_red},         {"blackout", &Backrooms::_hz_blackout},
      {"fogwave", &Backrooms::_hz_fogwave}, {"crates", &Backrooms::_crates},
      {"scald", &Backrooms::_hz_scald},     {"heat", &Backrooms::_hz_heat},
      {"burst", &Backrooms::_hz_burst},     {"cold", &Backrooms::_sea},
      {"flood", &Backrooms::_hz_flood},     {"tilt", &Backrooms::_hz_tilt},
      {"thin", &Backrooms::_auto_points},   {"whisper", &Backrooms::_auto_points},
      {"dig", &Backrooms::_hz_dig},         {"rain", &Backrooms::_hz_rain},
      {"pitch", &Backrooms::_darkness},     {"glass", &Backrooms::_courtyard},
      {"daynight", &Backrooms::_hz_daynight}, {"chase", &Backrooms::_hz_chase},
      {"muffle", &Backrooms::_hz_muffle},   {"hotel", &Backrooms::_hz_hotel},
      {"knocks", &Backrooms::_hz_knocks},   {"pound", &Backrooms::_hz_pound},
      {"chitter", &Backrooms::_hz_chitter},
  };
  bool automatic = false;  // "thin" and "whisper" share one rule
  for (const std::string& h : L.haz) {
    for (const auto& [name, rule] : RULES) {
      if (name != h) continue;
      // A level with both keywords would otherwise run the rule twice a step and double the odds
      // of a whisper.
      if (rule == &Backrooms::_auto_points) {
        if (automatic) break;
        automatic = true;
      }
      (this->*rule)(s);
      break;
    }
    // Once a fade is pending the step ends here, so later rules, the fall guard and the power
    // update are all skipped.
    if (!_fade_to.empty()) return;
  }
  // The fall guard: nothing else catches a fall out of the level.
  if (s.lead->feet().y < BASE_Y - 40.0) caught("the floor gave way and you fell a long time");
  // Applied after the loop, when the rules have had their say on s.pw and s.amb_add.
  power = static_cast<float>(s.pw);
  _set_power(s.pw, s.amb_add);
  if (L.has_haz("pitch")) fx.set("dark", 1.0);
}

// --- one rule per keyword

void Backrooms::_hz_transit(BrHazStep& s) {
  const double y = s.lead->feet().y;
  const bool under = y < BASE_Y - 2.0;
  // Capped at 1, which a step of 0.4 seconds or longer would pass.
  const double k = std::min(1.0, 2.5 * s.dt);
  if (env) {
    const Vec3 fog_c = under ? Vec3(0.015f, 0.016f, 0.018f) : (L.fog ? L.fog->color : env->fog.light_color);
    env->fog.light_color = approach(env->fog.light_color, fog_c, k);
  }
  _ease_fog(under ? 0.035 : _level_fog(), k);
  _ease_amb(under ? -42.0 : (L.sound ? L.sound->db : 0.0), k);
  // The sun must also be hidden below ground, and a level without one never shows it.
  if (sun) sun->set_visible(!under && L.sun.has_value());
  if (under) {
    say_once("subway", "the subway runs on in both directions. no one is waiting for a train");
    if (_chance(s.dt / 45.0)) SoundService::play_flat("roar", -20.0f, 0.45f);
  }
  if (y > BASE_Y + 6.0) say_once("viaduct", "the rails run straight over the streets as far as you can see");
}

void Backrooms::_hz_hum(BrHazStep& s) {
  // The hum follows the light: where lum is 0.04 or less it sinks toward -60 dB.
  _ease_amb(lum > 0.04f ? -5.0 : -60.0, 2.0 * s.dt);
  if (t_level > 240.0) {
    say_once("hum", "the hum has settled behind your eyes");
    sanity = std::max(0.0f, sanity - 0.0006f * static_cast<float>(s.dt));
  }
}

void Backrooms::_hz_red(BrHazStep& s) {
  if (!probe) return;
  const BrZone z = probe->zone(s.c.first, s.c.second);
  const float fdt = static_cast<float>(s.dt);
  // The red zone drains a full sanity in about 14 seconds and injures as well. The manila zone
  // gives sanity back at under half that speed, up to 1.
  if (z == Z_RED) {
    say_once("red", "the carpet is tacky underfoot. you should not be in here");
    sanity = std::max(0.0f, sanity - 0.07f * fdt);
    hurt(0.05 * s.dt, "the red room kept you");
    fx.set("wobble", 0.8);
  } else if (z == Z_MANILA) {
    sanity = std::min(1.0f, sanity + 0.03f * fdt);
    say_once("manila", "a manila room, one dim bulb. it is strangely calming");
  }
}

void Backrooms::_hz_blackout(BrHazStep& s) { _hz_event(s, true); }
void Backrooms::_hz_fogwave(BrHazStep& s) { _hz_event(s, false); }

// One state machine for both events. _ev counts the gap down while the event is off, _ev_left
// counts its length while it is on, and each switch draws the other timer from the level's timing,
// or from the defaults if it has none.
void Backrooms::_hz_event(BrHazStep& s, bool blackout) {
  const BrEventTiming cfg = (blackout ? L.blackout : L.fogwave).value_or(BrEventTiming{});
  // A reference, so the switches below change the member itself.
  bool& on = blackout ? dark_now : fog_on;
  if (!on) {
    _ev -= s.dt;
    if (_ev <= 0.0) {
      on = true;
      _ev_left = _uni(cfg.len_min, cfg.len_max);
      if (blackout) {
        SoundService::play_flat("pop", -2.0f, 0.6f);
        say_once("blackout", "the lights have gone. that is when things start moving");
      } else {
        say_once("fogwave", "fog is rolling down the street. the worst things come with it");
      }
    }
  } else {
    _ev_left -= s.dt;
    if (_ev_left <= 0.0) {
      on = false;
      _ev = _uni(cfg.gap_min, cfg.gap_max);
      if (blackout) SoundService::play_flat("door", -6.0f, 1.6f);
    }
  }
  // Runs after the switch, so the step that starts or ends a blackout already has the right power.
  // Fog has no such edge and drifts toward its target.
  if (blackout)
    s.pw = blackout_power(dark_now, _ev);
  else
    _ease_fog(fog_on ? 0.12 : _level_fog(), 0.3 * s.dt);
}

void Backrooms::_hz_scald(BrHazStep& s) {
  if (!probe) return;
  // Distance from the cell's north edge, the form scalded() expects. With a cell of 4 and the lead
  // at z = 11.5 in row 2, lz is 3.5, inside the strip that starts at 3.38.
  const double lz = s.lead->feet().z - s.c.second * probe->cell;
  const bool here = probe->hot_pipe(s.c.first, s.c.second);
  const bool north = probe->hot_pipe(s.c.first, s.c.second - 1);
  // Counts down away from the pipe as well, so stepping in and out cannot bring more than about
  // six hisses a second.
  _steam_t = std::max(0.0, _steam_t - s.dt);
  if (!scalded(lz, probe->cell, here, north)) return;
  // The injury is scaled by the step and lands on every step in the strip; the timer below limits
  // just the sound and the buzz.
  hurt(0.3 * s.dt, "the steam pipe burned you badly");
  say_once("scald", "the pipe is scalding. keep off the walls");
  if (_steam_t <= 0.0) {
    _steam_t = 1.0 / 6.0;
    SoundService::play_flat("steamhit", -8.0f, static_cast<float>(_uni(0.9, 1.2)));
    G::haptic(60, 0.8f);
  }
}

void Backrooms::_hz_heat(BrHazStep& s) {
  if (!probe || probe->zone(s.c.first, s.c.second) != Z_HEAT) return;
  say_once("heat", "the heat coming off the pipes here is unbearable");
  hurt(0.07 * s.dt, "the heat was too much");
  _fx_at_least("wobble", 0.7);
}

void Backrooms::_hz_burst(BrHazStep& s) {
  if (_chance(s.dt / 50.0)) {
    // Each draw gets its own statement, because C++ does not fix the order in which arguments are
    // evaluated and the two offsets could otherwise trade values between compilers.
    const double dx = _uni(-3.0, 3.0);
    const double dz = _uni(-3.0, 3.0);
    const Vec3 at = s.lead->feet() + Vec3(dx, 2.2, dz);
    SoundService::play_at("pop", at, 2.0f, static_cast<float>(_uni(0.9, 1.3)), 30.0f);
    SoundService::play_flat("glass", -6.0f);
    s.pw = 0.1;
  }
  if (power_t > 0.0f) {
    // The test above lets this run only while there is charge, so the message comes on the step
    // that uses up the last of it.
    power_t -= static_cast<float>(s.dt);
    // Said once, on running out: renewed every step it would never fade.
    if (power_t <= 0.0f) {
      power_t = 0.0f;
      say("the generator has run down");
    }
  }
}

// _flood counts down to the flood while positive and holds minus the seconds since it began once
// negative. At -5 the water is at its full height.
void Backrooms::_hz_flood(BrHazStep& s) {
  const double before = _flood;
  _flood -= s.dt;
  double y = flood_height(0.0);
  if (_flood < 0.0) {
    const double ft = -_flood;
    // True just on the step that crosses zero, so the roar and the warning come once a flood.
    if (before >= 0.0) {
      SoundService::play_flat("roar", -2.0f);
      say("water. it is coming up fast");
    }
    y = flood_height(ft);
    // y was worked out above from the old clock, so this step still draws the end of the flood,
    // where the water is back at its resting height.
    if (ft > FLOOD_LEN) _flood = _uni(150.0, 300.0);
  }
  if (water) {
    Vec3 p = water->position();
    water->set_position(Vec3(p.x, static_cast<float>(y), p.z));
  }
  // Injury needs the eyes under water, while the slower pace below starts when the feet are more
  // than 0.5 deep.
  if (s.lead->eye_pos().y < y) {
    hurt(0.12 * s.dt, "the flood took you");
    fx.set("under", Value::array({0.0, 0.01, 0.015, 0.9}));
  }
  if (s.lead->feet().y < y - 0.5) s.lead->br_cap = std::min(s.lead->br_cap, 2.2f);
}

void Backrooms::_hz_tilt(BrHazStep& s) {
  const Vec3 p = s.lead->feet();
  // Eased, so crossing into a sloping area leans the floor gradually and not at a stroke.
  tilt = static_cast<float>(approach(tilt, tilt_target(p.x, p.z), 0.8 * s.dt));
}

void Backrooms::_hz_dig(BrHazStep& s) {
  Actor& a = *s.lead;
  const double speed = std::hypot(a.vel.x, a.vel.z);
  // Lying prone and nearly still fills the clock, with a warning after 4 seconds and the end after
  // 12. Anything else drains it twice as fast, so 10 seconds of lying take 5 to work off.
  if (a.stance == G::Stance::PRONE && speed < 0.5) {
    _dig += s.dt;
    if (_dig > 4.0) {
      say_once("dig", "something moves in the soil underneath you");
      G::haptic(80, 0.9f);
      sanity = std::max(0.0f, sanity - 0.03f * static_cast<float>(s.dt));
    }
    if (_dig > 12.0) caught("it came up out of the soil");
  } else {
    _dig = std::max(0.0, _dig - 2.0 * s.dt);
  }
}

void Backrooms::_hz_rain(BrHazStep& s) {
  const bool wet = raining(t_level);
  _ease_fog(wet ? 0.03 : _level_fog(), 0.2 * s.dt);
  // The source is put 3 above the lead on every wet step, so the rain goes along with them. When
  // it is dry, the id test keeps this rule from silencing a beacon that is playing something else.
  if (wet)
    _beacon_play("rain", s.lead->feet() + Vec3(0.0f, 3.0f, 0.0f), -14.0, 1.0);
  else if (_beacon_id == "rain")
    _beacon_stop();
}

void Backrooms::_hz_daynight(BrHazStep& s) {
  const DayNight d = daynight(t_level);
  // Read before night is overwritten, or the change to night could not be seen.
  const bool was_night = night;
  night = d.night;
  s.pw = d.pw;
  s.amb_add = NIGHT_AMB;
  if (sun) sun->edit().energy = static_cast<float>(d.sun_energy);
  _set_sky(d.sky_top, d.sky_horizon);
  if (env) env->fog.light_color = d.fog;
  if (night) {
    // Said on the change only, so the message can fade.
    if (!was_night) {
      _beacon_stop();
      say("the music has stopped");
    }
    // Leaves before the siren code, which would start the music again.
    return;
  }
  // This also guarantees that best is set when it is read after the loop.
  if (!L.sirens || L.sirens->empty()) return;
  const Vec3 p = s.lead->feet();
  const Vec3* best = nullptr;
  float bd = 0.0f;
  for (const Vec3& sp : *L.sirens) {
    // Measured on the ground plane, so a siren's height does not affect which one is nearest.
    const float dd = glm::length(Vec2(sp.x - p.x, sp.z - p.z));
    if (!best || dd < bd) {
      best = &sp;
      bd = dd;
    }
  }
  _beacon_play("toon", Vec3(best->x, static_cast<float>(BASE_Y) + best->y + 6.0f, best->z), 2.0, 1.0);
}

void Backrooms::_hz_chase(BrHazStep& s) {
  Actor& a = *s.lead;
  // Refilled on every step, so running does not wear the lead out here.
  a.stamina = 7.0f;
  const double x = a.feet().x;
  // Moves the pursuer before the darkness and the catch test, so both use this step's position. A
  // level without a chase speed gets 0, and the pursuer then moves only to stay within 30 of the
  // lead.
  chase_x = static_cast<float>(chase_next(chase_x, L.chase.value_or(0.0), s.dt, x));
  // The br_haz:: prefix is needed because the member chase_dark hides the function of the same
  // name.
  chase_dark = static_cast<float>(br_haz::chase_dark(chase_x, x));
  _chase_t -= s.dt;
  if (_chase_t <= 0.0) {
    _chase_t = 30.0;
    say(chase_text(L.corridor_length(), x), 3.0f);
  }
  if (x < chase_x) caught("they caught you");
  s.pw = chase_power(t_level);
}

void Backrooms::_hz_muffle(BrHazStep& /*s*/) {
  // Set outright, not eased, so the sudden cut at the end of the cycle stays sudden.
  if (amb_player) amb_player->set_volume_db(static_cast<float>(muffle_db(t_level)));
}

void Backrooms::_hz_hotel(BrHazStep& s) {
  const Vec3 p = s.lead->feet();
  const double ang = 0.02 * t_level;
  // The music circles the lead at a distance of 24 and takes about 314 seconds to go round.
  _beacon_play("swing", p + Vec3(24.0f * std::cos(ang), 0.2f, 24.0f * std::sin(ang)), 5.0, 1.0);
  if (_chance(s.dt / 38.0)) {
    if (_chance(0.5)) {
      G::haptic(40, 1.0f);
      SoundService::play_flat("touch", -6.0f, 0.6f);
      say_once("touch", "something tapped your shoulder. the corridor behind you is empty");
    } else {
      // Just behind the shoulder, whichever way the lead faces.
      const float yaw = s.lead->yaw;
      const Vec3 off(0.3f, 0.4f, 0.5f);
      // Turns the offset about the vertical axis by the lead's yaw. At yaw 0 it stays (0.3, 0.4,
      // 0.5); a quarter turn makes it (0.5, 0.4, -0.3).
      const Vec3 turned(off.x * std::cos(yaw) + off.z * std::sin(yaw), off.y, -off.x * std::sin(yaw) + off.z * std::cos(yaw));
      SoundService::play_at("whisper", p + turned, 0.0f, 1.0f, 6.0f);
    }
  }
  if (_chance(s.dt / 25.0)) {
    const double dist = _uni(6.0, 16.0);
    const Vec3 at = _around(p, dist, 0.0);
    SoundService::play_at("creak", at, -2.0f, 1.0f, 30.0f);
  }
}

void Backrooms::_hz_knocks(BrHazStep& s) { _noise_far(s, "knock", 0.0, 5.0); }
void Backrooms::_hz_pound(BrHazStep& s) { _noise_far(s, "pound", 4.0, 7.0); }
void Backrooms::_hz_chitter(BrHazStep& s) { _noise_far(s, "chitter", 0.0, 7.0); }

// every is the mean number of seconds between noises, not a fixed beat.
void Backrooms::_noise_far(BrHazStep& s, const char* id, double db, double every) {
  if (!_chance(s.dt / every)) return;
  const double pitch = _uni(0.8, 1.2);
  const double dist = _uni(6.0, 22.0);
  // Farther noises also come from higher up: 2 above the feet at a distance of 10, and 4 at 20.
  const Vec3 at = _around(s.lead->feet(), dist, 0.2 * dist);
  SoundService::play_at(id, at, static_cast<float>(db), static_cast<float>(pitch), 50.0f);
}

}  // namespace quorl
