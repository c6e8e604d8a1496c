/*
 * Keeps the level state and survival stats that players inside share, and builds the starting
 * post-effect values and environment. An entry with an empty cur_id starts the stats afresh; while
 * it is set, further entries change nothing. The fixed step needs a Match as parent to reach the
 * actors.
 */
#include "core/match/backrooms_api.h"

#include "core/actor/actor.h"
#include "core/match/match.h"

#include <algorithm>

namespace quorl {

Match* BackroomsApi::_match() const {
  Node* p = parent();
  if (!p) return nullptr;
  if (p->id() != _parent_id) {
    _parent_id = p->id();
    _parent_match = dynamic_cast<Match*>(p);
  }
  return _parent_match;
}

Vec3 BackroomsApi::entry_point() {
  if (cur_id.empty()) {
    cur_id = "0";
    // A restart with a filled list keeps it, so "0" is not added twice.
    if (visited.empty()) visited.push_back(cur_id);
    health = 1.0f;
    sanity = 1.0f;
    thirst = 0.0f;
    bottles = 0;
    notice.clear();
    say("press FIRE to switch your flashlight", 8.0f);
  }
  return LEVEL0_ENTRY;
}

std::string BackroomsApi::prompt(const Vec3& /*pos*/) const { return ""; }

void BackroomsApi::use_exit(Actor& a) {
  if (prompt(a.feet()).empty()) return;
}

void BackroomsApi::travel_all(const std::string& /*id*/, const std::string& /*why*/) {}

void BackroomsApi::say(std::string text, float t) {
  msg = std::move(text);
  msg_t = t;
}

void BackroomsApi::_physics_process(double dt) {
  // Runs before the match lookup, so messages expire without a match too; 0.01 s left and a 0.016
  // s step give 0, not a negative time.
  msg_t = std::max(0.0f, msg_t - static_cast<float>(dt));
  Match* m = _match();
  if (!m) return;
  // Hazards of the later levels lower the cap for the leading actor.
  for (Actor* a : m->actor_list) {
    if (!a->in_backrooms) continue;
    // A lowered cap lasts only until this line runs again, so a hazard has to set it anew each
    // step.
    a->br_cap = DEFAULT_CAP;
    a->br_swim = false;
  }
}

}  // namespace quorl

namespace quorl {

Value BackroomsApi::start_fx() {
  return Value::map({{"dark", 0.0},
                     {"phos", 0.0},
                     {"under", Value::array({0.0, 0.0, 0.0, 0.0})},
                     {"wobble", 0.0},
                     {"desat", 0.0},
                     {"hurt", 0.0}});
}

std::shared_ptr<Environment> BackroomsApi::start_env() {
  // Each call makes a new object, so no two drivers share an environment.
  auto e = std::make_shared<Environment>();
  e->background = Environment::Background::SKY;
  // A fixed colour, black at zero energy, keeps the sky from adding ambient light.
  e->ambient.source = Environment::AmbientSource::COLOR;
  e->ambient.color = Vec3(0.0f);
  e->ambient.energy = 0.0f;
  e->reflection_source = Environment::ReflectionSource::DISABLED;
  e->tonemap.mapper = Environment::ToneMapper::FILMIC;
  e->tonemap.white = 4.0f;
  e->glow.enabled = true;
  e->glow.intensity = 0.6f;
  e->glow.bloom = 0.06f;
  e->glow.hdr_threshold = 1.0f;
  e->fog.enabled = true;
  e->sky.kind = Environment::SkyKind::PROCEDURAL;
  return e;
}

}  // namespace quorl
