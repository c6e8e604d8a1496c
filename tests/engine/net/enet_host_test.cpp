// ENet hosts on 127.0.0.1 inside the test's private network namespace.
#include "engine/net/enet_host.h"
#include "engine/net/enet_library.h"

#include <gtest/gtest.h>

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
