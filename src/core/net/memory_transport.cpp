/*
 * Carries traffic between ends by putting notes straight into the other end's inbox, which that
 * end turns into events when it calls service(). A client's REQUEST is answered by the server's
 * ACCEPT, and each side's link counts as up once it has handled its note. Links pair up by raw
 * pointer and connection id, so an end that closes or disconnects must cut the far link and
 * withdraw its own handshake notes before it goes. Ids are counted per end, so one connection can
 * have different numbers on its two sides.
 */
#include "core/net/memory_transport.h"

#include "core/net/memory_net.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>

namespace quorl {

MemoryTransport::MemoryTransport(std::shared_ptr<MemoryNet> net) : _net(std::move(net)) { _net->_ends.insert(this); }

// close() runs first so that far links stop pointing here; leaving _ends then keeps the
// _take_back_notes() of other ends from walking to a dead one.
MemoryTransport::~MemoryTransport() {
  close();
  _net->_ends.erase(this);
}

int MemoryTransport::listen(int port, int max_clients) {
  if (_open) return EISCONN;
  if (port < 0 || port > 65535 || max_clients < 1) return EINVAL;
  if (port == 0) {
    while (_net->listening(_net->_next_free_port)) ++_net->_next_free_port;
    port = _net->_next_free_port++;
  }
  if (_net->listening(port)) return EADDRINUSE;
  _net->_listeners[port] = this;
  _open = true;
  _server = true;
  _port = port;
  _max_clients = max_clients;
  return 0;
}

int MemoryTransport::connect(const std::string& ip, int port, uint32_t* conn) {
  if (_open) return EISCONN;
  in_addr a{};
  if (port < 1 || port > 65535 || ::inet_pton(AF_INET, ip.c_str(), &a) != 1) return EINVAL;
  _open = true;
  uint32_t id = _next_conn++;
  _links[id] = Link{};
  // With nobody listening the call still returns 0 and the link stays CONNECTING, since no request
  // is left for a later server.
  auto it = _net->_listeners.find(port);
  if (it != _net->_listeners.end()) {
    Note n;
    n.kind = Note::Kind::REQUEST;
    n.from_conn = id;
    n.from = this;
    it->second->_inbox.push_back(std::move(n));
  }
  if (conn) *conn = id;
  return 0;
}

void MemoryTransport::_end_remote(Link& link) {
  if (!link.up || !link.remote) return;
  MemoryTransport* r = link.remote;
  auto it = r->_links.find(link.remote_conn);
  if (it != r->_links.end()) {
    // Cut at once so the far end never sends to an end that is gone; it
    // still counts as up until it services the notice, as with ENet.
    it->second.remote = nullptr;
    Note n;
    n.kind = Note::Kind::END;
    n.conn = link.remote_conn;
    r->_inbox.push_back(std::move(n));
  }
  link.up = false;
  link.remote = nullptr;
}

// An only_conn of 0 matches every connection, which works because ids start at 1. REQUEST and
// ACCEPT carry a raw pointer to this end that the receiver would follow, so they must not outlive
// it.
void MemoryTransport::_take_back_notes(uint32_t only_conn) {
  for (MemoryTransport* e : _net->_ends) {
    if (e == this) continue;
    auto& q = e->_inbox;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const Note& n) {
                             return n.from == this && (only_conn == 0 || n.from_conn == only_conn) &&
                                    (n.kind == Note::Kind::REQUEST || n.kind == Note::Kind::ACCEPT);
                           }),
            q.end());
  }
}

void MemoryTransport::close() {
  if (!_open) return;
  for (auto& [id, link] : _links) _end_remote(link);
  _take_back_notes(0);
  if (_server) _net->_listeners.erase(_port);
  _links.clear();
  _inbox.clear();
  _open = false;
  _server = false;
  _port = 0;
}

// A slot whose client has closed stays taken until the server services the END, which erases the
// link.
size_t MemoryTransport::_links_up() const {
  return static_cast<size_t>(std::count_if(_links.begin(), _links.end(), [](const auto& l) { return l.second.up; }));
}

bool MemoryTransport::send(uint32_t conn, const std::vector<uint8_t>& data, bool reliable) {
  auto it = _links.find(conn);
  if (!_open || it == _links.end() || !it->second.up || !it->second.remote || data.size() > MAX_PACKET_BYTES)
    return false;
  Note n;
  n.kind = Note::Kind::PACKET;
  n.conn = it->second.remote_conn;
  n.reliable = reliable;
  n.data = data;
  // A server may send as soon as it has serviced the REQUEST: its ACCEPT already sits ahead in the
  // client's inbox, so the client sees CONNECT before RECEIVE.
  it->second.remote->_inbox.push_back(std::move(n));
  return true;
}

void MemoryTransport::service(std::vector<Event>& out) {
  if (!_open) return;
  // Notes added while servicing (none are, but a far end may close inside a
  // callback some day) wait for the next call.
  std::deque<Note> notes;
  notes.swap(_inbox);
  for (Note& n : notes) {
    switch (n.kind) {
      case Note::Kind::REQUEST: {
        if (!_server || !n.from || _links_up() >= static_cast<size_t>(_max_clients)) break;  // refused: no answer
        uint32_t id = _next_conn++;
        _links[id] = Link{n.from, n.from_conn, true, false};
        out.push_back(Event{Event::Type::CONNECT, id, false, {}});
        Note a;
        a.kind = Note::Kind::ACCEPT;
        a.conn = n.from_conn;
        a.from_conn = id;
        a.from = this;
        n.from->_inbox.push_back(std::move(a));
        break;
      }
      case Note::Kind::ACCEPT: {
        auto it = _links.find(n.conn);
        if (it == _links.end() || it->second.up || it->second.ended) {
          // The connection was given up meanwhile: the server must hear of it.
          Link gone{n.from, n.from_conn, true, false};
          _end_remote(gone);
          break;
        }
        it->second = Link{n.from, n.from_conn, true, false};
        out.push_back(Event{Event::Type::CONNECT, n.conn, false, {}});
        break;
      }
      case Note::Kind::PACKET: {
        auto it = _links.find(n.conn);
        // Packets queued ahead of an END still arrive, since the far end's closing clears only
        // `remote` and leaves `up` set.
        if (it != _links.end() && it->second.up) out.push_back(Event{Event::Type::RECEIVE, n.conn, n.reliable, std::move(n.data)});
        break;
      }
      case Note::Kind::END:
      case Note::Kind::LOCAL_END: {
        // When both sides end the connection, END and LOCAL_END may both be waiting; the first
        // erases the link, so only one DISCONNECT is reported.
        if (_links.erase(n.conn) > 0) out.push_back(Event{Event::Type::DISCONNECT, n.conn, false, {}});
        break;
      }
    }
  }
}

// The link is only marked here and erased when service() reaches the LOCAL_END, so the caller gets
// a DISCONNECT event for its own hang-up too. An ACCEPT already waiting finds `ended` set, and the
// server is then told.
void MemoryTransport::disconnect(uint32_t conn) {
  auto it = _links.find(conn);
  if (!_open || it == _links.end() || it->second.ended) return;
  _end_remote(it->second);
  _take_back_notes(conn);
  it->second.ended = true;
  Note n;
  n.kind = Note::Kind::LOCAL_END;
  n.conn = conn;
  _inbox.push_back(std::move(n));
}

NetTransport::State MemoryTransport::state(uint32_t conn) const {
  auto it = _links.find(conn);
  if (!_open || it == _links.end() || it->second.ended) return State::DISCONNECTED;
  return it->second.up ? State::CONNECTED : State::CONNECTING;
}

}  // namespace quorl
