// A server match on freight with 12 remote humans (scripted clients over the
// in-process network, one command frame each per step) and 4 bots: the cost
// of one server step (network step, rules, bots, every actor) and the bytes
// per second that reach one client.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/memory_net.h"
#include "core/net/net_link.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace quorl {
namespace {

constexpr int PORT = 24565;

// Owns both ends of the in-process network and the match between them. Clients have no scene of
// their own: they only send scripted commands and drain what comes back.
struct ServedFreight {
  SceneTree tree;
  std::shared_ptr<MemoryNet> mem = MemoryNet::make();
  std::unique_ptr<NetLink> server;
  std::vector<std::unique_ptr<NetLink>> clients;
  std::vector<uint32_t> seqs;
  Match* match = nullptr;
  int64_t t = 0;
  size_t bytes_to_first = 0;

  ServedFreight() {
    G::reset();
    G::rng.set_seed(5);
    ArenaMap* arena = build_arena(tree, "freight");
    server = std::make_unique<NetLink>(mem->transport());
    server->start_server(PORT, 16);
    match = start_match(*arena, Value::map({{"mode", "tdm"}, {"net", "server"}, {"fill_bots", false}}), server.get());
    for (int i = 0; i < Match::MAX_HUMANS; ++i) {
      auto c = std::make_unique<NetLink>(mem->transport());
      c->start_client("127.0.0.1", PORT);
      clients.push_back(std::move(c));
    }
    // The counter is raised before use, so each client's first frame has number 1.
    seqs.assign(clients.size(), 0);
    for (int i = 0; i < 4; ++i) round();
    for (size_t i = 0; i < clients.size(); ++i)
      clients[i]->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN,
                           JoinRequest{G::VERSION, "H" + std::to_string(i), G::loadout()}.to_value());
    for (int i = 0; i < 4; ++i) round();
    // The humans have joined by now, so the bots only fill the four places above MAX_HUMANS.
    match->_fill_bots(Match::MAX_HUMANS + 4);
    match->time_left = 1e9;
    match->state_t = 0.0;
    while (match->state != "play") round();
    for (int i = 0; i < 120; ++i) round();
    // Drops the bytes of joining and warming up, so that only measured steps count.
    bytes_to_first = 0;
  }
  // Members are destroyed in reverse order, the server link before the tree, so the match must let
  // go of its pointer first.
  ~ServedFreight() { match->link = nullptr; }

  // Every client sends this step's frame (with the two before it).
  void send_frames() {
    ++t;
    for (size_t i = 0; i < clients.size(); ++i) {
      const uint32_t s = ++seqs[i];
      InputMessage m;
      // k < s keeps s - k at 1 or more: s = 1 sends one frame, s = 2 two, and s = 10 sends 10, 9
      // and 8.
      for (uint32_t k = 0; k < 3 && k < s; ++k) {
        ActorCommands c;
        // Commands depend only on the step t - k and the client, so a repeated frame equals the
        // one first sent under that number.
        const float ph = static_cast<float>(t - k + 37 * static_cast<int64_t>(i));
        c.c_move = Vec2(0.4f * std::sin(ph / 84.0f), 1.0f);
        c.yaw = 0.01f * ph;
        c.c_sprint = ((t - k) / 120 + static_cast<int64_t>(i)) % 2 == 0;
        // Fires 45 steps out of every 180; client 0 fires at steps 0 to 44, then pauses until 180.
        c.c_fire = ((t - k) / 45 + static_cast<int64_t>(i)) % 4 == 0;
        m.frames.push_back(CmdFrame::from_commands(s - k, c));
      }
      clients[i]->send(NetLink::SERVER_PEER, m.encode(), false);
    }
  }
  // Polls every client to drain its packets, but counts only the first one's.
  void read_clients() {
    for (size_t i = 0; i < clients.size(); ++i)
      for (NetLink::Packet& p : clients[i]->poll())
        if (i == 0) bytes_to_first += p.second.size();
  }
  void round() {
    send_frames();
    tree.step_lockstep();
    read_clients();
  }
};

// Repeats the order of round() by hand, so that the clients' work stays outside the timing.
void BM_ServerStepTwelveHumansFourBots(benchmark::State& state) {
  ServedFreight f;
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.send_frames();
    state.ResumeTiming();
    f.tree.step_lockstep();
    state.PauseTiming();
    f.read_clients();
    ++steps;
    state.ResumeTiming();
  }
  // At 60 steps per second, 150000 bytes over 300 steps give 30000 bytes per second.
  const double bps = steps > 0 ? static_cast<double>(f.bytes_to_first) * 60.0 / static_cast<double>(steps) : 0.0;
  state.counters["humans"] = f.match->humans();
  state.counters["bots"] = f.match->bots();
  state.counters["bytes_per_s_to_one_client"] = bps;
  std::printf("server step: humans=%d bots=%d, bytes per second to one client: %.0f\n", f.match->humans(),
              f.match->bots(), bps);
}
BENCHMARK(BM_ServerStepTwelveHumansFourBots)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl
