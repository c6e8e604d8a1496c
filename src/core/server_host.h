// ServerHost: an authoritative online match inside this process, in a 3D
// world of its own that is never drawn. Minimal until the hosting issue
// lands: it holds its UDP port, builds its arena and server match and makes
// its room codes; no transport, beacon or UPnP worker runs yet.
#pragma once

#include "core/arena_factory.h"
#include "core/g.h"
#include "engine/core/value.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

#include <string>
#include <vector>

namespace quorl {

class Match;
class World3D;

class ServerHost : public Node {
 public:
  explicit ServerHost(ArenaFactory arenas = {});
  ~ServerHost() override;

  NodeRef<Match> game;
  NodeRef<Node3D> map;
  int port = G::PORT;
  std::vector<std::string> codes;
  std::string upnp_state;
  std::string map_id;  // the arena actually built

  // False (after a console warning) when the port cannot be opened.
  bool start(const Value& cfg);
  void shutdown();
  bool is_started() const { return _socket >= 0; }

 private:
  ArenaFactory _arenas;
  int _socket = -1;
};

}  // namespace quorl
