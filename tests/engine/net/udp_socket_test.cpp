// Broadcast and listener sockets inside the test's private network namespace,
// whose veth end has 10.254.0.1.
#include "engine/net/udp_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace quorl {
namespace {

constexpr int PORT = 31500;

// Polls because receive() does not block: each empty try sleeps 2 ms until the deadline on the
// monotonic clock. With ms at 0 the loop body never runs, so the result is nullopt even if a
// datagram is waiting.
std::optional<UdpSocket::Datagram> wait_for(UdpSocket& s, int ms = 1000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (auto d = s.receive()) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(UdpSocket, ABroadcastReachesEveryListenerOnThePort) {
  UdpSocket a, b, tx;
  ASSERT_EQ(a.open_listener(PORT), 0);
  ASSERT_EQ(b.open_listener(PORT), 0);  // shared port
  ASSERT_EQ(tx.open_broadcaster(), 0);
  EXPECT_FALSE(a.receive());  // nothing waits: returns at once
  ASSERT_TRUE(tx.send_broadcast(PORT, bytes("QUORL2|x")));
  // Both sockets must yield the datagram, so a receive on one may not use up the other's copy.
  for (UdpSocket* s : {&a, &b}) {
    auto d = wait_for(*s);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->data, bytes("QUORL2|x"));
    EXPECT_EQ(d->from, "10.254.0.1");  // the interface the broadcast left by
    EXPECT_EQ(d->from_port, tx.local_port());
  }
}

TEST(UdpSocket, SendsToOneAddressAndDrainsInOrder) {
  UdpSocket rx, tx;
  ASSERT_EQ(rx.open_listener(PORT, "127.0.0.1"), 0);
  ASSERT_EQ(tx.open_broadcaster(), 0);
  // The payload is the loop index, 0 to 4, which makes the arrival order visible.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send_to("127.0.0.1", PORT, {static_cast<uint8_t>(i)}));
  // This takes byte 0 off the queue, so drain() has 1 to 4 left and rest[i] must hold i + 1.
  ASSERT_TRUE(wait_for(rx));  // the first
  // drain() is called once with no retry, so the other four get time to arrive first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto rest = rx.drain();
  ASSERT_EQ(rest.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rest[i].data, std::vector<uint8_t>{static_cast<uint8_t>(i + 1)});
  EXPECT_EQ(rest[0].from, "127.0.0.1");
  EXPECT_FALSE(tx.send_to("not an address", PORT, {1}));
  EXPECT_FALSE(tx.send_to("127.0.0.1", 0, {1}));
}

TEST(UdpSocket, AnOversizeDatagramIsDroppedWholeNotCut) {
  UdpSocket rx;
  ASSERT_EQ(rx.open_listener(PORT, "127.0.0.1"), 0);
  UdpSocket tx;
  ASSERT_EQ(tx.open_broadcaster(), 0);
  EXPECT_FALSE(tx.send_to("127.0.0.1", PORT, std::vector<uint8_t>(UdpSocket::MAX_DATAGRAM_BYTES + 1, 1)));

  // A stranger's socket that sends whatever it likes.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(PORT);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The fill bytes differ so that a cut datagram cannot pass: big shortened to the limit would
  // have the right size but hold 0xAB, not 0xCD.
  std::vector<uint8_t> big(UdpSocket::MAX_DATAGRAM_BYTES + 1, 0xAB), fits(UdpSocket::MAX_DATAGRAM_BYTES, 0xCD);
  // The oversize one goes first, so the first datagram rx hands out must be the second one sent.
  ASSERT_EQ(::sendto(fd, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(big.size()));
  ASSERT_EQ(::sendto(fd, fits.data(), fits.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(fits.size()));
  ::close(fd);
  auto d = wait_for(rx);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->data, fits);
  EXPECT_FALSE(rx.receive());
}

TEST(UdpSocket, ClosedAndBadSocketsDoNothing) {
  UdpSocket s;
  EXPECT_FALSE(s.is_open());
  EXPECT_FALSE(s.send_broadcast(PORT, {1}));
  EXPECT_FALSE(s.receive());
  EXPECT_NE(s.open_listener(PORT, "300.0.0.1"), 0);
  // 70000 is above 65535; cut to 16 bits it would become 4464, a usable port, so the range has to
  // be checked before any narrowing.
  EXPECT_NE(s.open_listener(70000), 0);
  EXPECT_FALSE(s.is_open());
  // The same object opens after two failed tries, so a failure must leave it reusable.
  ASSERT_EQ(s.open_listener(PORT), 0);
  UdpSocket moved = std::move(s);
  EXPECT_FALSE(s.is_open());
  EXPECT_TRUE(moved.is_open());
  EXPECT_EQ(moved.local_port(), PORT);
}

}  // namespace
}  // namespace quorl
