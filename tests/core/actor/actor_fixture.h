// Small worlds for actor tests: a scene tree with one World3D, a fake match
// host that records damage and rescues, a recording sound service, a
// recording player view and a recording soldier. Boxes are added directly.
#pragma once

#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/api/sound_service.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::test {

// Seconds in one command step: 60 of them make a second.
inline constexpr float DT = 1.0f / 60.0f;

// Both a node and the host: actors are added as its children and ask it about the match. Its
// answers are plain fields that a test sets, before the actor enters where entry depends on them.
class FakeHost : public Node, public ActorHost {
 public:
  FakeHost() : Node("Match") {}
  // Victim and attacker are borrowed, so a record may be followed only while those actors exist.
  struct Damage {
    Actor* victim;
    Actor* attacker;
    float dmg;
    int zone;
    int wi;
    Vec3 from;
  };
  bool authority = true;
  bool server_role = false;
  bool gun = false;
  bool teams = true;
  // The clock stands still unless a test moves it; stepping the tree does not advance it.
  double now = 0.0;
  std::vector<Damage> damage;
  int rescues = 0;

  bool host_authority() const override { return authority; }
  bool host_server_role() const override { return server_role; }
  bool host_gun_game() const override { return gun; }
  bool host_teams() const override { return teams; }
  double host_now() const override { return now; }
  std::string host_step_snd() const override { return "br_step"; }
  // Only writes the call down: no health is taken here.
  void apply_damage(Actor& victim, Actor* attacker, float dmg, int zone, int wi, const Vec3& from) override {
    damage.push_back({&victim, attacker, dmg, zone, wi, from});
  }
  void rescue(Actor&) override { ++rescues; }
};

// Hears nothing until a test installs it as the sound service.
class SoundLog : public SoundService {
 public:
  struct Play {
    std::string id;
    // False for play(), which leaves position and range at zero.
    bool positional;
    Vec3 pos;
    float vol;
    float pitch;
    float range;
  };
  std::vector<Play> plays;
  void play(std::string_view s, float vol, float pitch) override {
    plays.push_back({std::string(s), false, Vec3(0.0f), vol, pitch, 0.0f});
  }
  void play3d(std::string_view s, const Vec3& p, float vol, float pitch, float range) override {
    plays.push_back({std::string(s), true, p, vol, pitch, range});
  }
  int count(std::string_view id) const {
    int n = 0;
    // Each match adds one; flat and positional plays both count.
    for (const Play& p : plays) n += p.id == id;
    return n;
  }
};

// Spawn, death and weapon calls share one list, so their order can be checked; rumbles are kept
// apart.
class ViewLog : public Node, public PlayerViewApi {
 public:
  ViewLog() : Node("View") {}
  std::vector<std::string> calls;
  std::vector<std::pair<int, float>> rumbles;
  void on_spawn() override { calls.push_back("spawn"); }
  void on_death() override { calls.push_back("death"); }
  void on_weapon_changed() override { calls.push_back("weapon"); }
  void rumble(int ms, float amp) override { rumbles.push_back({ms, amp}); }
  // Differs from the soldier's point, so a test can tell which of the two a muzzle position came
  // from.
  Vec3 muzzle_world() const override { return {7.0f, 8.0f, 9.0f}; }
};

// The starting values are ones a set-up actor should change: shown begins true, so a hidden model
// after entry proves that the actor hid it.
class SoldierLog : public Node3D, public SoldierApi {
 public:
  SoldierLog() : Node3D("Soldier") {}
  int team = -1;
  bool teams = false;
  Vec3 colour{0.0f};
  uint32_t layers = 0;
  std::string gun;
  bool shown = true;
  int animations = 0;
  int deaths = 0;
  int resets = 0;
  float yaw = 0.0f;
  void setup(int t, bool ts, const Vec3& c) override {
    team = t;
    teams = ts;
    colour = c;
  }
  void set_layers(uint32_t l) override { layers = l; }
  void set_gun(std::string_view wid) override { gun = std::string(wid); }
  void animate(float, G::Stance, float, float, bool, bool, bool) override { ++animations; }
  void set_yaw(float y) override { yaw = y; }
  void set_shown(bool s) override { shown = s; }
  bool is_shown() const override { return shown; }
  // Counted, not flagged, so a second death would be noticed.
  void start_death() override { ++deaths; }
  void reset_pose() override { ++resets; }
  Vec3 muzzle_world() const override { return {1.0f, 2.0f, 3.0f}; }
};

// The size is the full edge length, not half of it: the floor, centred at -0.5 and 1 high, has its
// top at 0.
inline BoxPart box_at(const Vec3& centre, const Vec3& size) { return {Transform(centre), size}; }

// A tree with one world, a floor whose top is y = 0 and a fake match in it.
class ActorWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    tree = std::make_unique<SceneTree>();
    // The world comes first: the host is its child, and add_box() needs its physics.
    world = tree->root()->make_child<World3D>("World");
    host = world->make_child<FakeHost>();
    add_box({0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f});
  }
  void TearDown() override {
    // The sound service and the soldier factory are static and would outlast the test; left set,
    // they would reach into the next one. The tree goes before G is reset, so no node outlives the
    // settings it ran with.
    SoundService::install(nullptr);
    Actor::soldier_factory = nullptr;
    tree.reset();
    G::reset();
  }

  void add_box(const Vec3& centre, const Vec3& size) {
    const BoxPart b = box_at(centre, size);
    // The span views a local box and is valid for this call only.
    PhysicsWorld::of(*world).add_boxes(std::span<const BoxPart>(&b, 1));
  }

  // A spawned actor standing at `at`, settled on the floor.
  Actor* add_actor(Actor::Ctl ctl = Actor::Ctl::BOT, const Vec3& at = {0.0f, 0.0f, 0.0f}, float yaw = 0.0f,
                   Value lo = Value::map()) {
    Actor* a = enter(ctl, std::move(lo));
    a->spawn(at, yaw);
    return a;
  }

  // An actor set up by the match and added to its world, not spawned yet.
  Actor* enter(Actor::Ctl ctl, Value lo = Value::map(), int team = 0, int64_t id = 0) {
    auto made = std::make_unique<Actor>();
    // setup() runs before add_child(), so the actor has its host when it enters. An id of 0 takes
    // the next free number; a given id leaves the counter alone, so a test that mixes both has to
    // keep them apart.
    made->setup(host, id ? id : next_id++, "A", team, ctl, ctl == Actor::Ctl::BOT, std::move(lo));
    // The host now owns the actor; the returned pointer is borrowed and ends with the tree or a
    // queue_free().
    return static_cast<Actor*>(host->add_child(std::move(made)));
  }

  // `n` command steps of one actor, outside the tree's dispatch.
  static void run(Actor* a, int n) {
    for (int i = 0; i < n; ++i) a->_simulate(DT);
  }
  // Height is left out, so jumping or falling adds nothing.
  static float hspeed(const Actor* a) { return std::sqrt(a->vel.x * a->vel.x + a->vel.z * a->vel.z); }

  // Owns every node; the two pointers below are borrowed and dangle once it is reset.
  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  FakeHost* host = nullptr;
  int64_t next_id = 1;
};

}  // namespace quorl::test
