/*
 * Runs the client side of online play as a small state machine: join() starts a link and sets mode
 * "connecting", update() sends the join request once connected and waits for a welcome or a
 * reject, and mode "client" then opens poll_client() and the send calls. Failure, loss and
 * stopping all go through stop_client(), which returns the mode to "off". Signals are emitted
 * after the state is settled, so a handler may act on it at once. Separately, update() feeds heard
 * beacons into `found`, which current_found() filters by age.
 */
#include "core/net/net.h"

#include "core/net/lan_beacon.h"
#include "core/net/server_host.h"
#include "core/net/wire_values.h"
#include "engine/net/local_addresses.h"

#include <cerrno>
#include <cmath>
#include <limits>

namespace quorl {

namespace {
Net* g_net = nullptr;

bool starts_with(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Keeps the oldest-heard entry out when the list is full and `ip` is new.
void make_room(Value& found, const std::string& ip) {
  Value::Map* m = found.map_ptr();
  // An address already listed is overwritten in place, so it needs no room. Otherwise, with
  // entries heard at 500, 200 and 900, the one at 200 goes.
  if (!m || m->size() < Net::MAX_FOUND || m->count(ip)) return;
  auto oldest = m->begin();
  double t = std::numeric_limits<double>::infinity();
  for (auto it = m->begin(); it != m->end(); ++it) {
    double ti = it->second.get("t").as_float();
    if (ti < t) {
      t = ti;
      oldest = it;
    }
  }
  m->erase(oldest);
}
}  // namespace

Net::Net() : Node("Net") {
  set_process_mode(ProcessMode::ALWAYS);
  g_net = this;
}

Net::~Net() {
  // A Net made later has taken over the pointer, which an older one going away must not clear.
  if (g_net == this) g_net = nullptr;
  if (link) link->close();
}

Net* Net::get() { return g_net; }

// --- joining -----------------------------------------------------------------

bool Net::join(const std::string& ip, int port) {
  // Runs before the address check, so even a join that is refused ends the current connection.
  stop_client();
  // The room-code rules double as the address check: four dotted numbers
  // 0..255 and a port 1..65535. Anything else (a host name above all) never
  // reaches the transport, so no name lookup is ever made.
  if (G::encode_room(ip, port).empty()) {
    status = "Could not start a connection (error " + std::to_string(EINVAL) + ")";
    return false;
  }
  std::unique_ptr<NetLink> l = make_link ? make_link() : std::make_unique<NetLink>();
  if (!l) {
    status = "Could not start a connection (error " + std::to_string(ENOTCONN) + ")";
    return false;
  }
  l->read_run_options();
  int err = l->start_client(ip, port);
  if (err != 0) {
    l->close();
    status = "Could not start a connection (error " + std::to_string(err) + ")";
    return false;
  }
  // The link is kept only once it has started, so a failed start leaves `link` empty and the mode
  // "off".
  link = std::move(l);
  mode = "connecting";
  _join_sent = false;
  _connect_t = 0.0;
  status = "Connecting…";
  return true;
}

bool Net::join_code(const std::string& code) {
  Value dec = G::decode_room(code);
  // A bad code returns before join(), leaving a running connection alone.
  if (dec.size() != 2) {
    status = "That room code is not valid";
    return false;
  }
  return join(dec.at(0).as_string(), static_cast<int>(dec.at(1).as_int()));
}

void Net::stop_client() {
  _voice_stop();
  if (link) {
    link->close();
    link.reset();
  }
  _carry.clear();
  _join_sent = false;
  mode = "off";
}

void Net::stop() {
  stop_client();
  if (ServerHost* host = server_host.get()) {
    host->shutdown();
    host->queue_free();
  }
  server_host.reset();
  stopped.emit();
}

// The reason is stored before the signal goes out, so a handler that joins again at once keeps the
// status its own attempt wrote.
void Net::_fail_join(const std::string& reason) {
  stop_client();
  status = reason;
  join_failed.emit(reason);
}

// --- per frame ---------------------------------------------------------------

void Net::update(double dt) {
  if (mode == "connecting" && link) _update_connecting(dt);
  if (_listener.is_open()) _read_beacons();
  _voice_step();
}

void Net::_update_connecting(double dt) {
  if (std::isfinite(dt) && dt > 0.0) _connect_t += dt;
  // Read before poll() and judged only after the packets, so a reject that arrives together with
  // the hang-up is reported with its own text instead of as an unreachable server.
  NetLink::Status state = link->status();
  if (state == NetLink::Status::CONNECTED && !_join_sent) {
    _join_sent = true;
    status = "Joining…";
    JoinRequest req{G::VERSION, G::settings.get("name").as_string(), G::loadout()};
    link->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, req.to_value());
  }
  std::vector<NetLink::Packet> got = link->poll();
  for (size_t i = 0; i < got.size(); ++i) {
    const std::vector<uint8_t>& bytes = got[i].second;
    if (bytes.empty() || got[i].first != NetLink::SERVER_PEER) continue;
    if (bytes[0] == NetLink::S_WELCOME) {
      std::optional<Value> v = reliable_value(bytes);
      std::optional<WelcomeData> w = v ? WelcomeData::from_value(*v) : std::nullopt;
      if (!w && v && v->is_map()) {
        // Another arena here would not collide like the server's: no match.
        const Value& md = v->get("mode");
        const Value& mp = v->get("map");
        // A welcome naming an unknown arena or mode fails at once with a clear reason; dropping it
        // would leave the player waiting for the timeout.
        if ((md.is_string() && !G::is_mode(md.as_string())) || (mp.is_string() && !G::is_map(mp.as_string()))) {
          _fail_join("That server plays an arena or mode this version does not know");
          return;
        }
      }
      if (!w) continue;  // malformed: dropped like any other bad packet
      mode = "client";
      status = "In game";
      _voice_start();
      // Packets behind the welcome belong to the match: with five in `got` and the welcome at
      // index 1, those at 2 to 4 are kept for poll_client(). This comes before the signal, whose
      // handler may already poll.
      _carry.assign(std::make_move_iterator(got.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                    std::make_move_iterator(got.end()));
      // The client match takes the checked welcome from here on.
      welcomed.emit(w->to_value());
      return;
    }
    if (bytes[0] == NetLink::S_REJECT) {
      std::optional<Value> v = reliable_value(bytes);
      std::optional<RejectReason> r = v ? RejectReason::from_value(*v) : std::nullopt;
      if (!r) continue;
      _fail_join(r->text);
      return;
    }
  }
  if (state == NetLink::Status::DISCONNECTED || _connect_t > JOIN_TIMEOUT_S) _fail_join("Could not reach that server");
}

// --- traffic of the client match ---------------------------------------------

std::vector<NetLink::Packet> Net::poll_client() {
  if (!link || mode != "client") return {};
  // Carried packets go first, as they arrived before anything this poll returns.
  std::vector<NetLink::Packet> out = std::move(_carry);
  _carry.clear();
  for (NetLink::Packet& p : link->poll()) out.push_back(std::move(p));
  // A lost server discards what was just gathered too, and the mode is "off" before host_lost is
  // emitted.
  if (link->status() == NetLink::Status::DISCONNECTED || !link->disconnected.empty()) {
    stop_client();
    host_lost.emit();
    return {};
  }
  return out;
}

void Net::send_input(const std::vector<uint8_t>& bytes) {
  if (mode == "client" && link) link->send(NetLink::SERVER_PEER, bytes, false);
}

void Net::send_client_event(int kind, const Value& data) {
  if (mode == "client" && link)
    link->send_var(NetLink::SERVER_PEER, NetLink::C_EVENT, Value::array({static_cast<int64_t>(kind), data}));
}

// --- addresses and discovery -------------------------------------------------

std::vector<std::string> Net::lan_ips(const std::vector<std::string>& all) {
  std::vector<std::string> out;
  for (const std::string& ip : all) {
    // Must come before the test below, whose wider "172." prefix would let the bridge through.
    if (starts_with(ip, "172.17.")) continue;  // the container bridge, never the LAN
    if (starts_with(ip, "192.168.") || starts_with(ip, "10.") || starts_with(ip, "172.")) out.push_back(ip);
  }
  return out;
}

std::vector<std::string> Net::local_ips() const {
  return lan_ips(list_addresses ? list_addresses() : LocalAddresses::ipv4(false));
}

void Net::start_discovery() {
  found = Value::map();
  // A port another program holds leaves the list empty, without a word.
  if (!_listener.is_open() && _listener.open_listener(G::BEACON_PORT) != 0) _listener.close();
}

void Net::stop_discovery() { _listener.close(); }

void Net::_read_beacons() {
  for (const UdpSocket::Datagram& d : _listener.drain()) read_beacon(d.from, d.data);
}

void Net::read_beacon(const std::string& from, const std::vector<uint8_t>& data) {
  std::optional<LanBeacon> b = LanBeacon::decode(data);
  // The sender's address is the key of the list and what a join dials.
  if (!b || G::encode_room(from).empty()) return;
  make_room(found, from);
  found.set(from, b->to_entry(_now_ms()));
}

// Entries are filtered, not removed: one stamped 1000 is listed at 4999 but not at 5000, and stays
// in `found` until it is heard again, make_room() drops it or start_discovery() clears the map.
Value Net::current_found() const {
  Value out = Value::map();
  double now = _now_ms();
  for (const auto& [ip, e] : found.as_map())
    if (now - e.get("t").as_float() < FOUND_FRESH_MS) out.set(ip, e);
  return out;
}

}  // namespace quorl
