// A headless offline match in a small box world (a floor, optional walls)
// whose local players get real PlayerViews. Other actors are made as data:
// placed, turned and killed by the test, never moved by a brain. Nothing is
// drawn; the views keep plain render targets.
#pragma once

#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "frontend/view/player_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorl::test {

class RecordingSound : public SoundService {
 public:
  void play(std::string_view sname, float vol_db, float pitch) override {
    played.push_back({std::string(sname), vol_db, pitch});
  }
  void play3d(std::string_view, const Vec3&, float, float, float) override {}
  struct Played {
    std::string name;
    float db;
    float pitch;
  };
  std::vector<Played> played;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    G::rng.set_seed(99);
    views.clear();
    match = nullptr;
    me = nullptr;
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("World");
    BoxPart floor;
    floor.placement.origin = Vec3(0.0f, -0.5f, 0.0f);
    floor.size = Vec3(200.0f, 1.0f, 200.0f);
    PhysicsWorld::of(*world).add_boxes(std::span<const BoxPart>(&floor, 1));
    arena_node = world->make_child<Node3D>("Arena");
    arena.map_id = "box";
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < 8; ++i)
        arena.spawns[static_cast<size_t>(side)].emplace_back((side ? 20.0f : -20.0f) + 2.0f * static_cast<float>(i % 4),
                                                             0.0f, -4.0f + 3.0f * static_cast<float>(i / 4));
    sound = std::make_shared<RecordingSound>();
    SoundService::install(sound);
    Match::hooks.make_view = [](Match& m, Actor* a, int s, int n) -> std::unique_ptr<Node> {
      auto v = std::make_unique<PlayerView>();
      v->setup(&m, a, s, n);
      return v;
    };
    Match::hooks.place_view = [](Node& v, const ViewRect& r) { static_cast<PlayerView&>(v).place(r); };
  }
  void TearDown() override {
    tree.reset();
    Match::hooks = {};
    SoundService::install(nullptr);
    G::reset();
  }

  // An offline match of `n` local players and no bots, set up and spawned.
  void start(int n = 1, const std::string& mode = "tdm") {
    auto m = std::make_unique<Match>();
    m->cfg = Value::map({{"mode", mode}, {"bots", 0}, {"local_players", n}, {"net", "off"}});
    m->map = arena_node;
    m->arena = arena;
    match = static_cast<Match*>(world->add_child(std::move(m)));
    ASSERT_EQ(match->views.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) views.push_back(static_cast<PlayerView*>(match->views[static_cast<size_t>(i)].get()));
    tree->step_lockstep();
    me = views[0]->viewed();
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(me->alive);
    // A known pose: at the origin, facing -z, level.
    place(*me, Vec3(0.0f), 0.0f);
    me->pitch = 0.0f;
  }


 public:
  void wall(const Vec3& c, const Vec3& size) {
    BoxPart b;
    b.placement.origin = c;
    b.size = size;
    PhysicsWorld::of(*world).add_boxes(std::span<const BoxPart>(&b, 1));
  }

  static void place(Actor& a, const Vec3& feet, float yaw) {
    a.teleport(feet);
    a.yaw = yaw;
  }

  // A living actor of `team` (other than the local players), standing still.
  Actor* other(int team, const Vec3& feet, const std::string& name = "Vex") {
    Actor* a = match->_make_actor(next_id++, name, team, Actor::Ctl::REMOTE, false, G::loadout());
    a->spawn(feet, 0.0f);
    a->teleport(feet);
    return a;
  }

  // Where to stand so that the chest is `angle` radians to the right of my
  // level aim line, at `dist` metres.
  Vec3 at_angle(float angle, float dist) const {
    const Vec3 eye = me->eye_pos();
    const float chest = 0.72f * Actor::EYES[0];
    return Vec3(eye.x + std::sin(angle) * dist, eye.y - chest, eye.z - std::cos(angle) * dist);
  }

  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  Node3D* arena_node = nullptr;
  ArenaApi arena;
  std::shared_ptr<RecordingSound> sound;
  Match* match = nullptr;
  std::vector<PlayerView*> views;
  Actor* me = nullptr;
  int64_t next_id = 100;
};

}  // namespace quorl::test
