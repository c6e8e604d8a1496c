// A driver in a small world for the rule tests: one actor standing inside,
// a seeded generator and a recording sound service. The rules are called
// directly, without the match's step around them.
#pragma once

#include "core/actor/actor_fixture.h"  // from tests/core/actor
#include "explore/driver/backrooms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorl::test {

class BrRules : public ActorWorld {
 protected:
  void SetUp() override {
    ActorWorld::SetUp();
    sounds = std::make_shared<SoundLog>();
    SoundService::install(sounds);
    br = static_cast<Backrooms*>(world->add_child(std::make_unique<Backrooms>()));
    br->rng = &rng;
    lead = add_actor(Actor::Ctl::LOCAL);
    lead->in_backrooms = true;
  }

  // Level id made current with the lead at its arrival point.
  void enter(const std::string& id) {
    ASSERT_TRUE(br->set_level(id));
    br->health = 1.0f;
    br->sanity = 1.0f;
    br->thirst = 0.0f;
    br->bottles = 0;
    br->_fade_to.clear();
    place(br->entry_pos());
  }
  void place(const Vec3& p) { lead->teleport(p); }

  // One step of the rules after streaming, the way the driver runs them.
  void post(int n = 1, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) br->_post_rules(dt, {lead}, *lead);
  }
  BrHazStep step(double dt = 1.0 / 60.0) {
    BrHazStep s;
    s.dt = dt;
    s.lead = lead;
    s.c = br->_cell_of(lead->feet());
    return s;
  }

  Rng rng{7};
  std::shared_ptr<SoundLog> sounds;
  Backrooms* br = nullptr;
  Actor* lead = nullptr;
};

}  // namespace quorl::test
