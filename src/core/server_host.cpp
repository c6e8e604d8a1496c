/*
 * Holds a UDP port, then builds a world child containing an arena and a server-mode match. The
 * port comes first, so a start() that cannot get it returns before any node is made. Room codes
 * are gathered before the match enters the tree, because it takes the first one with it. The value
 * of _socket marks the state: -1 means no port is held.
 */
#include "core/server_host.h"

#include "core/match.h"
#include "core/net.h"
#include "engine/io/console.h"
#include "engine/scene/world3d.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace quorl {

namespace {
Console& warn_console() {
  static Console c(std::cerr);
  return c;
}
}  // namespace

ServerHost::ServerHost(ArenaFactory arenas) : Node("ServerHost"), _arenas(std::move(arenas)) {
  set_process_mode(ProcessMode::ALWAYS);
}

ServerHost::~ServerHost() { shutdown(); }

bool ServerHost::start(const Value& cfg) {
  port = cfg.has("port") ? static_cast<int>(cfg.get("port").as_int(G::PORT)) : G::PORT;
  // Stays EINVAL when the range test fails, so port 70000 is reported without a socket call
  // instead of wrapping to 4464 in the uint16_t cast.
  int err = EINVAL;
  if (port >= 1 && port <= 65535) {
    // Minimal: a plain UDP socket holds the port until the transport exists.
    _socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (_socket >= 0) {
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_ANY);
      addr.sin_port = htons(static_cast<uint16_t>(port));
      if (::bind(_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved before close(), which may overwrite errno.
        err = errno;
        ::close(_socket);
        _socket = -1;
      }
    } else {
      err = errno;
    }
  }
  if (_socket < 0) {
    warn_console().line("Could not open UDP port " + std::to_string(port) + " (error " + std::to_string(err) + ")");
    return false;
  }

  auto* world = make_child<World3D>("ServerWorld");
  map_id = G::resolve_map(cfg.has("map") ? cfg.get("map").as_string() : "freight");
  std::unique_ptr<Node3D> arena = _arenas.build(map_id);
  arena->set_process_mode(ProcessMode::ALWAYS);
  map = static_cast<Node3D*>(world->add_child(std::move(arena)));

  auto match = std::make_unique<Match>();
  match->cfg = cfg;
  // Set after the copy, so it replaces any "net" entry in the caller's cfg.
  match->cfg.set("net", "server");
  match->map = map.get();
  match->arena = _arenas.api_of(*map.get());

  Net* net = Net::get();
  for (const std::string& ip : net ? net->local_ips() : std::vector<std::string>{}) {
    std::string c = G::encode_room(ip, port);
    if (!c.empty()) codes.push_back(c);
  }
  std::string pub = cfg.get("public_ip").as_string();
  if (!pub.empty()) {
    std::string c = G::encode_room(pub, port);
    // Goes in front of the local codes and so becomes the match's room_code.
    if (!c.empty()) codes.insert(codes.begin(), c);
  }
  // Keeps front() below valid when no address gave a code.
  if (codes.empty()) codes.push_back(G::encode_room("127.0.0.1", port));
  match->room_code = codes.front();
  game = static_cast<Match*>(world->add_child(std::move(match)));

  if (cfg.get("upnp").as_bool(false)) {
    // Minimal: no port-mapping client yet, so the user is told to forward.
    upnp_state = "UPnP unavailable: forward UDP " + std::to_string(port) + " on the router for internet play";
  }
  return true;
}

void ServerHost::shutdown() {
  // Makes a repeated call harmless, such as the destructor's after an explicit shutdown().
  if (_socket >= 0) {
    ::close(_socket);
    _socket = -1;
  }
}

}  // namespace quorl
