// ServerHost: an authoritative online match inside this process, in a 3D
// world of its own that is never drawn. It owns the server's arena and match,
// the server link, the room codes under which it can be joined, the LAN
// beacon (once a second) and, on request, a UPnP port mapping made on a
// worker thread whose result comes back through the main queue.
#pragma once

#include "core/shell/arena_factory.h"
#include "core/config/g.h"
#include "core/net/net_link.h"
#include "engine/core/value.h"
#include "engine/net/udp_socket.h"
#include "engine/net/upnp_client.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

class Match;

class ServerHost : public Node {
 public:
  static constexpr int MAX_CLIENTS = 16;
  static constexpr double BEACON_INTERVAL_S = 1.0;
  static constexpr const char* UPNP_DESCRIPTION = "Quorl";
  static constexpr const char* DEDICATED_NAME = "Dedicated server";

  explicit ServerHost(ArenaFactory arenas = {});
  ~ServerHost() override;

  NodeRef<Match> game;
  NodeRef<Node3D> map;
  std::unique_ptr<NetLink> link;  // the server link
  int port = G::PORT;
  std::vector<std::string> codes;  // the best first
  std::string upnp_state;
  std::string map_id;  // the arena actually built

  // False (after a console warning) when the port cannot be opened; nothing
  // else has been made then.
  bool start(const Value& cfg);
  // Ends every connection and the beacon. Never waits for a UPnP worker: a
  // router that does not answer must not hold the host (its late result is
  // dropped).
  void shutdown();
  bool is_started() const { return link && link->has_peer(); }

  // The beacon as it would go out now.
  std::vector<uint8_t> beacon() const;
  // The per-frame update (the tree calls it; tests may call it directly).
  void update(double dt);

  // test seams
  // Makes the UPnP client of the worker; empty: the miniupnpc client.
  UpnpClientFactory upnp_factory;
  // Makes the server link; empty: a link over ENet.
  std::function<std::unique_ptr<NetLink>()> make_link;
  // Whether the UPnP worker started by this host is still running.
  bool upnp_running() const { return _upnp_done && !_upnp_done->load(); }
  int beacons_sent() const { return _beacons_sent; }

 protected:
  void _process(double dt) override { update(dt); }

 private:
  void _start_upnp();
  void _on_upnp(bool mapped, const std::string& external);

  ArenaFactory _arenas;
  UdpSocket _beacon;
  double _beacon_t = 0.0;
  int _beacons_sent = 0;
  // A UPnP result is taken only for the ticket it was started with.
  uint64_t _upnp_ticket = 0;
  std::shared_ptr<std::atomic<bool>> _upnp_done;
};

}  // namespace quorl
