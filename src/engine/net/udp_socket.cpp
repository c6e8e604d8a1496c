/*
 * Wraps one non-blocking IPv4 UDP socket, owned through its descriptor, where -1 means closed.
 * Both open calls go through one routine that sets options and binds; after that, datagrams are
 * sent whole or reported as failed, and received one at a time or in a bounded batch.
 */
#include "engine/net/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorl {

UdpSocket::~UdpSocket() { close(); }

// Leaves -1 behind, so the moved-from object's destructor does not close the descriptor now owned
// here.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test, a self-move would close the socket it is meant to keep.
  if (this != &other) {
    close();
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

// Any socket already held is closed first, even when the new arguments turn out invalid. Port 0
// lets the system choose, and local_port then tells which. The descriptor is stored only after
// bind succeeds, so a failure leaves the object closed.
int UdpSocket::_open(bool broadcast, bool reuse, int port, const std::string& ip) {
  close();
  if (port < 0 || port > 65535) return EINVAL;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!ip.empty() && ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) return EINVAL;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int one = 1;
  if ((broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) ||
      (reuse && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    return err;
  }
  _fd = fd;
  return 0;
}

int UdpSocket::open_broadcaster() { return _open(true, false, 0, ""); }

int UdpSocket::open_listener(int port, const std::string& ip) { return _open(false, true, port, ip); }

void UdpSocket::close() {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

int UdpSocket::local_port() const {
  if (_fd < 0) return 0;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

// Needs a socket from open_broadcaster: without SO_BROADCAST the system refuses this address and
// the result is false.
bool UdpSocket::send_broadcast(int port, const std::vector<uint8_t>& data) {
  return send_to("255.255.255.255", port, data);
}

bool UdpSocket::send_to(const std::string& ip, int port, const std::vector<uint8_t>& data) {
  if (_fd < 0 || port < 1 || port > 65535 || data.size() > MAX_DATAGRAM_BYTES) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) return false;
  ssize_t n = ::sendto(_fd, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr),
                       sizeof addr);
  return n == static_cast<ssize_t>(data.size());
}

std::optional<UdpSocket::Datagram> UdpSocket::receive() {
  if (_fd < 0) return std::nullopt;
  uint8_t buf[MAX_DATAGRAM_BYTES + 1];
  // Skipped datagrams and interrupted calls use up tries, so a flood of oversize ones cannot hold
  // the caller here. An empty result therefore does not prove that the socket is empty.
  for (size_t tries = 0; tries < MAX_DRAIN; ++tries) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // MSG_TRUNC reports the datagram's whole length, so an oversize one is
    // recognised and skipped rather than handed out cut short.
    ssize_t n = ::recvfrom(_fd, buf, sizeof buf, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;  // EAGAIN: nothing waits; anything else: nothing usable
    }
    if (static_cast<size_t>(n) > MAX_DATAGRAM_BYTES || from.sin_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) continue;
    Datagram d;
    d.from = text;
    d.from_port = ntohs(from.sin_port);
    // The size check above keeps this range inside buf, since MSG_TRUNC can report more bytes than
    // were copied. A zero-length datagram is still returned, with empty data.
    d.data.assign(buf, buf + n);
    return d;
  }
  return std::nullopt;
}

std::vector<UdpSocket::Datagram> UdpSocket::drain() {
  std::vector<Datagram> out;
  // Stops at MAX_DRAIN even if more wait, so a fast sender cannot keep the loop going; the rest
  // stay queued for the next call.
  while (out.size() < MAX_DRAIN) {
    std::optional<Datagram> d = receive();
    if (!d) break;
    out.push_back(std::move(*d));
  }
  return out;
}

}  // namespace quorl
