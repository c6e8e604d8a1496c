#include "core/net/server_host.h"

#include "core/net/lan_beacon.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "engine/io/console.h"
#include "engine/net/miniupnpc_client.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <cerrno>
#include <cmath>
#include <thread>

namespace quorl {

namespace {
Console& warn_console() { return Console::stderr_console(); }
}  // namespace

ServerHost::ServerHost(ArenaFactory arenas) : Node("ServerHost"), _arenas(std::move(arenas)) {
  set_process_mode(ProcessMode::ALWAYS);
}

ServerHost::~ServerHost() { shutdown(); }

bool ServerHost::start(const Value& cfg) {
  // The range is tested on the whole value: a narrowed 65536 + 80 would be 80.
  const int64_t want = cfg.has("port") ? cfg.get("port").as_int(G::PORT) : G::PORT;
  const bool in_range = want >= 1 && want <= 65535;
  port = in_range ? static_cast<int>(want) : 0;
  std::unique_ptr<NetLink> l = make_link ? make_link() : std::make_unique<NetLink>();
  int err = EINVAL;
  if (l && in_range) err = l->start_server(port, MAX_CLIENTS);
  if (err != 0) {
    if (l) l->close();
    warn_console().line("Could not open UDP port " + std::to_string(want) + " (error " + std::to_string(err) + ")");
    return false;
  }
  link = std::move(l);

  // Its own world: the server's arena and match never meet the player's.
  auto* world = make_child<World3D>("ServerWorld");
  map_id = G::resolve_map(cfg.has("map") ? cfg.get("map").as_string() : "freight");
  std::unique_ptr<Node3D> arena = _arenas.build(map_id);
  arena->set_process_mode(ProcessMode::ALWAYS);
  map = static_cast<Node3D*>(world->add_child(std::move(arena)));

  auto match = std::make_unique<Match>();
  match->cfg = cfg;
  match->cfg.set("net", "server");
  match->map = map.get();
  match->arena = _arenas.api_of(*map.get());
  // The server match reads and answers its clients through the host's link.
  match->link = link.get();

  // A bad public address gives no internet code rather than an empty one.
  Net* net = Net::get();
  for (const std::string& ip : net ? net->local_ips() : std::vector<std::string>{}) {
    std::string c = G::encode_room(ip, port);
    if (!c.empty()) codes.push_back(c);
  }
  std::string pub = cfg.get("public_ip").as_string();
  if (std::string c = pub.empty() ? "" : G::encode_room(pub, port); !c.empty()) codes.insert(codes.begin(), c);
  if (codes.empty()) codes.push_back(G::encode_room("127.0.0.1", port));
  match->room_code = codes.front();
  game = static_cast<Match*>(world->add_child(std::move(match)));

  // Without a broadcast socket the match is still joinable by code or address.
  if (_beacon.open_broadcaster() != 0) _beacon.close();
  _beacon_t = 0.0;

  if (cfg.get("upnp").as_bool(false)) _start_upnp();
  return true;
}

void ServerHost::shutdown() {
  // A UPnP result still on its way finds another ticket and is dropped.
  ++_upnp_ticket;
  // The match must not keep a link that is about to go.
  if (Match* m = game.get()) m->link = nullptr;
  if (link) {
    link->close();
    link.reset();
  }
  _beacon.close();
}

// --- beacon ------------------------------------------------------------------

std::vector<uint8_t> ServerHost::beacon() const {
  LanBeacon b;
  b.name = G::server_mode ? DEDICATED_NAME : G::settings.get("name").as_string("Player");
  const Match* m = game.get();
  b.mode = m ? m->mode : "tdm";
  b.players = m ? m->humans() : 0;
  b.port = port;
  b.map = map_id;
  return b.encode();
}

void ServerHost::update(double dt) {
  if (!_beacon.is_open() || !game.get()) return;
  if (std::isfinite(dt) && dt > 0.0) _beacon_t -= dt;
  if (_beacon_t > 0.0) return;
  _beacon_t = BEACON_INTERVAL_S;
  // A refused datagram is simply tried again a second later.
  if (_beacon.send_broadcast(G::BEACON_PORT, beacon())) ++_beacons_sent;
}

// --- UPnP --------------------------------------------------------------------

void ServerHost::_start_upnp() {
  SceneTree* t = tree();
  if (!t) {
    // Nothing could take the result back to this host.
    upnp_state = "UPnP unavailable: forward UDP " + std::to_string(port) + " on the router for internet play";
    return;
  }
  upnp_state = "UPnP: trying…";
  uint64_t ticket = ++_upnp_ticket;
  auto done = std::make_shared<std::atomic<bool>>(false);
  _upnp_done = done;
  std::shared_ptr<MainQueue> queue = t->shared_main_queue();
  UpnpClientFactory factory = upnp_factory ? upnp_factory : UpnpClientFactory(&MiniupnpcClient::make);
  NodeId target = id();
  const int p = port;
  // The worker shares nothing with the host but copies; it is detached so a
  // router that never answers cannot hold up a shutdown or the exit.
  std::thread([this, ticket, done, queue, factory, target, p] {
    bool mapped = false;
    std::string external;
    if (std::unique_ptr<UpnpClient> client = factory()) {
      if (client->discover(UpnpClient::DEFAULT_DISCOVER_MS)) {
        mapped = client->add_udp_mapping(p, p, UPNP_DESCRIPTION);
        external = client->external_address();
      }
    }
    // `this` is only touched on the main thread, and only while the host lives.
    queue->post_to(target, [this, ticket, mapped, external] {
      if (ticket == _upnp_ticket) _on_upnp(mapped, external);
    });
    done->store(true);
  }).detach();
}

void ServerHost::_on_upnp(bool mapped, const std::string& external) {
  // The router's answer is outside input: only a dotted address gets a code.
  std::string code = mapped ? G::encode_room(external, port) : "";
  if (code.empty()) {
    upnp_state = "UPnP unavailable: forward UDP " + std::to_string(port) + " on the router for internet play";
    return;
  }
  std::erase(codes, code);
  codes.insert(codes.begin(), code);
  upnp_state = "Internet code: " + code;
}

}  // namespace quorl
