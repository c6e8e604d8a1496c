// A plain IPv4 UDP socket for LAN discovery: a broadcaster that sends to
// 255.255.255.255, or a listener bound to a port that several programs on one
// device may share. Never blocks: receive() returns at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl {

class UdpSocket {
 public:
  // Longest datagram received; longer ones are dropped whole, never cut.
  static constexpr size_t MAX_DATAGRAM_BYTES = 2048;
  // Datagrams taken by one drain() at most, so a flood cannot stall a frame.
  static constexpr size_t MAX_DRAIN = 256;

  struct Datagram {
    std::string from;  // sender's dotted IPv4 address
    int from_port = 0;
    std::vector<uint8_t> data;
  };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // set-up: 0 on success, otherwise errno. Either replaces an open socket.
  // A sender with broadcast allowed, on any local port.
  int open_broadcaster();
  // A listener on UDP `port` of every address ("" ) or of `ip`, shared with
  // other listeners on the same port (SO_REUSEADDR).
  int open_listener(int port, const std::string& ip = "");
  void close();
  bool is_open() const { return _fd >= 0; }
  // The bound local port, or 0.
  int local_port() const;

  // traffic
  // To 255.255.255.255:`port`. False when the system refused the datagram.
  bool send_broadcast(int port, const std::vector<uint8_t>& data);
  bool send_to(const std::string& ip, int port, const std::vector<uint8_t>& data);
  // The next waiting datagram, or nothing when none waits.
  std::optional<Datagram> receive();
  // Every waiting datagram (up to MAX_DRAIN) in arrival order.
  std::vector<Datagram> drain();

 private:
  int _open(bool broadcast, bool reuse, int port, const std::string& ip);
  int _fd = -1;
};

}  // namespace quorl
