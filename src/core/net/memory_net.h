// A network inside one process: ends made from the same MemoryNet reach each
// other by port, with no sockets, so a test can run a server link and its
// clients side by side. The address a client names is checked for form only.
//
// It behaves like the real transport where the game can tell: a connection
// comes up only when both ends have serviced it, packets sent before that are
// lost, a server past its connection limit never answers (the client stays
// connecting), and an end that closes is reported to the other at its next
// service. Every packet arrives, in order. Main thread only.
#pragma once

#include "core/net/net_transport.h"

#include <map>
#include <memory>
#include <set>

namespace quorl {

class MemoryTransport;

class MemoryNet : public std::enable_shared_from_this<MemoryNet> {
 public:
  static std::shared_ptr<MemoryNet> make();

  // A new, unopened end on this network.
  std::unique_ptr<NetTransport> transport();

  // Whether a server listens on `port`.
  bool listening(int port) const { return _listeners.count(port) > 0; }

 private:
  friend class MemoryTransport;
  MemoryNet() = default;
  std::map<int, MemoryTransport*> _listeners;
  std::set<MemoryTransport*> _ends;
  int _next_free_port = 49152;
};

}  // namespace quorl
