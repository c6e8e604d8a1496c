// e2e_headless_client: a player without window or sound. It joins a running
// server by address or by room code through Net, builds the welcome's arena
// and the client match as the shell does, walks a scripted course, watches
// the other actors move for a while of play, then leaves.
//   e2e_headless_client (--address=IP:PORT | --code=CODE) [--name=NAME]
//                       [--play=SECONDS] [--min-others=N]
// SECONDS of play are watched (default 3), after the warm-up.
// Prints "CLIENT ..." lines; exits 0 when it was welcomed, spawned, saw at
// least N other actors (default 1) of which at least one moved, went
// somewhere itself without being pulled back, and left; 1 otherwise.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "engine/core/convert.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace quorl;

// Runs a callback at the start of every physics step, before the match's.
class StepScript : public Node {
 public:
  StepScript() : Node("StepScript") { set_physics_priority(-100); }
  std::function<void()> each_step;
  int steps = 0;

 protected:
  void _physics_process(double) override {
    ++steps;
    if (each_step) each_step();
  }
};

std::string fmt1(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address, code, name = "E2E Client";
  double play_s = 3.0;
  int min_others = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--address=", 0) == 0) address = a.substr(10);
    if (a.rfind("--code=", 0) == 0) code = a.substr(7);
    if (a.rfind("--name=", 0) == 0) name = a.substr(7);
    if (a.rfind("--play=", 0) == 0) play_s = text_to_real(a.substr(7));
    if (a.rfind("--min-others=", 0) == 0) min_others = static_cast<int>(text_to_int(a.substr(13)));
  }
  if (address.empty() == code.empty() || !(play_s > 0.0 && play_s <= 30.0)) {
    std::cerr << "usage: e2e_headless_client (--address=IP:PORT | --code=CODE) [--name=NAME] [--play=SECONDS] "
                 "[--min-others=N]"
              << std::endl;
    return 2;
  }

  G::reset();
  G::settings.set("name", name);
  SceneTree tree;
  Net* net = tree.root()->make_child<Net>();
  auto* world = tree.root()->make_child<World3D>("ClientWorld");
  auto* script = tree.root()->make_child<StepScript>();

  Value welcome;
  std::string failed;
  bool lost = false;
  net->welcomed.connect([&](const Value& w) { welcome = w; });
  net->join_failed.connect([&](const std::string& r) { failed = r; });
  net->host_lost.connect([&] { lost = true; });

  bool started = false;
  if (!address.empty()) {
    size_t colon = address.rfind(':');
    std::string ip = colon == std::string::npos ? address : address.substr(0, colon);
    int port = colon == std::string::npos ? G::PORT : static_cast<int>(text_to_int(address.substr(colon + 1)));
    started = net->join(ip, port);
  } else {
    started = net->join_code(code);
  }
  if (!started) {
    std::cout << "CLIENT could not join: " << net->status << std::endl;
    return 1;
  }

  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  // Real time at about 250 frames a second; the tree steps physics at 60 Hz.
  const auto run_for = [&](double seconds, const std::function<bool()>& until) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    while (clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      auto now = clock::now();
      tree.run_frame(std::chrono::duration<double>(now - last).count());
      last = now;
      if (until && until()) return true;
    }
    return false;
  };

  run_for(10.0, [&] { return !welcome.is_null() || !failed.empty(); });
  if (welcome.is_null()) {
    std::cout << "CLIENT not welcomed: " << (failed.empty() ? net->status : failed) << std::endl;
    return 1;
  }
  const std::string map_id = welcome.has("map") ? welcome.get("map").as_string("freight") : "freight";
  std::cout << "CLIENT welcomed: you=" << welcome.get("you").as_int() << " map=" << map_id
            << " mode=" << welcome.get("mode").as_string() << " code=" << welcome.get("code").as_string()
            << std::endl;

  // The arena first; its collision joins the physics world before the match
  // builds on it, two steps later.
  auto* arena = static_cast<ArenaMap*>(world->add_child(std::make_unique<ArenaMap>(G::resolve_map(map_id))));
  const int built_at = script->steps;
  run_for(2.0, [&] { return script->steps >= built_at + 2; });
  auto m = std::make_unique<Match>();
  m->cfg = Value::map({{"net", "client"}, {"mode", welcome.get("mode").as_string("tdm")}, {"welcome", welcome}});
  m->map = arena;
  m->arena = arena->api();
  NodeRef<Match> client = static_cast<Match*>(world->add_child(std::move(m)));

  const auto me = [&]() -> Actor* { return client.get() ? client->actor_by_id(client->my_id) : nullptr; };
  if (!run_for(15.0, [&] { return lost || (me() && me()->alive); }) || lost) {
    std::cout << "CLIENT never spawned" << (lost ? " (server lost)" : "") << std::endl;
    return 1;
  }
  // Settle on the spawn point.
  run_for(0.3, {});
  const Vec3 start = me()->feet();
  const int64_t corrections_before = client->corrections;

  // The scripted course: forward with a slow weave, a turn, sprints and jumps.
  int k = 0;
  script->each_step = [&] {
    Actor* a = me();
    if (!a) return;
    a->c_move = Vec2(0.6f * std::sin(static_cast<float>(k) * 0.02f), 1.0f);
    a->yaw += 0.004f;
    a->c_sprint = (k / 60) % 2 == 1;
    if (k % 80 == 40) a->c_jump = true;
    ++k;
  };
  // Bots hold their ground through the warm-up; the others are watched from
  // the start of play.
  if (!run_for(15.0, [&] { return lost || client->state == "play"; }) || lost) {
    std::cout << "CLIENT saw no play" << (lost ? " (server lost)" : "") << std::endl;
    return 1;
  }
  run_for(0.2, {});
  std::map<int64_t, Vec3> seen;
  for (const Actor* a : client->actor_list)
    if (a->actor_id != client->my_id && a->alive) seen[a->actor_id] = a->feet();
  run_for(play_s, [&] { return lost; });
  script->each_step = [&] {
    if (Actor* a = me()) {
      a->c_move = Vec2(0.0f);
      a->c_sprint = false;
    }
  };
  // Standing still long enough for every correction the server had to arrive.
  run_for(0.5, [&] { return lost; });
  if (lost || !me()) {
    std::cout << "CLIENT lost the server while playing" << std::endl;
    return 1;
  }

  int others = 0, moved = 0;
  for (const Actor* a : client->actor_list) {
    if (a->actor_id == client->my_id) continue;
    ++others;
    auto it = seen.find(a->actor_id);
    if (it != seen.end() && glm::distance(it->second, a->feet()) > 1.0f) ++moved;
  }
  const double went = glm::distance(start, me()->feet());
  const int64_t corrections = client->corrections - corrections_before;
  std::cout << "CLIENT played: others=" << others << " moved=" << moved << "/" << seen.size()
            << " me_moved=" << fmt1(went) << " corrections=" << corrections << std::endl;

  // Leave: the match goes, the connection closes and its goodbye goes out.
  client->queue_free();
  net->stop();
  run_for(0.2, {});
  std::cout << "CLIENT left" << std::endl;

  const bool ok = others >= min_others && moved >= 1 && went > 3.0;
  return ok ? 0 : 1;
}
