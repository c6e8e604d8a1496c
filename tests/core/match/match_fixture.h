// A headless match in a small box world: a floor, optional walls, a spawn
// table of eight points a side (side 1 the half-turn mirror of side 0), zones
// beyond |x| > 10, recording player views and a recording sound service.
#pragma once

#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorl::test {

// Both a node and the view interface, so the match can hold it in the tree and call it. Calls are
// stored as short words in order of arrival, which lets a test compare the whole sequence. A null
// actor is recorded as id -1.
class RecordingView : public Node, public PlayerViewApi {
 public:
  RecordingView(Actor* a, int slot, int n) : Node("PlayerView"), actor_id(a ? a->actor_id : -1), slot(slot), n(n) {}
  void on_match_end() override { calls.push_back("end"); }
  void on_spawn() override { calls.push_back("spawn"); }
  void on_death() override { calls.push_back("death"); }
  // The damage loses its fraction: 12.7 is recorded as "damage 12".
  void on_damage(const Vec3&, float dmg) override { calls.push_back("damage " + std::to_string(int(dmg))); }
  void on_hit_confirm(bool kill, bool head) override {
    calls.push_back(std::string("hit") + (kill ? " kill" : "") + (head ? " head" : ""));
  }
  int64_t actor_id;
  int slot;
  int n;
  // Stays at -1 until the place_view hook writes a rectangle, so an unplaced view can be told
  // apart.
  ViewRect rect{-1.0f, -1.0f, -1.0f, -1.0f};
  std::vector<std::string> calls;
};

// Flat sounds are kept with their volume cut to a whole number, as in "glitch -4", and positional
// ones by name alone. The two lists are separate, so the order between them is not recorded.
class RecordingSound : public SoundService {
 public:
  void play(std::string_view sname, float vol_db, float) override {
    played.push_back(std::string(sname) + " " + std::to_string(static_cast<int>(vol_db)));
  }
  void play3d(std::string_view sname, const Vec3&, float, float, float) override {
    played3d.push_back(std::string(sname));
  }
  std::vector<std::string> played;
  std::vector<std::string> played3d;
};

// Spawn side 0: two columns of four west of the neutral band.
inline std::array<std::vector<Vec3>, 2> box_spawns() {
  std::array<std::vector<Vec3>, 2> s;
  // The remainder picks the column (x = -26 or -23) and the half picks the row (z = -9, -3, 3 or
  // 9). Index 5 gives x = -23, z = 3, whose mirror point on side 1 is x = 23, z = -3.
  for (int i = 0; i < 8; ++i) s[0].emplace_back(-26.0f + 3.0f * static_cast<float>(i % 2), 0.1f, -9.0f + 6.0f * static_cast<float>(i / 2));
  for (const Vec3& p : s[0]) s[1].emplace_back(-p.x, p.y, -p.z);
  return s;
}

class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    // A fixed seed, set after the reset, makes random choices repeat from run to run.
    G::rng.set_seed(1234);
    made_views.clear();
    match = nullptr;
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("World");
    PhysicsWorld& pw = PhysicsWorld::of(*world);
    BoxPart floor;
    // Half the thickness below zero, so the top of the floor lies at y = 0, the height the tests
    // reckon from.
    floor.placement.origin = Vec3(0.0f, -0.5f, 0.0f);
    floor.size = Vec3(80.0f, 1.0f, 60.0f);
    pw.add_boxes(std::span<const BoxPart>(&floor, 1));
    arena_node = world->make_child<Node3D>("Arena");
    arena.map_id = "box";
    arena.spawns = box_spawns();
    arena.zone_fn = [](const Vec3& p) { return p.x < -10.0f ? 0 : (p.x > 10.0f ? 1 : -1); };
    sound = std::make_shared<RecordingSound>();
    SoundService::install(sound);
    Match::hooks.make_view = [this](Match&, Actor* a, int slot, int n) {
      auto v = std::make_unique<RecordingView>(a, slot, n);
      // The match receives the ownership; this list keeps bare pointers, valid as long as the view
      // node lives.
      made_views.push_back(v.get());
      return v;
    };
    // The cast holds because the make_view hook above builds nothing but RecordingView.
    Match::hooks.place_view = [](Node& v, const ViewRect& r) { static_cast<RecordingView&>(v).rect = r; };
  }
  void TearDown() override {
    // The tree goes first, so that its nodes are destroyed while the hooks and the sound service
    // are still installed. Afterwards the hooks are cleared, since they capture this fixture.
    tree.reset();
    Match::hooks = {};
    SoundService::install(nullptr);
    G::reset();
  }

  // A wall box (static collision) centred at c.
  void wall(const Vec3& c, const Vec3& size) {
    BoxPart b;
    b.placement.origin = c;
    b.size = size;
    PhysicsWorld::of(*world).add_boxes(std::span<const BoxPart>(&b, 1));
  }

  // Configuration, map and arena are filled in before add_child puts the match into the tree. The
  // tree owns it from then on, and `match` is a plain pointer into it.
  Match* start(Value cfg) {
    auto m = std::make_unique<Match>();
    m->cfg = std::move(cfg);
    m->map = arena_node;
    m->arena = arena;
    match = static_cast<Match*>(world->add_child(std::move(m)));
    return match;
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) tree->step_lockstep();
  }

  // Steps until the match enters `state`; the number of steps, or -1 after `max`.
  int steps_until(const std::string& state, int max) {
    for (int i = 1; i <= max; ++i) {
      tree->step_lockstep();
      if (match->state == state) return i;
    }
    return -1;
  }

  std::vector<int> teams_in_order() const {
    std::vector<int> t;
    for (const Actor* a : match->actor_list) t.push_back(a->team);
    return t;
  }

  // Event kinds in a server's outbox, from index `from` on.
  std::vector<int> event_kinds(size_t from = 0) const {
    std::vector<int> k;
    // An event is an array with its kind at index 0; the payload follows at index 1.
    for (size_t i = from; i < match->outbox.size(); ++i) k.push_back(static_cast<int>(match->outbox[i].at(0).as_int()));
    return k;
  }

  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  Node3D* arena_node = nullptr;
  ArenaApi arena;
  std::shared_ptr<RecordingSound> sound;
  std::vector<RecordingView*> made_views;
  Match* match = nullptr;
};

}  // namespace quorl::test
