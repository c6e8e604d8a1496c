// Net: the process-wide client service of online play (joining, the welcome
// hand-off, loss of the server, LAN discovery, the hosted server).
// Minimal until the transport and joining issues land: it keeps the state,
// signals and hosting hand-over the shell relies on; a join needs a link
// starter (the test seam below) because no transport exists yet.
#pragma once

#include "core/g.h"
#include "core/server_host.h"
#include "engine/core/value.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"
#include "engine/scene/signal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorl {

class Match;

class Net : public Node {
 public:
  Net();
  ~Net() override;
  // The service while one exists.
  static Net* get();

  // state
  std::string mode = "off";  // "off", "connecting", "client"
  std::string status;
  NodeRef<ServerHost> server_host;
  NodeRef<Match> game;
  Value found = Value::map();

  // signals
  Signal<const Value&> welcomed;
  Signal<const std::string&> join_failed;
  Signal<> host_lost;
  // After every stop(): whoever waits to start a match for this connection gives up.
  Signal<> stopped;

  // joining
  bool join(const std::string& ip, int port = G::PORT);
  bool join_code(const std::string& code);
  void stop_client();
  void stop();

  // traffic (minimal: nothing to send or read yet)
  std::vector<std::pair<int, std::vector<uint8_t>>> poll_client() { return {}; }
  void send_input(const std::vector<uint8_t>&) {}
  void send_client_event(int /*kind*/, const Value& /*data*/) {}

  // discovery (minimal: no sockets yet)
  std::vector<std::string> local_ips() const { return {}; }
  void start_discovery() { found = Value::map(); }
  void stop_discovery() {}

  // Starts the client link to ip:port and returns 0, or the transport's error
  // code. Empty: there is no transport yet, so every join fails.
  std::function<int(const std::string& ip, int port)> link_starter;
};

}  // namespace quorl
