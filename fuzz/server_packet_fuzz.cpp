// Datagrams from strangers into a running server match, through the same
// network step the dedicated server runs. One client has joined before the
// first input; three more are connected and may join, leave or send anything.
//
// Input: records of [flags, length (2 bytes, little-endian), bytes]; flags
// bits 0-1 pick the client, bit 2 sends reliably, bit 3 steps the match after
// the record. The match steps once more at the end of every input. No actor
// may leave the finite world or queue more frames than the match allows.
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/memory_net.h"
#include "core/net/net_link.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "fuzz_data_home.h"
#include "wire_fuzz_check.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace quorl;

namespace {

constexpr int PORT = 24565;
constexpr int CLIENTS = 4;
constexpr size_t MAX_RECORDS = 32;
// A fresh match now and then keeps the state of one from piling up without end.
constexpr int INPUTS_PER_MATCH = 500;

struct Server {
  std::unique_ptr<SceneTree> tree;
  Match* match = nullptr;
  std::shared_ptr<MemoryNet> mem;
  std::unique_ptr<NetLink> link;
  std::vector<std::unique_ptr<NetLink>> clients;

  void step() {
    tree->step_lockstep();
    for (auto& c : clients) c->poll();
  }

  Server() {
    G::reset();
    G::rng.set_seed(1234);
    tree = std::make_unique<SceneTree>();
    auto* world = tree->root()->make_child<World3D>("World");
    BoxPart floor;
    floor.placement.origin = Vec3(0.0f, -0.5f, 0.0f);
    floor.size = Vec3(80.0f, 1.0f, 60.0f);
    PhysicsWorld::of(*world).add_boxes(std::span<const BoxPart>(&floor, 1));
    auto* arena_node = world->make_child<Node3D>("Arena");
    mem = MemoryNet::make();
    link = std::make_unique<NetLink>(mem->transport());
    if (link->start_server(PORT, 16) != 0) fuzz::fail("no server link");
    auto m = std::make_unique<Match>();
    m->cfg = Value::map({{"mode", "tdm"}, {"net", "server"}, {"fill_bots", false}, {"min_players", 1}});
    m->map = arena_node;
    m->arena.map_id = "box";
    for (int i = 0; i < 8; ++i) {
      const Vec3 p(-26.0f + 3.0f * static_cast<float>(i % 2), 0.1f, -9.0f + 6.0f * static_cast<float>(i / 2));
      m->arena.spawns[0].push_back(p);
      m->arena.spawns[1].emplace_back(-p.x, p.y, -p.z);
    }
    m->arena.zone_fn = [](const Vec3& p) { return p.x < -10.0f ? 0 : (p.x > 10.0f ? 1 : -1); };
    match = static_cast<Match*>(world->add_child(std::move(m)));
    match->link = link.get();
    for (int i = 0; i < CLIENTS; ++i) {
      clients.push_back(std::make_unique<NetLink>(mem->transport()));
      clients.back()->start_client("127.0.0.1", PORT);
    }
    for (int i = 0; i < 5; ++i) step();
    JoinRequest r{G::VERSION, "Tess", G::loadout()};
    clients[0]->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, r.to_value());
    step();
    step();
  }
  ~Server() {
    if (match) match->link = nullptr;
    clients.clear();
    link.reset();
    tree.reset();
    G::reset();
  }
};

void check_actors(const Match& m) {
  fuzz::check(m.actor_list.size() <= 2 * static_cast<size_t>(Match::MAX_HUMANS), "more actors than places");
  for (const Actor* a : m.actor_list) {
    const Vec3 p = a->feet();
    fuzz::check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "an actor left the finite world");
    fuzz::check(std::isfinite(a->yaw) && std::isfinite(a->pitch) && std::isfinite(a->hp), "actor state not finite");
    fuzz::check(a->in_q.size() <= 64, "input queue without bound");
  }
}

// What of the input the server's decoders take, by kind.
void tally_well_formed(const std::vector<uint8_t>& b) {
  switch (b[0]) {
    case NetLink::C_JOIN:
      if (std::optional<Value> v = reliable_value(b); v && JoinRequest::from_value(*v)) fuzz::tally("join");
      break;
    case NetLink::C_INPUT:
      if (InputMessage::decode(b)) fuzz::tally("input");
      break;
    case NetLink::C_EVENT:
      if (std::optional<EventMessage> e = EventMessage::from_client(b.data(), b.size()))
        fuzz::tally("event " + std::to_string(static_cast<int>(e->kind())));
      break;
    case NetLink::C_VOICE:
      if (VoicePacket::decode_client(b.data(), b.size())) fuzz::tally("voice");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_temp_data_home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Server> server;
  static int inputs = 0;
  if (!server || ++inputs >= INPUTS_PER_MATCH) {
    server.reset();
    server = std::make_unique<Server>();
    inputs = 0;
  }
  size_t at = 0;
  for (size_t n = 0; n < MAX_RECORDS && at + 3 <= size; ++n) {
    const uint8_t flags = data[at];
    const size_t len = static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    const size_t take = std::min(len, size - at);
    std::vector<uint8_t> bytes(data + at, data + at + take);
    at += take;
    NetLink& c = *server->clients[flags & 3];
    if (!bytes.empty()) {
      c.send(NetLink::SERVER_PEER, bytes, (flags & 4) != 0);
      tally_well_formed(bytes);
    }
    if (flags & 8) {
      server->step();
      check_actors(*server->match);
    }
  }
  server->step();
  check_actors(*server->match);
  if (server->match->peers.size() > 1) fuzz::tally("a second client joined");
  return 0;
}
