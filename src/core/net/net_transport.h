// The packet carrier under NetLink: connections, one channel, reliable or
// unreliable packets. EnetTransport is the real one; MemoryTransport joins
// ends inside one process for tests that need no sockets.
//
// A transport names its connections by ids it hands out itself (> 0, never
// reused by that transport). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class NetTransport {
 public:
  static constexpr size_t MAX_PACKET_BYTES = 64 * 1024;

  enum class State { DISCONNECTED, CONNECTING, CONNECTED };

  struct Event {
    enum class Type { CONNECT, DISCONNECT, RECEIVE };
    Type type = Type::RECEIVE;
    uint32_t conn = 0;
    bool reliable = false;
    std::vector<uint8_t> data;  // RECEIVE only
  };

  virtual ~NetTransport() = default;

  // set-up: 0 on success, otherwise an error code. Opened once.
  // A server on `port` of every local address for `max_clients` connections;
  // a connection beyond that is refused (the caller never sees it).
  virtual int listen(int port, int max_clients) = 0;
  // A client that starts its one connection to ip:port; `*conn` gets its id.
  virtual int connect(const std::string& ip, int port, uint32_t* conn) = 0;
  // Ends every connection (the far ends are told) and frees the transport.
  virtual void close() = 0;
  virtual bool is_open() const = 0;

  // traffic
  // Puts one packet on the wire; false when the connection is not up or the
  // packet is bigger than MAX_PACKET_BYTES.
  virtual bool send(uint32_t conn, const std::vector<uint8_t>& data, bool reliable) = 0;
  // Sends what is pending, receives, and appends the events in order.
  virtual void service(std::vector<Event>& out) = 0;

  // connections
  // Ends one connection; its DISCONNECT event follows in a later service().
  virtual void disconnect(uint32_t conn) = 0;
  virtual State state(uint32_t conn) const = 0;
};

}  // namespace quorl
