// ENet hosts on 127.0.0.1 inside the test's private network namespace.
#include "engine/net/enet_host.h"
#include "engine/net/enet_library.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace quorl {
namespace {

using Clock = std::chrono::steady_clock;
using Event = EnetHost::Event;

constexpr int PORT = 31400;

// Services every host until `done` holds or `ms` pass; events are kept per host.
struct Pump {
  std::map<EnetHost*, std::vector<Event>> events;
  bool run(std::vector<EnetHost*> hosts, const std::function<bool()>& done, int ms = 2000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      for (EnetHost* h : hosts) h->service(events[h]);
      if (done && done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done && done();
  }
  std::vector<Event> of(EnetHost* h, Event::Type t) const {
    std::vector<Event> out;
    auto it = events.find(h);
    if (it != events.end())
      for (const Event& e : it->second)
        if (e.type == t) out.push_back(e);
    return out;
  }
};

class EnetHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.listen(PORT, 4, "127.0.0.1"), 0);
    ASSERT_EQ(client.open_client(), 0);
    int err = -1;
    conn = client.connect("127.0.0.1", PORT, &err);
    ASSERT_NE(conn, 0u) << err;
    ASSERT_TRUE(pump.run({&server, &client}, [&] {
      return client.state(conn) == EnetHost::PeerState::CONNECTED && !server.connections().empty();
    }));
    server_conn = server.connections().front();
  }

  EnetHost server, client;
  uint32_t conn = 0, server_conn = 0;
  Pump pump;
};

TEST_F(EnetHostTest, ConnectsAndCarriesBothKindsBothWays) {
  EXPECT_EQ(pump.of(&client, Event::Type::CONNECT).size(), 1u);
  EXPECT_EQ(pump.of(&server, Event::Type::CONNECT).size(), 1u);
  EXPECT_EQ(server.address(server_conn), "127.0.0.1");
  EXPECT_EQ(server.port(), PORT);

  const std::vector<uint8_t> a{1, 2, 3}, b{9};
  ASSERT_TRUE(client.send(conn, a.data(), a.size(), true));
  ASSERT_TRUE(server.send(server_conn, b.data(), b.size(), false));
  ASSERT_TRUE(pump.run({&server, &client}, [&] {
    return !pump.of(&server, Event::Type::RECEIVE).empty() && !pump.of(&client, Event::Type::RECEIVE).empty();
  }));
  Event got_s = pump.of(&server, Event::Type::RECEIVE).front();
  Event got_c = pump.of(&client, Event::Type::RECEIVE).front();
  EXPECT_EQ(got_s.data, a);
  EXPECT_TRUE(got_s.reliable);
  EXPECT_EQ(got_s.conn, server_conn);
  EXPECT_EQ(got_c.data, b);
  EXPECT_FALSE(got_c.reliable);
}

TEST_F(EnetHostTest, OversizePacketsAreRefusedByTheSenderAndTheReceiver) {
  std::vector<uint8_t> big(EnetHost::MAX_PACKET_BYTES + 1, 7);
  EXPECT_FALSE(client.send(conn, big.data(), big.size(), true));

  // A sender that breaks the cap: the receiver's own cap still drops it,
  // while a small packet after it gets through.
  server.set_max_packet_bytes(4 * EnetHost::MAX_PACKET_BYTES);
  ASSERT_TRUE(server.send(server_conn, big.data(), big.size(), true));
  const std::vector<uint8_t> small{42};
  ASSERT_TRUE(server.send(server_conn, small.data(), small.size(), false));
  pump.run({&server, &client}, [&] { return !pump.of(&client, Event::Type::RECEIVE).empty(); });
  pump.run({&server, &client}, nullptr, 300);
  std::vector<Event> got = pump.of(&client, Event::Type::RECEIVE);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, small);
}

TEST_F(EnetHostTest, CloseTellsTheFarEndAtOnce) {
  auto t0 = Clock::now();
  client.close();
  EXPECT_FALSE(client.is_open());
  ASSERT_TRUE(pump.run({&server}, [&] { return !pump.of(&server, Event::Type::DISCONNECT).empty(); }, 2000));
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));  // ENet's silent-peer time-out is far longer
  EXPECT_EQ(pump.of(&server, Event::Type::DISCONNECT).front().conn, server_conn);
  EXPECT_TRUE(server.connections().empty());
  EXPECT_EQ(server.state(server_conn), EnetHost::PeerState::NONE);
  EXPECT_FALSE(server.send(server_conn, std::vector<uint8_t>{1}.data(), 1, true));
}

TEST_F(EnetHostTest, AConnectionIdIsNeverHandedOutTwice) {
  // The server has 4 slots; ENet reuses a freed one, the id must not follow it.
  std::vector<uint32_t> seen{server_conn};
  for (int round = 0; round < 3; ++round) {
    client.disconnect(conn);
    ASSERT_TRUE(pump.run({&server, &client}, [&] { return server.connections().empty(); }));
    client.close();
    ASSERT_EQ(client.open_client(), 0);
    conn = client.connect("127.0.0.1", PORT);
    ASSERT_NE(conn, 0u);
    ASSERT_TRUE(pump.run({&server, &client}, [&] { return server.connections().size() == 1; }));
    uint32_t id = server.connections().front();
    for (uint32_t old : seen) EXPECT_NE(id, old);
    seen.push_back(id);
  }
}

// Random-looking datagrams from a socket of their own, all sent before the
// server looks: the kernel holds them ahead of the client's packet.
void send_junk(int port, int count) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  uint32_t x = 0x9e3779b9u;
  uint8_t buf[48];
  for (int i = 0; i < count; ++i) {
    for (uint8_t& b : buf) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<uint8_t>(x);
    }
    const size_t len = 4 + x % (sizeof buf - 4);
    ASSERT_EQ(::sendto(fd, buf, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), static_cast<ssize_t>(len));
  }
  ::close(fd);
}

TEST_F(EnetHostTest, OneServiceReadsPastAFloodOfJunkToTheRealPacket) {
  // Room for the burst; the system may grant less than asked, not the default.
  EXPECT_GE(server.receive_buffer_bytes(), size_t{1} << 20);
  const uint64_t before = server.stats().datagrams_received;
  // The drain is under test, not the budget: a slow sanitized build on a
  // busy machine gets all the time it needs.
  server.set_service_budget_us(2'000'000);
  send_junk(PORT, 3000);
  const std::vector<uint8_t> real{5, 6, 7};
  ASSERT_TRUE(client.send(conn, real.data(), real.size(), false));
  // Loopback delivery may trail the send a little on a loaded machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::vector<Event> got;
  server.service(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, Event::Type::RECEIVE);
  EXPECT_EQ(got[0].data, real);
  // Every junk datagram was read, none was dropped by the kernel.
  EXPECT_GE(server.stats().datagrams_received - before, 3001u);
  EXPECT_EQ(server.connections().size(), 1u);
}

TEST_F(EnetHostTest, TheTimeBudgetEndsAServiceWithJunkStillWaiting) {
  server.set_service_budget_us(0);
  send_junk(PORT, 3000);
  const std::vector<uint8_t> real{8};
  ASSERT_TRUE(client.send(conn, real.data(), real.size(), true));

  const uint64_t spent = server.stats().budget_spent;
  std::vector<Event> got;
  server.service(got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(server.stats().budget_spent, spent + 1);
  // Later services go on where it stopped; the packet was not lost.
  for (int i = 0; i < 100 && got.empty(); ++i) server.service(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, real);
  EXPECT_TRUE(got[0].reliable);
}

TEST_F(EnetHostTest, CountsTrafficAndKnowsTheRoundTrip) {
  const EnetHost::Stats s0 = server.stats(), c0 = client.stats();
  const std::vector<uint8_t> data(500, 3);
  ASSERT_TRUE(server.send(server_conn, data.data(), data.size(), true));
  ASSERT_TRUE(pump.run({&server, &client}, [&] { return !pump.of(&client, Event::Type::RECEIVE).empty(); }));
  EXPECT_GE(server.stats().bytes_sent - s0.bytes_sent, 500u);
  EXPECT_GE(client.stats().bytes_received - c0.bytes_received, 500u);
  EXPECT_GE(server.round_trip_ms(server_conn), 0);
  EXPECT_EQ(server.round_trip_ms(server_conn + 100), -1);
}

// A server that answers late and later still, as one busy with a flood does:
// the client measures a growing round trip. Loopback loses nothing, so every
// unreliable packet the client sent must arrive.
TEST(EnetHostSlowServer, AGrowingRoundTripThinsNoUnreliablePacket) {
  EnetHost server, client;
  ASSERT_EQ(server.listen(PORT, 4, "127.0.0.1"), 0);
  ASSERT_EQ(client.open_client(), 0);
  const uint32_t conn = client.connect("127.0.0.1", PORT);
  ASSERT_NE(conn, 0u);
  std::vector<Event> se, ce;
  // The client services every millisecond, the server every `period_ms`.
  auto run = [&](int period_ms, int ms, const std::function<void()>& each_10ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    auto next_server = Clock::now() + std::chrono::milliseconds(period_ms);
    auto next_send = Clock::now();
    while (Clock::now() < end) {
      if (each_10ms && Clock::now() >= next_send) {
        each_10ms();
        next_send += std::chrono::milliseconds(10);
      }
      client.service(ce);
      if (Clock::now() >= next_server) {
        server.service(se);
        next_server = Clock::now() + std::chrono::milliseconds(period_ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // A handshake of a few ms sets the round trip later ones are held to.
  client.service(ce);
  run(4, 500, nullptr);
  ASSERT_EQ(client.state(conn), EnetHost::PeerState::CONNECTED);
  ASSERT_FALSE(server.connections().empty());

  int sent = 0;
  const std::vector<uint8_t> reliable{1}, unreliable{2};
  run(30, 2500, [&] {
    ASSERT_TRUE(client.send(conn, reliable.data(), reliable.size(), true));
    ASSERT_TRUE(client.send(conn, unreliable.data(), unreliable.size(), false));
    ++sent;
  });
  ASSERT_GT(sent, 100);
  run(1, 300, nullptr);
  int got_reliable = 0, got_unreliable = 0;
  for (const Event& e : se) {
    if (e.type != Event::Type::RECEIVE) continue;
    (e.reliable ? got_reliable : got_unreliable) += 1;
  }
  EXPECT_EQ(got_reliable, sent);
  EXPECT_EQ(got_unreliable, sent);
}

TEST(EnetHostSetUp, RejectsBadArgumentsAndTakenPorts) {
  EnetHost a, b, c;
  EXPECT_NE(a.listen(-1, 4), 0);
  EXPECT_NE(a.listen(70000, 4), 0);
  EXPECT_NE(a.listen(PORT, 0), 0);
  EXPECT_NE(a.listen(PORT, 1, "999.1.1.1"), 0);  // not an address
  EXPECT_FALSE(a.is_open());
  ASSERT_EQ(a.listen(PORT, 4), 0);
  EXPECT_NE(a.listen(PORT + 1, 4), 0);  // already open
  EXPECT_NE(b.listen(PORT, 4), 0);      // the port is taken
  ASSERT_EQ(c.open_client(), 0);
  int err = 0;
  EXPECT_EQ(c.connect("localhost", PORT, &err), 0u);  // no name lookups
  EXPECT_NE(err, 0);
  EXPECT_EQ(c.connect("127.0.0.1", 0, &err), 0u);
  EXPECT_NE(err, 0);
}

TEST(EnetHostSetUp, TheLibraryLivesAsLongAsAnyHost) {
  int before = EnetLibrary::references();
  {
    EnetHost a, b;
    ASSERT_EQ(a.open_client(), 0);
    ASSERT_EQ(b.open_client(), 0);
    EXPECT_EQ(EnetLibrary::references(), before + 2);
    a.close();
    EXPECT_EQ(EnetLibrary::references(), before + 1);
    // b still works after a let go of its reference.
    EXPECT_NE(b.connect("127.0.0.1", PORT), 0u);
  }
  EXPECT_EQ(EnetLibrary::references(), before);
}

}  // namespace
}  // namespace quorl
