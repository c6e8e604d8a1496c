// The step's rules around streaming: walked distance, speed caps and travel
// by distance before; survival, hazards and ambience after. The pending
// collapse and hurt live here too.
#include "core/actor/actor.h"
#include "core/api/sound_service.h"
#include "explore/creatures/br_entities.h"
#include "engine/scene/directional_light_3d.h"
#include "explore/driver/backrooms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl {

void Backrooms::_rules_level() {
  // The timers start over when the depth differs from the one last seen, so calling this on every
  // step costs nothing within a level.
  if (_rules_depth == _depth) return;
  _rules_depth = _depth;
  _steam_t = 0.0;
  _bubble_t = 0.0;
  _chase_t = 30.0;
  _gram_t = 0.0;
  _beacon_id.clear();
}

float Backrooms::_sun_energy() const { return sun ? sun->light().energy : 0.0f; }

// The travel rules are tried in the order walked distance, z, x. The first to pass its limit
// starts the travel and ends the call with true, so two cannot fire in one step.
bool Backrooms::_pre_rules(double /*dt*/, const std::vector<Actor*>& inside, Actor& lead) {
  _rules_level();
  Vec3 p = lead.feet();
  // A new lead starts its own count: a player leaving adds nothing.
  if (_last && _last_lead == lead.id()) walked += std::hypot(p.x - _last->x, p.z - _last->z);
  _last = p;
  _last_lead = lead.id();
  for (Actor* a : inside) {
    // Cap and swim flag are written anew for everyone inside, so a change made to them later in a
    // step does not outlast it.
    a->br_cap = static_cast<float>(L.cap);
    a->br_swim = false;
  }
  if (L.walk_to && walked > L.walk_to->metres) {
    travel_all(L.walk_to->to, "the place changed around you");
    return true;
  }
  // Distance along z counts in both directions from the start, while the x rule below counts
  // towards positive x alone.
  if (L.far_z && std::abs(p.z - _start.z) > L.far_z->metres) {
    travel_all(L.far_z->to, "the path gave out among the stalks");
    return true;
  }
  if (L.far_x && p.x - _start.x > L.far_x->metres) {
    travel_all(L.far_x->to, "the arrows led you here");
    return true;
  }
  return false;
}

void Backrooms::_post_rules(double dt, const std::vector<Actor*>& inside, Actor& lead) {
  _survival(dt, lead);
  // A reason in _fade_to means a collapse is pending, so hazards and ambience are skipped; the
  // same test follows _hazards, which may set it too.
  if (!_fade_to.empty()) return;
  BrHazStep s;
  s.dt = dt;
  s.lead = &lead;
  s.c = _cell_of(lead.feet());
  _hazards(s, inside);
  if (!_fade_to.empty()) return;
  _ambience(dt, lead);
}

// Each hit restarts the five seconds during which _survival gives no health back. With an empty
// reason the collapse is left to _survival, which notices the empty health and uses its own text.
void Backrooms::hurt(double amount, const std::string& why) {
  health = std::clamp(health - static_cast<float>(amount), 0.0f, 1.0f);
  _hurt_t = 5.0;
  if (!why.empty() && health <= 0.0f) caught(why);
}

void Backrooms::caught(const std::string& why) {
  // The first reason is kept, so later causes in the same collapse do not replace its text.
  if (_fade_to.empty()) _fade_to = why;
}

void Backrooms::_survival(double dt, Actor& lead) {
  const float fdt = static_cast<float>(dt);
  // Thirst runs from 0 to 1 in 1800 seconds.
  thirst = std::min(1.0f, thirst + fdt / 1800.0f);
  _hurt_t = std::max(0.0, _hurt_t - dt);
  if (_hurt_t <= 0.0) health = std::min(1.0f, health + 0.04f * fdt);
  if (thirst > 0.85f) say_once("thirst", "your throat is dry. find something to drink");
  // Calling hurt each step also keeps _hurt_t from running out, so healing stays off. Full health
  // lasts 1 / 0.008 = 125 seconds this way.
  if (thirst >= 1.0f) hurt(0.008 * dt);
  if ((thirst > 0.8f || sanity < 0.3f) && bottles > 0) {
    bottles -= 1;
    thirst = 0.0f;
    sanity = std::min(1.0f, sanity + 0.4f);
    // Forgetting the warning lets say_once show it again the next time thirst builds up.
    _said.erase("thirst");
    SoundService::play_flat("gulp", -4.0f);
    char buf[64];
    std::snprintf(buf, sizeof buf, "you drink a bottle of almond water (%d left)", bottles);
    say(buf);
  }
  _lum_t -= dt;
  if (_lum_t <= 0.0) {
    _lum_t = 0.3;
    Vec3 c = light_at(lead.feet());
    lum = 0.3f * c.r + 0.5f * c.g + 0.2f * c.b;
    if (L.sun) lum += 0.3f * _sun_energy();
  }
  const float threat = ents ? ents->threat() : 0.0f;
  // Darkness drains sanity, at half the rate with the torch on. Recovery needs a level without
  // "pitch" and a threat below 0.1, so in the dark the two never cancel out.
  if (L.has_haz("dark") && lum < 0.035f) {
    sanity -= fdt * (torch_on ? 0.003f : 0.006f);
  } else if (!L.has_haz("pitch") && threat < 0.1f) {
    sanity = std::min(1.0f, sanity + fdt * (L.has_haz("calm") ? 0.01f : 0.003f));
  }
  // The clamp lands exactly on zero, which the collapse test below relies on.
  sanity = std::clamp(sanity - 0.02f * threat * fdt, 0.0f, 1.0f);
  if (health <= 0.0f) caught("you blacked out");
  if (sanity <= 0.0f) caught("you lost yourself for a while");
  fx.set("hurt", std::clamp(1.0 - health, 0.0, 1.0));
  // Colour fades below a sanity of 0.6 and the wobble starts below 0.35: at 0.1 they are 0.6 and
  // 0.5.
  fx.set("desat", std::clamp((0.6 - sanity) * 1.2, 0.0, 0.7));
  fx.set("wobble", std::clamp((0.35 - sanity) * 2.0, 0.0, 0.7));
  fx.set("dark", chase_dark * 0.92);
  // These two are cleared before _post_rules goes on to _hazards, so a value from the step before
  // does not linger.
  fx.set("phos", 0.0);
  fx.set("under", Value::array({0.0, 0.0, 0.0, 0.0}));
}

}  // namespace quorl
