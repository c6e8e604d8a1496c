/*
 * Maps transport connections to peer ids and moves whole packets between them, with an optional
 * simulated delay and loss. poll() does most of the work: it services the transport, releases
 * delayed outgoing packets, updates the peer maps from events and returns what arrived, so nothing
 * comes in unless it is called regularly. The maps _peer_of and _conn_of mirror each other and
 * must change together. A link starts once, as server or client; close() drops the transport, and
 * the link cannot be started again.
 */
#include "core/net/net_link.h"

#include "core/net/enet_transport.h"
#include "core/config/g.h"
#include "engine/core/convert.h"
#include "engine/io/value_codec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>

namespace quorl {

namespace {
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

// Peer 1 is the server; clients get 2, 3, ... and an id is never handed out
// twice in a process, even after ENet reuses a connection slot.
std::atomic<int64_t> g_next_peer{2};
std::atomic<uint64_t> g_links_made{0};

// NaN and infinity give the low end, which for both settings means no delay and no loss.
double clamp_finite(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }
}  // namespace

NetLink::NetLink() : NetLink(std::make_unique<EnetTransport>()) {}

NetLink::NetLink(std::unique_ptr<NetTransport> transport) : _transport(std::move(transport)) {
  // Each link gets its own loss sequence; set_seed makes one repeatable.
  uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The running count keeps two links made on the same clock tick from sharing a seed.
  _rng.set_seed(t ^ (++g_links_made * 0x9E3779B97F4A7C15ull));
}

NetLink::~NetLink() { close(); }

double NetLink::now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
}

void NetLink::set_lag_ms(double ms) { _lag_ms = clamp_finite(ms, 0.0, MAX_LAG_MS); }

void NetLink::set_loss(double p) { _loss = clamp_finite(p, 0.0, 1.0); }

void NetLink::read_run_options() {
  set_lag_ms(text_to_real(G::arg("lag", "0")));
  // The option is a percentage: "5" becomes 0.05.
  set_loss(text_to_real(G::arg("loss", "0")) / 100.0);
}

void NetLink::set_clock(Clock clock) { _clock = std::move(clock); }

int NetLink::_take_peer_id() {
  int64_t id = g_next_peer.fetch_add(1);
  if (id > INT_MAX) {
    // INT_MAX is the last id handed out; fetch_add would go on counting, so the counter is pinned
    // one above it and later calls give 0.
    g_next_peer.store(static_cast<int64_t>(INT_MAX) + 1);  // stays exhausted, never wraps
    return 0;
  }
  return static_cast<int>(id);
}

int NetLink::peek_next_peer_id() {
  int64_t id = g_next_peer.load();
  return id > INT_MAX ? 0 : static_cast<int>(id);
}

int NetLink::start_server(int port, int max_clients) {
  if (!_transport) return ENOTCONN;
  if (_started) return EISCONN;
  int err = _transport->listen(port, max_clients);
  if (err != 0) return err;
  // Set only on success, so a failed listen can be tried again on the same link.
  _started = true;
  _server = true;
  return 0;
}

int NetLink::start_client(const std::string& ip, int port) {
  if (!_transport) return ENOTCONN;
  if (_started) return EISCONN;
  uint32_t conn = 0;
  int err = _transport->connect(ip, port, &conn);
  if (err != 0) return err;
  _started = true;
  _server = false;
  _server_conn = conn;
  // Mapped before the connection is up, so poll() can name the server even when the attempt ends
  // in a DISCONNECT; status() is what tells whether it is up.
  _peer_of[conn] = SERVER_PEER;
  _conn_of[SERVER_PEER] = conn;
  return 0;
}

void NetLink::close() {
  if (!_transport) return;
  _transport->close();
  _transport.reset();
  _out_q.clear();
  _in_q.clear();
  _peer_of.clear();
  _conn_of.clear();
}

NetLink::Status NetLink::status() const {
  if (!has_peer()) return Status::DISCONNECTED;
  // A started server counts as connected with or without clients, which lets _wire() use the same
  // check for both roles.
  if (_server) return Status::CONNECTED;
  switch (_transport->state(_server_conn)) {
    case NetTransport::State::CONNECTED:
      return Status::CONNECTED;
    case NetTransport::State::CONNECTING:
      return Status::CONNECTING;
    default:
      return Status::DISCONNECTED;
  }
}

std::vector<int> NetLink::peers() const {
  std::vector<int> out;
  if (!has_peer()) return out;
  for (const auto& [peer, conn] : _conn_of)
    if (_transport->state(conn) == NetTransport::State::CONNECTED) out.push_back(peer);
  return out;
}

void NetLink::send(int to, const std::vector<uint8_t>& bytes, bool reliable) {
  if (!has_peer() || bytes.size() > MAX_PACKET_BYTES) return;
  if (!_simulating()) {
    _wire(to, bytes, reliable);
    return;
  }
  if (!reliable && _rng.randf() < _loss) return;
  if (_out_q.size() >= MAX_QUEUED) return;
  // Half the delay is added on the way out and half on the way in: with a lag of 100, a packet and
  // its reply each wait 50 here.
  _out_q.push_back(OutEntry{_now() + _lag_ms / 2.0, to, bytes, reliable});
}

void NetLink::send_var(int to, uint8_t msg, const Value& value) {
  std::vector<uint8_t> body = ValueCodec::encode(value);
  if (body.empty()) return;  // a value no peer would accept
  std::vector<uint8_t> bytes;
  bytes.reserve(body.size() + 1);
  bytes.push_back(msg);
  bytes.insert(bytes.end(), body.begin(), body.end());
  send(to, bytes, true);
}

// The peer is looked up when the packet leaves, not when it was queued, so a delayed packet for a
// peer that has gone is dropped.
void NetLink::_wire(int to, const std::vector<uint8_t>& bytes, bool reliable) {
  if (status() != Status::CONNECTED) return;
  auto it = _conn_of.find(to);
  if (it == _conn_of.end()) return;
  _transport->send(it->second, bytes, reliable);
}

void NetLink::disconnect(int to) {
  if (!has_peer()) return;
  auto it = _conn_of.find(to);
  // The peer maps stay as they are until poll() handles the DISCONNECT event.
  if (it != _conn_of.end()) _transport->disconnect(it->second);
}

std::vector<NetLink::Packet> NetLink::poll() {
  std::vector<Packet> out;
  if (!has_peer()) return out;

  _events.clear();
  _transport->service(_events);

  // The clock is read only when something waits on it.
  bool sim = _simulating();
  const double now = sim || !_out_q.empty() || !_in_q.empty() ? _now() : 0.0;
  // Only the front is tested, so queued packets leave in the order they were sent.
  while (!_out_q.empty() && _out_q.front().release <= now) {
    OutEntry e = std::move(_out_q.front());
    _out_q.pop_front();
    _wire(e.to, e.bytes, e.reliable);
  }

  // With a delay, what arrived in this poll leaves at the earliest in a later one.
  size_t waiting_before = _in_q.size();
  for (NetTransport::Event& ev : _events) {
    switch (ev.type) {
      case NetTransport::Event::Type::CONNECT: {
        // A client mapped its server in start_client(), so only a server hands out ids here.
        if (!_server || _peer_of.count(ev.conn)) break;
        int id = _take_peer_id();
        if (id == 0) {
          _transport->disconnect(ev.conn);  // out of ids: refuse rather than repeat one
          break;
        }
        _peer_of[ev.conn] = id;
        _conn_of[id] = ev.conn;
        break;
      }
      case NetTransport::Event::Type::DISCONNECT: {
        auto it = _peer_of.find(ev.conn);
        if (it == _peer_of.end()) break;
        disconnected.push_back(it->second);
        _conn_of.erase(it->second);
        _peer_of.erase(it);
        break;
      }
      case NetTransport::Event::Type::RECEIVE: {
        auto it = _peer_of.find(ev.conn);
        if (it == _peer_of.end() || ev.data.size() > MAX_PACKET_BYTES) break;
        if (!sim) {
          out.emplace_back(it->second, std::move(ev.data));
        } else if ((ev.reliable || !(_rng.randf() < _loss)) && _in_q.size() < MAX_QUEUED) {
          _in_q.push_back(InEntry{now + _lag_ms / 2.0, it->second, std::move(ev.data)});
        }
        break;
      }
    }
  }

  // With a lag of 100, three packets waiting and two just arrived, at most three can leave now.
  // With loss alone there is no delay, so this poll's arrivals go straight out.
  size_t releasable = _lag_ms > 0.0 ? waiting_before : _in_q.size();
  for (size_t n = 0; n < releasable && !_in_q.empty() && _in_q.front().release <= now; ++n) {
    out.emplace_back(_in_q.front().from, std::move(_in_q.front().bytes));
    _in_q.pop_front();
  }
  return out;
}

}  // namespace quorl
