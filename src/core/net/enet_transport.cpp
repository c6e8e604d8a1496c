/*
 * Adapts an ENet host to the transport interface by passing calls to _host and translating its
 * events and peer states into the interface's own types. One host object serves for listening and
 * connecting alike, so connect refuses to run while it is open.
 */
#include "core/net/enet_transport.h"

#include <cerrno>

namespace quorl {

int EnetTransport::listen(int port, int max_clients) { return _host.listen(port, max_clients); }

// Returns 0 or an error code, and writes *conn only on success. A failed attempt closes the host
// again; left open, it would answer the next try with EISCONN.
int EnetTransport::connect(const std::string& ip, int port, uint32_t* conn) {
  if (_host.is_open()) return EISCONN;
  if (int err = _host.open_client(1)) return err;
  int err = 0;
  uint32_t id = _host.connect(ip, port, &err);
  if (id == 0) {
    _host.close();
    return err ? err : EINVAL;
  }
  if (conn) *conn = id;
  return 0;
}

bool EnetTransport::send(uint32_t conn, const std::vector<uint8_t>& data, bool reliable) {
  return _host.send(conn, data.data(), data.size(), reliable);
}

// Appends to out without clearing it. _events is scratch space, emptied first so that no event is
// delivered twice.
void EnetTransport::service(std::vector<Event>& out) {
  _events.clear();
  _host.service(_events);
  for (EnetHost::Event& e : _events) {
    Event::Type t = e.type == EnetHost::Event::Type::CONNECT      ? Event::Type::CONNECT
                    : e.type == EnetHost::Event::Type::DISCONNECT ? Event::Type::DISCONNECT
                                                                  : Event::Type::RECEIVE;
    out.push_back(Event{t, e.conn, e.reliable, std::move(e.data)});
  }
}

NetTransport::State EnetTransport::state(uint32_t conn) const {
  switch (_host.state(conn)) {
    case EnetHost::PeerState::CONNECTED:
      return State::CONNECTED;
    case EnetHost::PeerState::CONNECTING:
      return State::CONNECTING;
    default:
      return State::DISCONNECTED;
  }
}

}  // namespace quorl
