/*
 * Starts the survival stats on the first entry and hands out the same entry point every time. Each
 * fixed step runs the message timer down, then puts the speed cap and swim flag of the actors
 * inside back to their defaults.
 */
#include "core/match/backrooms.h"

#include "core/actor/actor.h"
#include "core/match/match.h"

#include <algorithm>

namespace quorl {

Match* Backrooms::_match() const {
  Node* p = parent();
  if (!p) return nullptr;
  // The cast runs only when the parent's id changes; a parent that is no Match is remembered as
  // null.
  if (p->id() != _parent_id) {
    _parent_id = p->id();
    _parent_match = dynamic_cast<Match*>(p);
  }
  return _parent_match;
}

Vec3 Backrooms::entry_point() {
  if (level < 0) {
    level = 0;
    health = 100.0f;
    sanity = 100.0f;
    thirst = 0.0f;
    bottles = 0;
    notice.clear();
    say("press FIRE to switch your flashlight", 8.0f);
  }
  return LEVEL0_ENTRY;
}

std::string Backrooms::prompt(const Vec3& /*pos*/) const { return ""; }

void Backrooms::use_exit(Actor& a) {
  if (prompt(a.feet()).empty()) return;
}

void Backrooms::say(std::string text, float t) {
  msg = std::move(text);
  msg_t = t;
}

void Backrooms::_physics_process(double dt) {
  msg_t = std::max(0.0f, msg_t - static_cast<float>(dt));
  Match* m = _match();
  if (!m) return;
  // Hazards of the later levels lower the cap for the leading actor.
  for (Actor* a : m->actor_list) {
    if (!a->in_backrooms) continue;
    a->br_cap = DEFAULT_CAP;
    a->br_swim = false;
  }
}

}  // namespace quorl
