// One ENet host: a server bound to a UDP port, or a client with room for a
// few outgoing connections. One channel; each packet is either reliable
// (arrives once, in order with the other reliable ones) or unreliable
// (unsequenced: may be lost or reordered, but never thinned by this end
// when the round trip grows). Connections are named by ids that
// this host hands out and never reuses, so a slot that ENet recycles can never
// be taken for the connection that held it before.
//
// Main thread only: nothing here locks. service() must be called often (every
// step or frame); it sends what is pending, receives and reports events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace quorl {

class EnetHost {
 public:
  // Largest packet a host sends or accepts; bigger incoming ones are dropped.
  static constexpr size_t MAX_PACKET_BYTES = 64 * 1024;
  // Bytes of delivered but unread packets one connection may hold.
  static constexpr size_t MAX_WAITING_BYTES = 4 * 1024 * 1024;
  static constexpr int MAX_CONNECTIONS = 4095;  // ENet's protocol limit
  // Socket receive buffer asked for: about two 60 Hz steps of a flood of
  // 100,000 small datagrams a second, at the kernel's cost per datagram.
  static constexpr size_t RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;
  // Time one service() may spend reading datagrams that raise no event:
  // half a 60 Hz step, leaving the other half to the step itself. Packets
  // still waiting then are read a step late.
  static constexpr int SERVICE_BUDGET_US = 8000;

  // Counters since the host was opened.
  struct Stats {
    uint64_t bytes_sent = 0;          // UDP payload, ENet's headers included
    uint64_t bytes_received = 0;
    uint64_t datagrams_received = 0;  // junk included
    uint64_t services = 0;
    uint64_t budget_spent = 0;        // services that stopped with datagrams still waiting
    uint64_t quiet_skips = 0;         // services left out after a sleep that heard nothing
  };

  enum class PeerState { NONE, CONNECTING, CONNECTED, DISCONNECTING };

  struct Event {
    enum class Type { CONNECT, DISCONNECT, RECEIVE };
    Type type = Type::RECEIVE;
    uint32_t conn = 0;
    bool reliable = false;
    std::vector<uint8_t> data;  // RECEIVE only
  };

  EnetHost();
  ~EnetHost();
  EnetHost(const EnetHost&) = delete;
  EnetHost& operator=(const EnetHost&) = delete;

  // set-up: 0 on success, otherwise an error code (errno where the system gave
  // one). A host is opened once; open again only after close().
  // Server on UDP `port` (0: any free port) of `bind_ip` ("" = every address).
  int listen(int port, int max_clients, const std::string& bind_ip = "");
  // Client host that can hold up to `max_connections` outgoing connections.
  int open_client(int max_connections = 1);
  // Starts connecting to a dotted IPv4 address (no name lookup). Returns the
  // connection id (> 0), or 0 with the error code in `*err`.
  uint32_t connect(const std::string& ip, int port, int* err = nullptr);
  // Cap on packet sizes in both directions; MAX_PACKET_BYTES unless a test
  // needs a sender that breaks the cap.
  void set_max_packet_bytes(size_t bytes);

  // traffic
  // Queues one packet and puts it on the wire at once. False when the
  // connection is not up or the packet is too big.
  bool send(uint32_t conn, const uint8_t* data, size_t size, bool reliable);
  // Sends what is queued now, without waiting for service().
  void flush();
  // Services the host until no datagram is waiting on its socket or the time
  // budget is spent, and appends the events in the order ENet raised them.
  // `wait_ms` > 0 blocks for the first one. Right after a StepWait sleep that
  // heard nothing on this host's socket, it does nothing.
  void service(std::vector<Event>& out, int wait_ms = 0);
  // SERVICE_BUDGET_US unless a test needs another.
  void set_service_budget_us(int us);
  // How long a silent peer is kept (ENet's limits, in ms), for connections
  // made from now on; ENet's defaults (5 to 30 s) unless a test needs less.
  void set_peer_timeout_ms(int minimum, int maximum);

  // connections
  // Ends a connection politely; its DISCONNECT event follows in a later service().
  void disconnect(uint32_t conn);
  PeerState state(uint32_t conn) const;
  // Ids of the connections that are up, lowest first.
  std::vector<uint32_t> connections() const;
  // "a.b.c.d" of the far end, or "" when unknown.
  std::string address(uint32_t conn) const;

  // Tells every connected peer that this end leaves, then frees the host.
  // Does nothing when not open.
  void close();
  bool is_open() const { return _host != nullptr; }
  // The bound UDP port, or 0 when not open.
  int port() const;
  // The socket's receive buffer as the system granted it; 0 when not open.
  size_t receive_buffer_bytes() const;
  // ENet's smoothed round trip of a connection in ms; -1 for an unknown one.
  int round_trip_ms(uint32_t conn) const;
  Stats stats() const;

 private:
  int _create(const void* address, int peers);
  uint32_t _track(_ENetPeer* peer);
  _ENetPeer* _peer(uint32_t conn) const;
  void _size_receive_buffer();
  bool _datagram_waiting() const;
  void _take_counters();
  bool _no_peer() const;
  int _fd() const;
  void _leave_watch();

  _ENetHost* _host = nullptr;
  bool _library = false;
  size_t _max_packet = MAX_PACKET_BYTES;
  uint32_t _next_conn = 1;
  int _budget_us = SERVICE_BUDGET_US;
  int _timeout_min_ms = 0, _timeout_max_ms = 0;  // 0: ENet's own
  Stats _stats;
  std::unordered_map<uint32_t, _ENetPeer*> _peers;
  // ENet keeps no state to resend or time out while every peer slot is free;
  // only ENet's own calls and connect() change that.
  bool _idle = true;
  bool _quiet = false;  // set by StepWait, spent by the next service
  // What StepWait tells quiet by: the arrival count when the last read
  // began, and whether that read emptied the socket.
  uint64_t _arrivals_seen = 0;
  bool _drained = false;
  int _quiet_run = 0;
  void* _watch_list = nullptr;

  friend class StepWait;
};

}  // namespace quorl
