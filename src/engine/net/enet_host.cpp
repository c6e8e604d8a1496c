#include "engine/net/enet_host.h"

#include "engine/net/enet_library.h"
#include "engine/net/step_wait.h"

#include <enet/enet.h>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace quorl {

namespace {
// A flood must not keep one service() call busy forever.
constexpr int MAX_EVENTS_PER_SERVICE = 8192;

uint32_t conn_of(const ENetPeer* peer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

int error_or(int fallback) { return errno > 0 ? errno : fallback; }

// ENet thins a peer's unreliable packets when its round trip grows, which a
// flood of junk at the server makes it do for no fault of the link: the
// client's command frames then go missing several in a row. The match sends
// at a fixed, small rate and covers its own losses, so a connection that is
// up keeps all of them. Only this end's copy is changed: the handshake
// compares the settings both ends sent, and that is over by now.
void keep_every_packet(ENetPeer* peer) {
  peer->packetThrottleDeceleration = 0;
  peer->packetThrottle = peer->packetThrottleLimit;
}
}  // namespace

EnetHost::EnetHost() = default;

EnetHost::~EnetHost() { close(); }

int EnetHost::_create(const void* address, int peers) {
  if (_host) return EISCONN;
  if (!EnetLibrary::acquire()) return EIO;
  errno = 0;
  _host = enet_host_create(static_cast<const ENetAddress*>(address), static_cast<size_t>(peers), 1, 0, 0);
  if (!_host) {
    int err = error_or(EIO);
    EnetLibrary::release();
    return err;
  }
  _library = true;
  _stats = Stats{};
  _host->maximumPacketSize = _max_packet;
  _host->maximumWaitingData = MAX_WAITING_BYTES;
  _size_receive_buffer();
  return 0;
}

void EnetHost::_size_receive_buffer() {
  // The system's cap (rmem_max) holds for the plain option; the forced one
  // passes it where the process may, and the plain one is the fallback.
  const int want = static_cast<int>(RECEIVE_BUFFER_BYTES);
  const int fd = static_cast<int>(_host->socket);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
}

size_t EnetHost::receive_buffer_bytes() const {
  if (!_host) return 0;
  int got = 0;
  socklen_t len = sizeof got;
  if (::getsockopt(static_cast<int>(_host->socket), SOL_SOCKET, SO_RCVBUF, &got, &len) != 0 || got < 0) return 0;
  // Linux reports twice the size asked for: half of it is its bookkeeping.
  return static_cast<size_t>(got) / 2;
}

bool EnetHost::_datagram_waiting() const {
  int bytes = 0;
  // FIONREAD gives the size of the next datagram; an empty one still counts,
  // so ask the poll-style wait when it says 0.
  if (::ioctl(static_cast<int>(_host->socket), FIONREAD, &bytes) == 0 && bytes > 0) return true;
  enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
  return enet_socket_wait(_host->socket, &cond, 0) == 0 && (cond & ENET_SOCKET_WAIT_RECEIVE) != 0;
}

int EnetHost::listen(int port, int max_clients, const std::string& bind_ip) {
  if (port < 0 || port > 65535 || max_clients < 1 || max_clients > MAX_CONNECTIONS) return EINVAL;
  ENetAddress addr{};
  addr.host = ENET_HOST_ANY;
  if (!bind_ip.empty() && enet_address_set_host_ip(&addr, bind_ip.c_str()) != 0) return EINVAL;
  addr.port = static_cast<enet_uint16>(port);
  const int err = _create(&addr, max_clients);
  // A server sleeps on its socket while nobody is connected.
  if (err == 0) _watch_list = StepWait::_watch(this);
  return err;
}

int EnetHost::open_client(int max_connections) {
  if (max_connections < 1 || max_connections > MAX_CONNECTIONS) return EINVAL;
  return _create(nullptr, max_connections);
}

uint32_t EnetHost::connect(const std::string& ip, int port, int* err) {
  int dummy = 0;
  int& e = err ? *err : dummy;
  e = 0;
  if (!_host) {
    e = ENOTCONN;
    return 0;
  }
  ENetAddress addr{};
  if (port < 1 || port > 65535 || ip.empty() || enet_address_set_host_ip(&addr, ip.c_str()) != 0) {
    e = EINVAL;
    return 0;
  }
  addr.port = static_cast<enet_uint16>(port);
  ENetPeer* peer = enet_host_connect(_host, &addr, 1, 0);
  _quiet = false;
  _idle = _no_peer();
  if (!peer) {
    e = EAGAIN;  // every slot of this host is in use
    return 0;
  }
  return _track(peer);
}

void EnetHost::set_max_packet_bytes(size_t bytes) {
  _max_packet = bytes;
  if (_host) _host->maximumPacketSize = bytes;
}

uint32_t EnetHost::_track(ENetPeer* peer) {
  if (_timeout_max_ms > 0)
    enet_peer_timeout(peer, 0, static_cast<enet_uint32>(_timeout_min_ms), static_cast<enet_uint32>(_timeout_max_ms));
  uint32_t id = _next_conn++;
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  _peers[id] = peer;
  return id;
}

ENetPeer* EnetHost::_peer(uint32_t conn) const {
  auto it = _peers.find(conn);
  return it == _peers.end() ? nullptr : it->second;
}

bool EnetHost::send(uint32_t conn, const uint8_t* data, size_t size, bool reliable) {
  ENetPeer* peer = _peer(conn);
  if (!peer || peer->state != ENET_PEER_STATE_CONNECTED || size > _max_packet) return false;
  // Unreliable packets are unsequenced so one late packet never hides a newer
  // one; a large one is cut into unreliable fragments and is lost whole.
  enet_uint32 flags =
      reliable ? ENET_PACKET_FLAG_RELIABLE : (ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
  ENetPacket* packet = enet_packet_create(data, size, flags);
  if (!packet) return false;
  if (enet_peer_send(peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  enet_host_flush(_host);
  return true;
}

void EnetHost::flush() {
  if (_host) enet_host_flush(_host);
}

void EnetHost::service(std::vector<Event>& out, int wait_ms) {
  if (!_host) return;
  ++_stats.services;
  if (_quiet) {
    _quiet = false;
    if (wait_ms <= 0 && _idle) {
      ++_stats.quiet_skips;
      return;
    }
  }
  _arrivals_seen = StepWait::_arrivals();
  bool drained = false;
  ENetEvent ev;
  enet_uint32 wait = static_cast<enet_uint32>(std::max(wait_ms, 0));
  // One call of enet_host_service reads a few hundred datagrams at most and
  // stops when they held no event, so junk would leave the real packets
  // behind it to the kernel, which drops them once the buffer is full. The
  // socket is drained instead, up to the time budget.
  using clock = std::chrono::steady_clock;
  // Without a wait the budget only matters once junk has been read, so an
  // idle host reads no clock for it.
  const auto budget = std::chrono::microseconds(_budget_us) + std::chrono::milliseconds(wait);
  std::optional<clock::time_point> deadline;
  if (wait > 0) deadline = clock::now() + budget;
  for (int n = 0; n < MAX_EVENTS_PER_SERVICE; ++n) {
    const enet_uint32 read_before = _host->totalReceivedPackets;
    const int got = enet_host_service(_host, &ev, n == 0 ? wait : 0);
    if (got < 0) break;
    if (got == 0) {
      // Nothing read at all: the socket was empty, no need to ask it again
      // (an idle host pays one receive call a step, not three).
      drained = _host->totalReceivedPackets == read_before || !_datagram_waiting();
      if (drained) break;
      if (!deadline) deadline = clock::now() + budget;
      if (clock::now() >= *deadline) {
        ++_stats.budget_spent;
        break;
      }
      continue;
    }
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        keep_every_packet(ev.peer);
        uint32_t conn = conn_of(ev.peer);
        if (conn == 0) conn = _track(ev.peer);  // a client arrived at this server
        out.push_back(Event{Event::Type::CONNECT, conn, false, {}});
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        uint32_t conn = conn_of(ev.peer);
        ev.peer->data = nullptr;
        if (conn != 0 && _peers.erase(conn) > 0) out.push_back(Event{Event::Type::DISCONNECT, conn, false, {}});
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        uint32_t conn = conn_of(ev.peer);
        ENetPacket* p = ev.packet;
        if (conn != 0 && _peers.count(conn) && p->dataLength <= _max_packet) {
          Event e{Event::Type::RECEIVE, conn, (p->flags & ENET_PACKET_FLAG_RELIABLE) != 0, {}};
          e.data.assign(p->data, p->data + p->dataLength);
          out.push_back(std::move(e));
        }
        enet_packet_destroy(p);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  _take_counters();
  _idle = _no_peer();
  _drained = drained;
}

bool EnetHost::_no_peer() const {
  for (size_t i = 0; i < _host->peerCount; ++i)
    if (_host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return false;
  return true;
}

int EnetHost::_fd() const { return static_cast<int>(_host->socket); }

void EnetHost::_leave_watch() {
  StepWait::_unwatch(_watch_list, this);
  _watch_list = nullptr;
  _idle = true;
  _quiet = false;
}

void EnetHost::_take_counters() {
  // ENet's own counters are 32 bits wide and left to the user to reset.
  _stats.bytes_sent += _host->totalSentData;
  _stats.bytes_received += _host->totalReceivedData;
  _stats.datagrams_received += _host->totalReceivedPackets;
  _host->totalSentData = 0;
  _host->totalReceivedData = 0;
  _host->totalReceivedPackets = 0;
}

void EnetHost::disconnect(uint32_t conn) {
  if (ENetPeer* peer = _peer(conn)) enet_peer_disconnect(peer, 0);
}

EnetHost::PeerState EnetHost::state(uint32_t conn) const {
  ENetPeer* peer = _peer(conn);
  if (!peer) return PeerState::NONE;
  switch (peer->state) {
    case ENET_PEER_STATE_CONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
      return PeerState::CONNECTING;
    case ENET_PEER_STATE_CONNECTED:
      return PeerState::CONNECTED;
    case ENET_PEER_STATE_DISCONNECT_LATER:
    case ENET_PEER_STATE_DISCONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT:
      return PeerState::DISCONNECTING;
    default:
      return PeerState::NONE;
  }
}

std::vector<uint32_t> EnetHost::connections() const {
  std::vector<uint32_t> ids;
  for (const auto& [id, peer] : _peers)
    if (peer->state == ENET_PEER_STATE_CONNECTED) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string EnetHost::address(uint32_t conn) const {
  ENetPeer* peer = _peer(conn);
  if (!peer) return "";
  char buf[64] = {};
  if (enet_address_get_host_ip(&peer->address, buf, sizeof buf) != 0) return "";
  return buf;
}

void EnetHost::close() {
  if (!_host) return;
  // disconnect_now sends the notice at once, so the far end learns of the
  // end without waiting for its time-out.
  for (auto& [id, peer] : _peers) {
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, 0);
  }
  _peers.clear();
  _take_counters();
  _leave_watch();  // before the socket closes: its number may come back
  enet_host_destroy(_host);
  _host = nullptr;
  if (_library) EnetLibrary::release();
  _library = false;
}

int EnetHost::port() const { return _host ? static_cast<int>(_host->address.port) : 0; }

void EnetHost::set_service_budget_us(int us) { _budget_us = std::max(us, 0); }

void EnetHost::set_peer_timeout_ms(int minimum, int maximum) {
  _timeout_min_ms = std::max(minimum, 1);
  _timeout_max_ms = std::max(maximum, _timeout_min_ms);
}

int EnetHost::round_trip_ms(uint32_t conn) const {
  ENetPeer* peer = _peer(conn);
  return peer ? static_cast<int>(peer->roundTripTime) : -1;
}

EnetHost::Stats EnetHost::stats() const {
  Stats s = _stats;
  if (_host) {
    s.bytes_sent += _host->totalSentData;
    s.bytes_received += _host->totalReceivedData;
    s.datagrams_received += _host->totalReceivedPackets;
  }
  return s;
}

}  // namespace quorl
