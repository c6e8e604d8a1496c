// A server match and a client match in one process over loopback ENet, in
// lockstep: both share one scene tree and one step clock, and the client
// joins through Net as the program does.
#pragma once

#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/net/net_link.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace quorl::test {

class OnlineMatchTest : public ::testing::Test {
 protected:
  static constexpr int PORT = 27111;

  static std::array<std::vector<Vec3>, 2> spawns() {
    std::array<std::vector<Vec3>, 2> s;
    for (int i = 0; i < 8; ++i)
      s[0].emplace_back(-16.0f + 2.0f * static_cast<float>(i % 2), 0.1f, -6.0f + 4.0f * static_cast<float>(i / 2));
    for (const Vec3& p : s[0]) s[1].emplace_back(-p.x, p.y, -p.z);
    return s;
  }

  // The same collision in both worlds: a floor, a wall and a low step.
  static void build_world(World3D& w) {
    PhysicsWorld& pw = PhysicsWorld::of(w);
    std::vector<BoxPart> parts(3);
    parts[0].placement.origin = Vec3(0.0f, -0.5f, 0.0f);
    parts[0].size = Vec3(80.0f, 1.0f, 60.0f);
    parts[1].placement.origin = Vec3(0.0f, 1.5f, -12.0f);
    parts[1].size = Vec3(10.0f, 3.0f, 1.0f);
    parts[2].placement.origin = Vec3(-8.0f, 0.2f, 4.0f);
    parts[2].size = Vec3(3.0f, 0.4f, 3.0f);
    pw.add_boxes(std::span<const BoxPart>(parts.data(), parts.size()));
  }

  void SetUp() override {
    G::reset();
    Match::hooks = MatchHooks{};
    G::rng.set_seed(99);
    G::settings.set("name", "Pat");
    tree = std::make_unique<SceneTree>();
    net = tree->root()->make_child<Net>();
    server_world = tree->root()->make_child<World3D>("ServerWorld");
    client_world = tree->root()->make_child<World3D>("ClientWorld");
    build_world(*server_world);
    build_world(*client_world);
    arena.map_id = "freight";
    arena.spawns = spawns();
    arena.zone_fn = [](const Vec3& p) { return p.x < -10.0f ? 0 : (p.x > 10.0f ? 1 : -1); };
    server_link = std::make_unique<NetLink>();
    ASSERT_EQ(server_link->start_server(PORT, 16), 0);
    server_link->set_clock([this] { return clock_ms(); });
    net->welcomed.connect([this](const Value& w) { welcome = w; });
    net->join_failed.connect([this](const std::string& r) { failed = r; });
  }
  void TearDown() override {
    if (server) server->link = nullptr;
    tree.reset();
    server_link.reset();
    Match::hooks = MatchHooks{};
    G::reset();
  }

  double clock_ms() const { return static_cast<double>(steps_done) * 1000.0 / 60.0; }

  void serve(Value cfg) {
    cfg.set("net", "server");
    auto m = std::make_unique<Match>();
    m->cfg = std::move(cfg);
    m->arena = arena;
    m->map = server_world->make_child<Node3D>("Arena");
    m->link = server_link.get();
    server = static_cast<Match*>(server_world->add_child(std::move(m)));
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (script) script();
      tree->step_lockstep();
      ++steps_done;
      // Loopback needs no real time; a short yield lets the kernel move it.
      if (steps_done % 8 == 0) std::this_thread::yield();
    }
  }
  // Steps (at most `limit`) until `done` holds; whether it did.
  bool step_until(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }
  // A raw client connection to the server, connected (or failed) within a
  // bounded number of steps; `sink` gets what it receives meanwhile.
  bool connect_raw(NetLink& l, std::vector<std::vector<uint8_t>>* sink = nullptr) {
    if (l.start_client("127.0.0.1", PORT) != 0) return false;
    for (int i = 0; i < 200 && l.status() != NetLink::Status::CONNECTED; ++i) {
      step();
      for (auto& p : l.poll())
        if (sink) sink->push_back(std::move(p.second));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return l.status() == NetLink::Status::CONNECTED;
  }
  // Joins through Net and makes the client match from the welcome.
  Match* join_client() {
    net->make_link = [this] {
      auto l = std::make_unique<NetLink>();
      l->set_clock([this] { return clock_ms(); });
      return l;
    };
    EXPECT_TRUE(net->join("127.0.0.1", PORT));
    for (int i = 0; i < 600 && welcome.is_null() && failed.empty(); ++i) {
      step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (welcome.is_null()) return nullptr;
    auto m = std::make_unique<Match>();
    m->cfg = Value::map({{"net", "client"}, {"mode", welcome.get("mode").as_string()}, {"welcome", welcome}});
    m->arena = arena;
    m->map = client_world->make_child<Node3D>("Arena");
    m->local_ticks = [this] { return static_cast<double>(steps_done); };
    client = static_cast<Match*>(client_world->add_child(std::move(m)));
    return client;
  }
  // Steps until the client's own actor is alive on both ends and at rest.
  Actor* until_spawned() {
    for (int i = 0; i < 900; ++i) {
      step();
      Actor* me = client->actor_by_id(client->my_id);
      Actor* sv = server->actor_by_id(client->my_id);
      if (me && sv && me->alive && sv->alive) {
        step(90);
        return client->actor_by_id(client->my_id);
      }
    }
    return nullptr;
  }
  Actor* server_me() const { return server->actor_by_id(client->my_id); }

  std::unique_ptr<SceneTree> tree;
  Net* net = nullptr;
  World3D* server_world = nullptr;
  World3D* client_world = nullptr;
  ArenaApi arena;
  std::unique_ptr<NetLink> server_link;
  Match* server = nullptr;
  Match* client = nullptr;
  Value welcome;
  std::string failed;
  int64_t steps_done = 0;
  std::function<void()> script;
};

}  // namespace quorl::test
