// NetLink: the packet transport of one end of the game traffic. It sends and
// receives whole packets (the first byte names the message), tells which
// connections ended, and can make the network worse on purpose ("lag" and
// "loss") for trials of the netcode.
//
// The client service makes a client link when it joins; the server host makes
// the server link and hands it to its match. On both ends the server is peer
// 1; each client connection on the server gets a peer id from a process-wide
// counter that never repeats, so a new connection is never mistaken for an
// old one. Main thread only.
#pragma once

#include "core/net/net_transport.h"
#include "engine/core/value.h"
#include "engine/math/rng.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorl {

class NetLink {
 public:
  // message ids: the first byte of every packet
  static constexpr uint8_t C_JOIN = 1;
  static constexpr uint8_t C_INPUT = 2;
  static constexpr uint8_t C_EVENT = 3;
  static constexpr uint8_t C_VOICE = 4;
  static constexpr uint8_t S_WELCOME = 10;
  static constexpr uint8_t S_SNAP = 11;
  static constexpr uint8_t S_EVENT = 12;
  static constexpr uint8_t S_FIRE = 13;
  static constexpr uint8_t S_VOICE = 14;
  static constexpr uint8_t S_REJECT = 15;

  static constexpr int SERVER_PEER = 1;
  static constexpr size_t MAX_PACKET_BYTES = NetTransport::MAX_PACKET_BYTES;
  static constexpr double MAX_LAG_MS = 1000.0;
  // Entries one delay queue holds at most; a flood beyond it is dropped.
  static constexpr size_t MAX_QUEUED = 65536;

  enum class Status { DISCONNECTED, CONNECTING, CONNECTED };

  // [sender peer id, bytes]
  using Packet = std::pair<int, std::vector<uint8_t>>;
  // Milliseconds; tests may drive the delay queues with their own clock.
  using Clock = std::function<double()>;

  // A link over ENet.
  NetLink();
  // A link over another transport (an in-memory one in tests).
  explicit NetLink(std::unique_ptr<NetTransport> transport);
  ~NetLink();
  NetLink(const NetLink&) = delete;
  NetLink& operator=(const NetLink&) = delete;

  // set-up (before a start)
  // Simulated round-trip delay, clamped to 0..MAX_LAG_MS (not a number: 0).
  void set_lag_ms(double ms);
  // Chance of dropping an unreliable packet on each leg, clamped to 0..1.
  void set_loss(double p);
  double lag_ms() const { return _lag_ms; }
  double loss() const { return _loss; }
  // Both from the run arguments: "lag" in milliseconds, "loss" in percent.
  void read_run_options();
  void set_seed(uint64_t seed) { _rng.set_seed(seed); }
  void set_clock(Clock clock);
  // The process's millisecond clock since start.
  static double now_ms();

  // 0, or the transport's error code. A link is started once.
  int start_server(int port, int max_clients);
  int start_client(const std::string& ip, int port);
  // Ends every connection and forgets the transport; later sends and polls do
  // nothing and queued packets are lost. Does nothing when already closed.
  void close();

  // state
  Status status() const;
  bool has_peer() const { return _transport && _transport->is_open(); }
  bool is_server() const { return _server; }
  // Peer ids whose connection ended, in the order of the notices. Only the
  // owner empties it.
  std::vector<int> disconnected;
  // Peer ids of the connections that are up (a client: {1} once connected).
  std::vector<int> peers() const;

  // traffic
  // One packet to peer `to`. Lost silently without a connection, when too
  // big, or (unreliable only) by the simulated loss.
  void send(int to, const std::vector<uint8_t>& bytes, bool reliable);
  // The byte `msg` and then `value` in the value codec, sent reliably.
  void send_var(int to, uint8_t msg, const Value& value);
  // Ends the connection of peer `to` (a server's client); its end shows in
  // `disconnected` after a later poll. Does nothing for an unknown peer.
  void disconnect(int to);
  // Services the transport and returns the packets that are due, in order.
  std::vector<Packet> poll();

  // The id the next accepted connection of this process will get.
  static int peek_next_peer_id();

 private:
  struct OutEntry {
    double release = 0;
    int to = 0;
    std::vector<uint8_t> bytes;
    bool reliable = false;
  };
  struct InEntry {
    double release = 0;
    int from = 0;
    std::vector<uint8_t> bytes;
  };

  bool _simulating() const { return _lag_ms > 0.0 || _loss > 0.0; }
  double _now() const { return _clock ? _clock() : now_ms(); }
  void _wire(int to, const std::vector<uint8_t>& bytes, bool reliable);
  static int _take_peer_id();

  std::unique_ptr<NetTransport> _transport;
  bool _started = false;
  bool _server = false;
  uint32_t _server_conn = 0;          // a client's one connection
  std::map<uint32_t, int> _peer_of;   // transport connection -> peer id
  std::map<int, uint32_t> _conn_of;   // peer id -> transport connection
  double _lag_ms = 0.0;
  double _loss = 0.0;
  Rng _rng;
  Clock _clock;
  std::deque<OutEntry> _out_q;
  std::deque<InEntry> _in_q;
  std::vector<NetTransport::Event> _events;
};

}  // namespace quorl
