// NetLink over ENet on 127.0.0.1, inside the test's private network namespace.
#include "core/net/net_link.h"

#include "core/config/g.h"
#include "engine/io/value_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace quorl {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int PORT = 31600;

// Polls every link about once a millisecond until `done` or the time-out,
// keeping what each received.
struct Pump {
  // Packets pile up over several run() calls until a test clears them, so counts are totals since
  // the start of the test.
  std::map<NetLink*, std::vector<NetLink::Packet>> got;
  // Both ends live on one thread, so each link that must make progress has to be in `links`: a
  // handshake or delivery advances only while its ends are polled. With a null `done` it polls for
  // the full `ms` and returns false, which tests use to let stray packets turn up.
  bool run(const std::vector<NetLink*>& links, const std::function<bool()>& done, int ms = 2000) {
    auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (SteadyClock::now() < end) {
      for (NetLink* l : links)
        for (NetLink::Packet& p : l->poll()) got[l].push_back(std::move(p));
      if (done && done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done && done();
  }
  // operator[] adds an empty entry for a link that has received nothing, so the answer is then 0.
  size_t count(NetLink* l) { return got[l].size(); }
};

// A message byte, then `n` with its low byte first: 1019 is 0x03FB and goes out as FB, 03.
Bytes packet(uint8_t msg, int n) { return {msg, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)}; }
// Reads the number back from packet(); anything shorter than three bytes gives -1, which no test
// sends.
int seq(const Bytes& b) { return b.size() >= 3 ? b[1] | (b[2] << 8) : -1; }

class NetLinkEnet : public testing::Test {
 protected:
  // Room for 16 clients. A failed start is fatal, so the test body doesn't run without a server.
  void SetUp() override { ASSERT_EQ(server.start_server(PORT, 16), 0); }
  // Clears the lag and loss arguments that some tests set, so they don't reach the next one.
  void TearDown() override { G::reset(); }

  // A client link connected to the server; its peer id on the server in `*id`.
  std::unique_ptr<NetLink> connect(int* id = nullptr, double lag = 0, double loss = 0) {
    auto c = std::make_unique<NetLink>();
    c->set_lag_ms(lag);
    c->set_loss(loss);
    // Taken before the start, so the wait below works however many clients are already connected.
    size_t before = server.peers().size();
    EXPECT_EQ(c->start_client("127.0.0.1", PORT), 0);
    NetLink* raw = c.get();
    // Waits for both sides, since the client and the server may learn of the connection in
    // different polls.
    EXPECT_TRUE(pump.run({&server, raw}, [&] {
      return raw->status() == NetLink::Status::CONNECTED && server.peers().size() == before + 1;
    }));
    // Clients connect one at a time, so the last peer in the list is this one.
    if (id) *id = server.peers().empty() ? 0 : server.peers().back();
    return c;
  }

  NetLink server;
  Pump pump;
};

TEST_F(NetLinkEnet, ServerIsPeerOneAndClientsGetTheirOwnIds) {
  EXPECT_EQ(server.status(), NetLink::Status::CONNECTED);  // as soon as it started
  int a_id = 0, b_id = 0;
  auto a = connect(&a_id);
  auto b = connect(&b_id);
  EXPECT_GT(a_id, 1);
  EXPECT_GT(b_id, 1);
  EXPECT_NE(a_id, b_id);
  EXPECT_EQ(a->peers(), std::vector<int>{NetLink::SERVER_PEER});

  a->send(NetLink::SERVER_PEER, packet(NetLink::C_INPUT, 1), true);
  b->send(NetLink::SERVER_PEER, packet(NetLink::C_INPUT, 2), true);
  server.send(b_id, packet(NetLink::S_EVENT, 3), true);
  ASSERT_TRUE(pump.run({&server, a.get(), b.get()}, [&] { return pump.count(&server) == 2 && pump.count(b.get()) == 1; }));
  // The order between two senders is not fixed, so packets are looked up by their number.
  std::map<int, int> from;
  for (auto& [peer, bytes] : pump.got[&server]) from[seq(bytes)] = peer;
  EXPECT_EQ(from[1], a_id);
  EXPECT_EQ(from[2], b_id);
  EXPECT_EQ(pump.got[b.get()][0].first, NetLink::SERVER_PEER);
  EXPECT_EQ(pump.count(a.get()), 0u);
}

TEST_F(NetLinkEnet, ReliablePacketsKeepTheirOrderBothWays) {
  int id = 0;
  auto c = connect(&id);
  // All 200 packets are queued before either side is polled, so order has to hold across a
  // backlog.
  for (int i = 0; i < 100; ++i) {
    c->send(NetLink::SERVER_PEER, packet(NetLink::C_EVENT, i), true);
    server.send(id, packet(NetLink::S_EVENT, i), true);
  }
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return pump.count(&server) >= 100 && pump.count(c.get()) >= 100; }));
  for (NetLink* l : {&server, c.get()}) {
    ASSERT_EQ(pump.count(l), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seq(pump.got[l][i].second), i);
  }
}

TEST_F(NetLinkEnet, UnreliablePacketsArrive) {
  int id = 0;
  auto c = connect(&id);
  for (int i = 0; i < 20; ++i) {
    c->send(NetLink::SERVER_PEER, packet(NetLink::C_INPUT, i), false);
    server.send(id, packet(NetLink::S_SNAP, i), false);
  }
  // Loopback loses nothing this small; order is not promised.
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return pump.count(&server) == 20 && pump.count(c.get()) == 20; }));
  std::vector<int> seen(20, 0);
  for (auto& [peer, bytes] : pump.got[&server]) {
    EXPECT_EQ(peer, id);
    // at() throws on a number outside 0 to 19, including the -1 of a short packet, so a damaged
    // packet fails the test.
    ++seen.at(seq(bytes));
  }
  EXPECT_EQ(seen, std::vector<int>(20, 1));
}

TEST_F(NetLinkEnet, TheSeventeenthConnectionIsRefused) {
  std::vector<std::unique_ptr<NetLink>> clients;
  for (int i = 0; i < 16; ++i) clients.push_back(connect());
  ASSERT_EQ(server.peers().size(), 16u);
  NetLink extra;
  ASSERT_EQ(extra.start_client("127.0.0.1", PORT), 0);
  // The sixteen accepted clients are polled too, so their connections stay served during the wait.
  std::vector<NetLink*> all{&server, &extra};
  for (auto& c : clients) all.push_back(c.get());
  // The condition should never come true, so this takes the full 1.5 s.
  EXPECT_FALSE(pump.run(all, [&] { return extra.status() == NetLink::Status::CONNECTED; }, 1500));
  EXPECT_NE(extra.status(), NetLink::Status::CONNECTED);
  EXPECT_EQ(server.peers().size(), 16u);
  // The refused attempt leaves no notice, and none of the sixteen was dropped to make room.
  EXPECT_TRUE(server.disconnected.empty());
}

TEST_F(NetLinkEnet, DisconnectNoticesFillTheList) {
  int a_id = 0, b_id = 0;
  auto a = connect(&a_id);
  auto b = connect(&b_id);
  a->close();
  EXPECT_EQ(a->status(), NetLink::Status::DISCONNECTED);
  ASSERT_TRUE(pump.run({&server, b.get()}, [&] { return !server.disconnected.empty(); }));
  EXPECT_EQ(server.disconnected, std::vector<int>{a_id});
  EXPECT_EQ(server.peers(), std::vector<int>{b_id});

  // The server going away reaches the client as peer 1, and the client's
  // list keeps it: nobody but the owner empties it.
  server.close();
  EXPECT_EQ(server.status(), NetLink::Status::DISCONNECTED);
  // Only the client is polled, so the server's notice has to leave within close() itself.
  ASSERT_TRUE(pump.run({b.get()}, [&] { return !b->disconnected.empty(); }));
  EXPECT_EQ(b->disconnected, std::vector<int>{NetLink::SERVER_PEER});
  EXPECT_EQ(b->status(), NetLink::Status::DISCONNECTED);
  // Polls on for 50 ms to show that the notice is neither repeated nor removed.
  pump.run({b.get()}, nullptr, 50);
  EXPECT_EQ(b->disconnected, std::vector<int>{NetLink::SERVER_PEER});
}

TEST_F(NetLinkEnet, AReconnectGetsAFreshPeerId) {
  int first = 0, second = 0;
  auto c = connect(&first);
  c->close();
  // The server must drop the old peer first: connect() waits for one peer more than it counted at
  // its start, and would count the old one.
  ASSERT_TRUE(pump.run({&server}, [&] { return !server.disconnected.empty(); }));
  c = connect(&second);  // ENet hands the same slot to the new connection
  EXPECT_GT(second, first);
  // A late packet keyed by the old id reaches nobody.
  server.send(first, packet(NetLink::S_EVENT, 1), true);
  // Reliable packets keep their order, so had the first send reached the new connection, it would
  // have arrived before this one.
  server.send(second, packet(NetLink::S_EVENT, 2), true);
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return pump.count(c.get()) >= 1; }));
  pump.run({&server, c.get()}, nullptr, 50);
  ASSERT_EQ(pump.count(c.get()), 1u);
  EXPECT_EQ(seq(pump.got[c.get()][0].second), 2);
}

TEST_F(NetLinkEnet, PacketsOverTheCapAreNotSent) {
  int id = 0;
  auto c = connect(&id);
  struct Case {
    size_t size;
    bool arrives;
  };
  // The cap is inclusive: exactly MAX_PACKET_BYTES still goes out, one byte more does not.
  const Case cases[] = {{NetLink::MAX_PACKET_BYTES, true}, {NetLink::MAX_PACKET_BYTES + 1, false}};
  for (const Case& k : cases) {
    pump.got.clear();
    Bytes big(k.size, 0x5A);
    // The filler makes seq() read 0x5A5A, or 23130, so the big packet can't be mistaken for marker
    // 7.
    big[0] = NetLink::C_EVENT;
    c->send(NetLink::SERVER_PEER, big, true);
    // Being reliable, it can't overtake the big packet, so once it arrives a missing big packet
    // was never sent and no time-out is needed.
    c->send(NetLink::SERVER_PEER, packet(NetLink::C_EVENT, 7), true);  // a marker behind it
    ASSERT_TRUE(pump.run({&server, c.get()}, [&] {
      return !pump.got[&server].empty() && seq(pump.got[&server].back().second) == 7;
    })) << k.size;
    EXPECT_EQ(pump.count(&server), k.arrives ? 2u : 1u) << k.size;
    if (k.arrives) {
      EXPECT_EQ(pump.got[&server][0].second.size(), k.size);
    }
  }
}

TEST_F(NetLinkEnet, LagHoldsPacketsForHalfOnEachLeg) {
  G::test_args["lag"] = "200";
  auto c = std::make_unique<NetLink>();
  c->read_run_options();
  ASSERT_EQ(c->lag_ms(), 200.0);
  ASSERT_EQ(c->start_client("127.0.0.1", PORT), 0);
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return c->status() == NetLink::Status::CONNECTED && !server.peers().empty(); }));
  int id = server.peers().front();

  // Taken before the send, so the measured leg can't come out shorter than the delay. The upper
  // bounds are loose to allow for a slow machine.
  auto t0 = SteadyClock::now();
  c->send(NetLink::SERVER_PEER, packet(NetLink::C_INPUT, 1), false);
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return pump.count(&server) == 1; }, 2000));
  auto out_leg = SteadyClock::now() - t0;
  EXPECT_GE(out_leg, std::chrono::milliseconds(100));  // half the lag on the client's send
  EXPECT_LT(out_leg, std::chrono::milliseconds(1000));

  server.send(id, packet(NetLink::S_SNAP, 2), false);  // the server adds nothing
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return pump.count(c.get()) == 1; }, 2000));
  auto round = SteadyClock::now() - t0;
  // The reply was sent after out_leg was measured, so the difference holds the whole return leg:
  // 200 / 2 = 100 ms again.
  EXPECT_GE(round - out_leg, std::chrono::milliseconds(100));  // and half on its receipt
  EXPECT_LT(round, std::chrono::milliseconds(2000));
}

TEST_F(NetLinkEnet, FullLossDropsEveryUnreliablePacketButNoReliableOne) {
  G::test_args["loss"] = "100";
  auto c = std::make_unique<NetLink>();
  c->read_run_options();
  // The option is a percentage and the link keeps a fraction: "100" becomes 1.0. Only the client
  // has it set, yet it drops both what it sends and what it receives.
  ASSERT_EQ(c->loss(), 1.0);
  ASSERT_EQ(c->start_client("127.0.0.1", PORT), 0);
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return c->status() == NetLink::Status::CONNECTED && !server.peers().empty(); }));
  int id = server.peers().front();
  for (int i = 0; i < 20; ++i) {
    // Unreliable packets count from 1000 and reliable ones from 0, so one that slipped through
    // would show in the numbers as well as in the count.
    c->send(NetLink::SERVER_PEER, packet(NetLink::C_INPUT, 1000 + i), false);
    c->send(NetLink::SERVER_PEER, packet(NetLink::C_EVENT, i), true);
    server.send(id, packet(NetLink::S_SNAP, 1000 + i), false);
    server.send(id, packet(NetLink::S_EVENT, i), true);
  }
  ASSERT_TRUE(pump.run({&server, c.get()}, [&] { return pump.count(&server) >= 20 && pump.count(c.get()) >= 20; }));
  pump.run({&server, c.get()}, nullptr, 100);  // give stray unreliable ones time to show up
  for (NetLink* l : {&server, c.get()}) {
    ASSERT_EQ(pump.count(l), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(seq(pump.got[l][i].second), i);
  }
}

TEST_F(NetLinkEnet, AReliablePacketSentWhileConnectingIsLost) {
  NetLink c;
  ASSERT_EQ(c.start_client("127.0.0.1", PORT), 0);
  // Nothing has been polled yet, so the handshake can't have finished.
  ASSERT_EQ(c.status(), NetLink::Status::CONNECTING);
  c.send(NetLink::SERVER_PEER, packet(NetLink::C_JOIN, 1), true);
  ASSERT_TRUE(pump.run({&server, &c}, [&] { return c.status() == NetLink::Status::CONNECTED; }));
  c.send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, Value(int64_t{2}));
  ASSERT_TRUE(pump.run({&server, &c}, [&] { return pump.count(&server) >= 1; }));
  pump.run({&server, &c}, nullptr, 50);
  // A link that queued the early packet would deliver two here; a join must therefore wait for
  // CONNECTED.
  ASSERT_EQ(pump.count(&server), 1u);
  const Bytes& b = pump.got[&server][0].second;
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[0], NetLink::C_JOIN);
  // send_var puts the message byte first and the encoded value after it, so decoding starts at the
  // second byte.
  std::optional<Value> v = ValueCodec::decode(b.data() + 1, b.size() - 1);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_int(0), 2);
}

TEST_F(NetLinkEnet, StartFailuresReturnTheTransportsError) {
  NetLink taken;
  EXPECT_NE(taken.start_server(PORT, 16), 0);  // the fixture's server holds it
  EXPECT_FALSE(taken.has_peer());
  EXPECT_EQ(taken.status(), NetLink::Status::DISCONNECTED);
  // A link that failed to start can still be polled and just returns nothing.
  EXPECT_TRUE(taken.poll().empty());
  NetLink bad;
  EXPECT_NE(bad.start_client("no.such.host", PORT), 0);
  // PORT + 1 is not the port in use; the call fails because this link is already running.
  EXPECT_NE(server.start_server(PORT + 1, 16), 0);  // a link starts once
}

}  // namespace
}  // namespace quorl
