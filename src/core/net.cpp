/*
 * Holds the one current Net node and its connection state: joining first drops the old client
 * state, then asks the link starter to connect, and stopping also shuts down a hosted server.
 */
#include "core/net.h"

#include "core/server_host.h"

namespace quorl {

namespace {
Net* g_net = nullptr;
constexpr int NO_TRANSPORT = -1;
}  // namespace

Net::Net() : Node("Net") {
  set_process_mode(ProcessMode::ALWAYS);
  g_net = this;
}

Net::~Net() {
  // Cleared only if still ours, so destroying an older Net does not unregister a newer one.
  if (g_net == this) g_net = nullptr;
}

Net* Net::get() { return g_net; }

bool Net::join(const std::string& ip, int port) {
  stop_client();
  int err = link_starter ? link_starter(ip, port) : NO_TRANSPORT;
  if (err != 0) {
    status = "Could not start a connection (error " + std::to_string(err) + ")";
    return false;
  }
  mode = "connecting";
  status = "Connecting…";
  return true;
}

bool Net::join_code(const std::string& code) {
  Value dec = G::decode_room(code);
  if (dec.size() != 2) {
    status = "That room code is not valid";
    return false;
  }
  return join(dec.at(0).as_string(), static_cast<int>(dec.at(1).as_int()));
}

void Net::stop_client() { mode = "off"; }

void Net::stop() {
  stop_client();
  if (ServerHost* host = server_host.get()) {
    host->shutdown();
    host->queue_free();
  }
  server_host.reset();
  // Listeners hear this only after the host reference is dropped.
  stopped.emit();
}

}  // namespace quorl
